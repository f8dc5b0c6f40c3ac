#include "FilePicker.h"

#include <QFileInfo>

namespace quarrymark {

FilePickAnswer filePickAnswerFor(const QStringList& pickedFiles, int answerLimit)
{
    if (pickedFiles.isEmpty())
        return {};
    QString fileName;
    if (pickedFiles.size() == 1) {
        fileName = pickedFiles.first();
    } else {
        fileName = QFileInfo(pickedFiles.first()).absolutePath();
        for (const QString& file : pickedFiles)
            fileName += QChar(0) + QFileInfo(file).fileName();
    }
    if (fileName.size() > answerLimit)
        return {QString(), true};
    return {fileName, false};
}

} // namespace quarrymark
