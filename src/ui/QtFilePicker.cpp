#include "QtFilePicker.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>

namespace quarrymark {
namespace {

QtFilePicker::DialogHook& dialogHook()
{
    static QtFilePicker::DialogHook hook;
    return hook;
}

// The patterns of a filter "Label (p1 p2)": the words between its last parentheses.
QStringList filterPatterns(const QString& filter)
{
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = patterns.match(filter);
    return match.hasMatch() ? match.captured(1).split(u' ', Qt::SkipEmptyParts) : QStringList();
}

// Qt's dialog reads "*.*" in a filter as names with a dot, while the folder scan's "*.*" takes every file.
// Whenever such a filter is chosen its caption stays, and the dialog's list is told to show every file.
void showEveryFileForStarDotStar(QFileDialog& dialog)
{
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!files)
        return;
    const auto apply = [files](const QString& filter) {
        QStringList patterns = filterPatterns(filter);
        if (!patterns.contains(QStringLiteral("*.*")))
            return;
        for (QString& pattern : patterns) {
            if (pattern == u"*.*")
                pattern = QStringLiteral("*");
        }
        files->setNameFilters(patterns);
    };
    // The dialog applies a chosen filter's own patterns first and then tells of the choice.
    QObject::connect(&dialog, &QFileDialog::filterSelected, files, apply);
    apply(dialog.selectedNameFilter());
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
    // Qt's own dialog, never the desktop's: its list can be told to show every file for "*.*".
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(request.filters);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    showEveryFileForStarDotStar(dialog);

    QStringList picked;
    if (dialogHook())
        picked = dialogHook()(dialog);
    else if (dialog.exec() == QDialog::Accepted)
        picked = dialog.selectedFiles();
    return filePickAnswerFor(picked, request.answerLimit);
}

} // namespace quarrymark
