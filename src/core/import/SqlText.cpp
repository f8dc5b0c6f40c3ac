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
    QByteArray text;
    appendQuotedValue(text, value.toUtf8(), mode);
    return QString::fromUtf8(text);
}

void appendQuotedValue(QByteArray& out, QByteArrayView value, BackslashMode mode, bool dropDoubleQuotes)
{
    // Bytes that need care; none of them occurs inside a multi-byte UTF-8 sequence.
    const auto special = [&](char c) {
        return c == '\'' || (dropDoubleQuotes && c == '"') || (mode == BackslashMode::Escapes && (c == '\\' || c == '\0'));
    };
    out.reserve(out.size() + value.size() + 2);
    out += '\'';
    const char* data = value.data();
    const qsizetype size = value.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (!special(c))
            continue;
        out.append(data + runStart, i - runStart);
        runStart = i + 1;
        if (c == '\'')
            out += "''";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\0')
            out += "\\0";
        // a double quote is dropped
    }
    out.append(data + runStart, size - runStart);
    out += '\'';
}

namespace {

// One value of an INSERT at position m: an empty value after the first is NULL.
void appendInsertValue(QByteArray& out, int m, QByteArrayView field, BackslashMode mode)
{
    if (m > 0)
        out += ',';
    if (insertsNull(m, field))
        out += "NULL";
    else
        appendQuotedValue(out, field, mode, true);
}

void finishInsert(QByteArray& out, int valueCount)
{
    // Without values the "(" goes again, as when the last comma is taken off.
    if (valueCount <= 0)
        out.chop(1);
    out += ");";
}

} // namespace

bool insertsNull(int position, QByteArrayView field)
{
    if (position == 0)
        return false;
    for (const char c : field) {
        if (c != '"')
            return false;
    }
    return true;
}

bool lineHasTwoFields(QByteArrayView line, QByteArrayView separator)
{
    return !line.isEmpty() && !separator.isEmpty() && line.indexOf(separator) >= 0;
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

QString columnTypeText(const ColumnType& type)
{
    switch (type.kind) {
    case ColumnType::Kind::Text:
        break;
    case ColumnType::Kind::MediumText:
        return QStringLiteral("MEDIUMTEXT");
    case ColumnType::Kind::LongText:
        return QStringLiteral("LONGTEXT");
    case ColumnType::Kind::BigInt:
        return QStringLiteral("BIGINT");
    case ColumnType::Kind::Decimal:
        return QStringLiteral("DECIMAL(%1,%2)").arg(type.precision).arg(type.scale);
    case ColumnType::Kind::Date:
        return QStringLiteral("DATE");
    case ColumnType::Kind::DateTime:
        return QStringLiteral("DATETIME");
    }
    return QStringLiteral("TEXT");
}

QString createTableColumn(const QString& columnName, const ColumnType& columnType)
{
    return u'`' + CleanColumnName(columnName) + QStringLiteral("` ") + columnTypeText(columnType) +
           QStringLiteral(", ");
}

QString BuildTypedCreateTable(const QString& tableName, const QStringList& columnNames,
                              const QList<ColumnType>& columnTypes)
{
    QString text = createTableOpening(tableName);
    for (qsizetype i = 0; i < columnNames.size(); ++i)
        text += createTableColumn(columnNames.at(i), columnTypes.value(i));
    return closeCreateTable(text);
}

QString BuildInsert(const QString& tableName, const QStringList& fields, int valueCount, BackslashMode mode)
{
    QByteArray text = insertPrefix(tableName);
    text += '(';
    for (int m = 0; m < valueCount; ++m)
        appendInsertValue(text, m, m < fields.size() ? QByteArray(fields.at(m).toUtf8()) : QByteArray(), mode);
    finishInsert(text, valueCount);
    return QString::fromUtf8(text);
}

InsertStatementBuilder::InsertStatementBuilder(const QString& tableName, int valueCount, BackslashMode mode,
                                               const QString& separator)
    : m_prefix(insertPrefix(tableName)), m_separator(separator.toUtf8()), m_valueCount(valueCount), m_mode(mode)
{
}

bool InsertStatementBuilder::hasTwoFields(QByteArrayView line) const
{
    return lineHasTwoFields(line, m_separator);
}

void InsertStatementBuilder::build(QByteArrayView line, QByteArray& out) const
{
    out.clear();
    out += m_prefix;
    out += '(';
    LineFieldCursor fields(line, m_separator);
    for (int m = 0; m < m_valueCount; ++m)
        appendInsertValue(out, m, fields.next(), m_mode);
    finishInsert(out, m_valueCount);
}

QString buildInsertTraitsQuery(const QString& tableName, BackslashMode mode)
{
    return QStringLiteral(
               "SELECT t.ENGINE, "
               "(SELECT COUNT(*) FROM information_schema.COLUMNS c WHERE c.TABLE_SCHEMA = t.TABLE_SCHEMA "
               "AND c.TABLE_NAME = t.TABLE_NAME AND c.EXTRA LIKE '%auto_increment%'), "
               "(SELECT COUNT(*) FROM information_schema.TRIGGERS g WHERE g.EVENT_OBJECT_SCHEMA = t.TABLE_SCHEMA "
               "AND g.EVENT_OBJECT_TABLE = t.TABLE_NAME), "
               "@@SESSION.sql_mode "
               "FROM information_schema.TABLES t WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = ") +
           quoteValue(withoutDoubleQuotes(tableName), mode);
}

QByteArray insertPrefix(const QString& tableName)
{
    return (QStringLiteral("INSERT INTO ") + quoteIdentifier(withoutDoubleQuotes(tableName)) +
            QStringLiteral(" VALUES"))
        .toUtf8();
}

QString buildSelectAll(const QString& tableName)
{
    return QStringLiteral("SELECT * FROM ") + quoteIdentifier(tableName);
}

} // namespace quarrymark
