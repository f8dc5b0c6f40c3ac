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
    // Installed: the prefix is the folder above bin/, or above libexec/quarrymark/ for a set-up program.
    const bool inLibexec = QDir::cleanPath(applicationFolder).endsWith(QStringLiteral("/libexec/quarrymark"));
    const QString installed = QDir::cleanPath(
        own.filePath(inLibexec ? QStringLiteral("../../share/quarrymark") : QStringLiteral("../share/quarrymark")));
    return QFileInfo(installed).isDir() ? installed : applicationFolder;
}

} // namespace quarrymark
