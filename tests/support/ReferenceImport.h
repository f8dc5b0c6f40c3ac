#pragma once

#include "import/SqlText.h"

#include <QString>
#include <QStringList>

// Plain, whole-text versions of what the import does a line at a time: the yardsticks the tests hold the
// streaming reader and the statement builder to.
namespace quarrymark::test {

// INSERT INTO `name` VALUES(...); with exactly valueCount values, built step by step as the import's rules
// say: each field between apostrophes (missing fields empty, extra fields dropped), the last comma taken
// off, ");" appended, every double quote removed, and an empty value after the first written as NULL.
QString BuildInsert(const QString& tableName, const QStringList& fields, int valueCount, BackslashMode mode);

// The first line and every line of a file, as the import reads them.
struct ImportFileText
{
    QString firstLine;
    QStringList lines;

    bool operator==(const ImportFileText&) const = default;
};

// Reads a whole file through the import's reader, in chunks of the given size. Throws Failure when the file
// cannot be read.
ImportFileText ReadFileForImport(const QString& path, qsizetype chunkSize = 1 << 20);

} // namespace quarrymark::test
