#pragma once

#include <QString>
#include <QStringList>

namespace quarrymark {

// How the server reads a backslash inside a string literal (the SQL mode NO_BACKSLASH_ESCAPES turns
// escaping off). Values are escaped to match, so every field arrives exactly as it stands.
enum class BackslashMode { Escapes, Literal };

// The name between backquotes, a backquote inside it doubled.
QString quoteIdentifier(const QString& name);

// A field as a string literal: apostrophes doubled; backslashes and NUL escaped when the server reads
// escapes.
QString quoteValue(const QString& value, BackslashMode mode);
// The same for UTF-8 text, appended to out; optionally with every double quote dropped.
void appendQuotedValue(QByteArray& out, QByteArrayView value, BackslashMode mode, bool dropDoubleQuotes = false);

// CREATE TABLE `name`(`col` TEXT, ...); with every column cleaned to letters and digits. Built from three
// pieces so that a statement can also be put together one column at a time.
QString BuildCreateTable(const QString& tableName, const QStringList& columnNames);
QString createTableOpening(const QString& tableName);
QString createTableColumn(const QString& columnName);
QString closeCreateTable(const QString& opened);

// One value of a row as the INSERT carries it. A null value is written as NULL; any other is its text, with
// every double quote dropped when dropDoubleQuotes is set.
struct SentValue
{
    QByteArrayView text;
    bool null = false;
    bool dropDoubleQuotes = true;
};

// The valueCount values one line gives a row: the line is cut at every occurrence of the separator, a missing
// field is empty and extra fields are dropped; double quotes are dropped from every value, and a value after
// the first that is empty without them is NULL. fn(position, value) is called for positions 0 to
// valueCount - 1, in order.
template <typename Fn> void forEachSentValue(QByteArrayView line, QByteArrayView separator, int valueCount, Fn&& fn);

// Builds the row of one line straight from its UTF-8 text, "(value,value,...)", cutting the line at the
// separator as it goes; together with the prefix and ";" it is the line's INSERT statement:
// INSERT INTO `name` VALUES(...); with exactly valueCount values.
class InsertStatementBuilder
{
public:
    InsertStatementBuilder(const QString& tableName, int valueCount, BackslashMode mode, const QString& separator);

    // The text every statement into the table starts with: "INSERT INTO `name` VALUES".
    const QByteArray& prefix() const { return m_prefix; }
    // Whether the line has at least two fields (lines with fewer are not sent).
    bool hasTwoFields(QByteArrayView line) const;
    // Appends the line's row to out.
    void appendRow(QByteArrayView line, QByteArray& out) const;

private:
    QByteArray m_prefix;
    QByteArray m_separator;
    int m_valueCount;
    BackslashMode m_mode;
};

// The query whose result tells an append table's column count.
QString buildSelectAll(const QString& tableName);

inline constexpr auto kShowTables = "SHOW TABLES;";

// The query whose one row tells how a table takes rows: its engine, its auto-increment columns, its triggers,
// the session's SQL mode and whether the engine has transactions ("YES"). No row when the table does not
// exist.
QString buildInsertTraitsQuery(const QString& tableName, BackslashMode mode);

// The text every INSERT into the table starts with: "INSERT INTO `name` VALUES" (double quotes are dropped
// from the name, as from the values).
QByteArray insertPrefix(const QString& tableName);

template <typename Fn> void forEachSentValue(QByteArrayView line, QByteArrayView separator, int valueCount, Fn&& fn)
{
    qsizetype from = 0;
    bool fieldsLeft = !line.isEmpty();
    for (int m = 0; m < valueCount; ++m) {
        QByteArrayView field;
        if (fieldsLeft) {
            const qsizetype at = separator.isEmpty() ? -1 : line.indexOf(separator, from);
            if (at < 0) {
                field = line.sliced(from);
                fieldsLeft = false;
            } else {
                field = line.sliced(from, at - from);
                from = at + separator.size();
            }
        }
        const bool emptyWithoutQuotes = field.count('"') == field.size();
        fn(m, SentValue{field, m > 0 && emptyWithoutQuotes, true});
    }
}

} // namespace quarrymark
