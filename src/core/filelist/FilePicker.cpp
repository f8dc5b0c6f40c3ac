/*
 * Turns the files picked in a file-open dialog into the single NUL-separated answer text that the
 * dialog returns.
 */
#include "FilePicker.h"

#include <QFileInfo>

#include <algorithm>

namespace quarrymark {

FilePickAnswer filePickAnswerFor(const QStringList& pickedFiles, int answerLimit)
{
    if (pickedFiles.isEmpty())
        return {};
    QString fileName;
    const QString folder = QFileInfo(pickedFiles.first()).absolutePath();
    // The shared folder is taken from the first file, and every file must have the same absolute
    // folder.
    const bool oneFolder = std::all_of(pickedFiles.begin(), pickedFiles.end(),
                                       [&](const QString& file) { return QFileInfo(file).absolutePath() == folder; });
    if (pickedFiles.size() == 1) {
        fileName = pickedFiles.first();
    } else if (oneFolder) {
        // Two files in /d give "/d", NUL, "a.txt", NUL, "b.txt".
        fileName = folder;
        for (const QString& file : pickedFiles)
            fileName += QChar(0) + QFileInfo(file).fileName();
    } else {
        // The folder piece stays empty here, so the text starts with a NUL followed by whole
        // paths.
        for (const QString& file : pickedFiles)
            fileName += QChar(0) + file;
    }
    // The length counts UTF-16 units, separators included; an answer that is too long returns no
    // name at all.
    if (fileName.size() > answerLimit)
        return {QString(), true};
    return {fileName, false};
}

} // namespace quarrymark
