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

// CREATE TABLE `name`(`col` TEXT, ...); with every column cleaned to letters and digits. Built from three
// pieces so that a statement can also be put together one column at a time.
QString BuildCreateTable(const QString& tableName, const QStringList& columnNames);
QString createTableOpening(const QString& tableName);
QString createTableColumn(const QString& columnName);
QString closeCreateTable(const QString& opened);

// INSERT INTO `name` VALUES(...); with exactly valueCount values: missing fields are empty, extra fields are
// dropped, double quotes are removed everywhere, and an empty value after the first is NULL.
QString BuildInsert(const QString& tableName, const QStringList& fields, int valueCount, BackslashMode mode);

// The query whose result tells an append table's column count.
QString buildSelectAll(const QString& tableName);

inline constexpr auto kShowTables = "SHOW TABLES;";

// The query whose one row tells whether several lines may go as one statement into a table: its engine,
// its auto-increment columns and its triggers. No row when the table does not exist.
QString buildInsertTraitsQuery(const QString& tableName, BackslashMode mode);

// The statement text of one line without its "INSERT INTO `name` VALUES" and ";": the "(...)" that
// several lines share in one statement.
QByteArray rowOfInsert(const QByteArray& insertStatement, qsizetype prefixSize);
QByteArray insertPrefix(const QString& tableName);

} // namespace quarrymark
