#include "QtDesktopFolders.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace quarrymark {
namespace {

QtDesktopFolders::DialogHook& dialogHook()
{
    static QtDesktopFolders::DialogHook hook;
    return hook;
}

} // namespace

void QtDesktopFolders::setDialogHookForTesting(DialogHook hook)
{
    dialogHook() = std::move(hook);
}

QString QtDesktopFolders::pickFolder(const QString& title, const QString& startFolder)
{
    QFileDialog dialog(m_owner, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // An empty start folder leaves the dialog's own choice.
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);

    QString chosen;
    if (dialogHook())
        chosen = dialogHook()(dialog);
    else if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return {};
    // The root keeps its separator, every other folder comes without a trailing one.
    return QDir::cleanPath(chosen);
}

void QtDesktopFolders::openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace quarrymark
