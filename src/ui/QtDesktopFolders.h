#pragma once

#include "folders/DesktopFolders.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFileDialog;

namespace quarrymark {

// The desktop's folder services: Qt's folder chooser, modal to the owner window, and the desktop's file
// browser for showing a folder.
class QtDesktopFolders : public DesktopFolders
{
public:
    explicit QtDesktopFolders(QWidget* owner = nullptr) : m_owner(owner) {}

    QString pickFolder(const QString& title, const QString& startFolder) override;
    void openFolder(const QString& path) override;

    // Test-only hook. While set, the folder chooser is built in full and handed to the hook instead of being
    // run; the hook returns the chosen folder (empty for Cancel).
    using DialogHook = std::function<QString(QFileDialog& dialog)>;
    static void setDialogHookForTesting(DialogHook hook);

private:
    QPointer<QWidget> m_owner;
};

} // namespace quarrymark
