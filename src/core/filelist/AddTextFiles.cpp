/*
 * Asks for text files and appends each one to the file list. filePickAnswerFor packs the picked
 * paths into one text: a single path alone, or the folder followed by each file name after a NUL
 * character. It reports too many files when that text passes the limit. addTextFilesClicked
 * unpacks the text again, with each numbered step under the StepGuard so that a failing step is
 * reported with its label.
 */
#include "AddTextFiles.h"

#include "folders/FileHelpers.h"
#include "folders/FileListAccess.h"
#include "platform/StepGuard.h"
#include "platform/UserInterface.h"

#include <QFileInfo>

namespace quarrymark {

FilePickRequest addTextFilesRequest()
{
    return {
        QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
        {QStringLiteral("Text Files (*.txt)"), QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*.*)")},
        true,
        kFilePickAnswerLimit};
}

FilePickAnswer filePickAnswerFor(const QStringList& pickedFiles, int answerLimit)
{
    if (pickedFiles.isEmpty())
        return {};
    QString fileName;
    if (pickedFiles.size() == 1) {
        fileName = pickedFiles.first();
    } else {
        // Every file is taken to share the first file's folder: /d/a.txt and /d/b.txt give "/d",
        // NUL, "a.txt", NUL, "b.txt".
        fileName = QFileInfo(pickedFiles.first()).absolutePath();
        for (const QString& file : pickedFiles)
            fileName += QChar(0) + QFileInfo(file).fileName();
    }
    // Over the limit, the answer has an empty name with tooManyFiles set, which the handler shows
    // as a message.
    if (fileName.size() > answerLimit)
        return {QString(), true};
    return {fileName, false};
}

QString tooManyFilesMessage()
{
    return QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
}

void addTextFilesClicked(FilePicker& picker, FileListAccess& list, UserInterface& ui)
{
    StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.PushButton3_Click")));
    const FilePickRequest request = addTextFilesRequest();
    FilePickAnswer answer;
    guard.step(112, [&] { answer = picker.pickFiles(request); });
    if (answer.tooManyFiles) {
        ui.message(tooManyFilesMessage());
        return;
    }
    if (guard.condition(114, [&] { return answer.fileName.isEmpty(); }))
        return;

    QStringList pieces;
    guard.step(116, [&] { pieces = answer.fileName.split(QChar(0)); });
    // n counts the file names after the folder; a single piece is one full path, so n is 0.
    const qsizetype n = pieces.size() - 1;
    if (guard.condition(118, [&] { return n == 0; })) {
        QString path;
        guard.step(120, [&] { path = pieces.value(0); });
        guard.step(122, [&] { list.append(path); });
        return;
    }
    if (guard.condition(124, [&] { return n < 1; }))
        return;
    for (qsizetype i = 1; i <= n; ++i) {
        QString path;
        guard.step(136, [&] { path = pieces.at(0) + u'/' + pieces.at(i); });
        // A folder that ends in a separator (the root) would otherwise leave a doubled one.
        guard.step(138, [&] { path = CleanPath(path); });
        guard.step(140, [&] { list.append(path); });
    }
}

} // namespace quarrymark
