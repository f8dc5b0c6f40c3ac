#include "SupportFiles.h"

#include <QDir>
#include <QFileInfo>

namespace quarrymark {

QString supportFolder(const QString& applicationFolder)
{
    const QDir own(applicationFolder);
    if (QFileInfo(own.filePath(QStringLiteral("Samples"))).isDir() ||
        QFileInfo(own.filePath(QStringLiteral("HAND-M.CUR"))).isFile())
        return applicationFolder;
    const QString installed = QDir::cleanPath(own.filePath(QStringLiteral("../share/quarrymark")));
    return QFileInfo(installed).isDir() ? installed : applicationFolder;
}

} // namespace quarrymark
