#include "SqlText.h"

#include "TextRules.h"

namespace quarrymark {
namespace {

QString withoutDoubleQuotes(const QString& text)
{
    if (!text.contains(u'"'))
        return text;
    QString result = text;
    return result.remove(u'"');
}

} // namespace

QString quoteIdentifier(const QString& name)
{
    QString doubled = name;
    doubled.replace(u'`', QStringLiteral("``"));
    return u'`' + doubled + u'`';
}

QString quoteValue(const QString& value, BackslashMode mode)
{
    QString result;
    result.reserve(value.size() + 2);
    result.append(u'\'');
    for (const QChar c : value) {
        if (c == u'\'') {
            result.append(QStringLiteral("''"));
        } else if (mode == BackslashMode::Escapes && c == u'\\') {
            result.append(QStringLiteral("\\\\"));
        } else if (mode == BackslashMode::Escapes && c == QChar(0)) {
            result.append(QStringLiteral("\\0"));
        } else {
            result.append(c);
        }
    }
    result.append(u'\'');
    return result;
}

QString createTableOpening(const QString& tableName)
{
    return QStringLiteral("CREATE TABLE ") + quoteIdentifier(tableName) + u'(';
}

QString createTableColumn(const QString& columnName)
{
    return u'`' + CleanColumnName(columnName) + QStringLiteral("` TEXT, ");
}

QString closeCreateTable(const QString& opened)
{
    // Drops the last ", " (or, with no column at all, the "`(" of the opening).
    return opened.chopped(2) + QStringLiteral(");");
}

QString BuildCreateTable(const QString& tableName, const QStringList& columnNames)
{
    QString text = createTableOpening(tableName);
    for (const QString& column : columnNames)
        text += createTableColumn(column);
    return closeCreateTable(text);
}

QString BuildInsert(const QString& tableName, const QStringList& fields, int valueCount, BackslashMode mode)
{
    QString text = QStringLiteral("INSERT INTO ") + quoteIdentifier(withoutDoubleQuotes(tableName)) +
                   QStringLiteral(" VALUES(");
    if (valueCount <= 0)
        return text.chopped(1) + QStringLiteral(");");
    for (int m = 0; m < valueCount; ++m) {
        if (m > 0)
            text += u',';
        const QString value = m < fields.size() ? withoutDoubleQuotes(fields.at(m)) : QString();
        if (value.isEmpty() && m > 0)
            text += QStringLiteral("NULL");
        else
            text += quoteValue(value, mode);
    }
    return text + QStringLiteral(");");
}

QString buildInsertTraitsQuery(const QString& tableName, BackslashMode mode)
{
    return QStringLiteral(
               "SELECT t.ENGINE, "
               "(SELECT COUNT(*) FROM information_schema.COLUMNS c WHERE c.TABLE_SCHEMA = t.TABLE_SCHEMA "
               "AND c.TABLE_NAME = t.TABLE_NAME AND c.EXTRA LIKE '%auto_increment%'), "
               "(SELECT COUNT(*) FROM information_schema.TRIGGERS g WHERE g.EVENT_OBJECT_SCHEMA = t.TABLE_SCHEMA "
               "AND g.EVENT_OBJECT_TABLE = t.TABLE_NAME) "
               "FROM information_schema.TABLES t WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = ") +
           quoteValue(withoutDoubleQuotes(tableName), mode);
}

QByteArray insertPrefix(const QString& tableName)
{
    return (QStringLiteral("INSERT INTO ") + quoteIdentifier(withoutDoubleQuotes(tableName)) +
            QStringLiteral(" VALUES"))
        .toUtf8();
}

QByteArray rowOfInsert(const QByteArray& insertStatement, qsizetype prefixSize)
{
    return insertStatement.mid(prefixSize, insertStatement.size() - prefixSize - 1);
}

QString buildSelectAll(const QString& tableName)
{
    return QStringLiteral("SELECT * FROM ") + quoteIdentifier(tableName);
}

} // namespace quarrymark
