#pragma once

#include "filelist/FilePicker.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFileDialog;

namespace quarrymark {

// The file-open dialog of "Add Text File(s)": Qt's own dialog, modal to the owner window.
class QtFilePicker : public FilePicker
{
public:
    explicit QtFilePicker(QWidget* owner = nullptr) : m_owner(owner) {}

    FilePickAnswer pickFiles(const FilePickRequest& request) override;

    // Test-only hook. While set, the dialog is built in full and handed to the hook instead of being run;
    // the hook returns the files the person picked (none for Cancel).
    using DialogHook = std::function<QStringList(QFileDialog& dialog)>;
    static void setDialogHookForTesting(DialogHook hook);

private:
    QPointer<QWidget> m_owner;
};

} // namespace quarrymark
