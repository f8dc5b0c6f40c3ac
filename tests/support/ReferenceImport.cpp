/*
 * Builds INSERT text value by value and reads whole files through the import's reader, giving the
 * plain results that tests compare the streaming code against.
 */
#include "ReferenceImport.h"

#include "import/ImportFileReader.h"
#include "platform/TextDecoding.h"

namespace quarrymark::test {

QString BuildInsert(const QString& tableName, const QStringList& fields, int valueCount, BackslashMode mode)
{
    QString table = tableName;
    table.remove(u'"');
    QString text = QStringLiteral("INSERT INTO ") + quoteIdentifier(table) + QStringLiteral(" VALUES(");
    // Fields {"a", ""} with valueCount 3 give the quoted a, then NULL for the empty second field
    // and NULL for the missing third; an empty first value stays quoted.
    for (int m = 0; m < valueCount; ++m) {
        QString value = m < fields.size() ? fields.at(m) : QString();
        value.remove(u'"');
        text += (m > 0 && value.isEmpty()) ? QStringLiteral("NULL") : quoteValue(value, mode);
        text += u',';
    }
    // The last comma goes; with no values at all, the "(" goes instead.
    text.chop(1);
    return text + QStringLiteral(");");
}

ImportFileText ReadFileForImport(const QString& path, qsizetype chunkSize)
{
    ImportFileReader reader(path);
    reader.setChunkSize(chunkSize);
    reader.open();
    ImportFileText result;
    FileLine line;
    // The first record is read apart into firstLine; nextLine then yields the lines after it until
    // it returns false.
    reader.firstRecord(line);
    result.firstLine = utf8ToText(line.text);
    while (reader.nextLine(line))
        result.lines.append(utf8ToText(line.text));
    return result;
}

} // namespace quarrymark::test
