#include "QtFilePicker.h"

#include <QFileDialog>

namespace quarrymark {
namespace {

QtFilePicker::DialogHook& dialogHook()
{
    static QtFilePicker::DialogHook hook;
    return hook;
}

} // namespace

void QtFilePicker::setDialogHookForTesting(DialogHook hook)
{
    dialogHook() = std::move(hook);
}

FilePickAnswer QtFilePicker::pickFiles(const FilePickRequest& request)
{
    QFileDialog dialog(m_owner, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    // Qt's own dialog picks from the one folder it shows; a desktop dialog's "Recent" or search views can
    // pick across folders, which an answer of one folder and names cannot carry.
    dialog.setOption(QFileDialog::DontUseNativeDialog);

    QStringList picked;
    if (dialogHook())
        picked = dialogHook()(dialog);
    else if (dialog.exec() == QDialog::Accepted)
        picked = dialog.selectedFiles();
    return filePickAnswerFor(picked, request.answerLimit);
}

} // namespace quarrymark
