#pragma once

#include "AbandonTest.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace quarrymark::test {

// Writes a fixture file, its folder made first, and gives its path. A file that cannot be written fails the
// test, naming it.
inline QString writeFile(const QString& path, const QByteArray& bytes = "x,y\n1,2\n",
                         const std::source_location& where = std::source_location::current())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        abandonTest(QStringLiteral("Cannot write the fixture %1: %2").arg(path, file.errorString()), where);
    return path;
}

} // namespace quarrymark::test
