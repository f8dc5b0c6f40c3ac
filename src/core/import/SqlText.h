#pragma once

#include "ColumnTypes.h"
#include "FieldCutter.h"
#include "FileLine.h"
#include "NullMarker.h"
#include "OnDuplicate.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quarrymark {

struct BoundRows;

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

// The same CREATE TABLE with each column's type in place of TEXT; a column past the end of the types stays
// TEXT.
QString BuildTypedCreateTable(const QString& tableName, const QStringList& columnNames,
                              const QList<ColumnType>& columnTypes);
QString createTableColumn(const QString& columnName, const ColumnType& columnType);
// BIGINT, DECIMAL(p,s), DATE, DATETIME, TEXT, MEDIUMTEXT or LONGTEXT.
QString columnTypeText(const ColumnType& type);

// Whether the field at a (0-based) position of an INSERT goes as NULL: an empty value after the first, double
// quotes not counting (they are removed).
bool insertsNull(int position, QByteArrayView field);

// Whether a line is sent at all: it needs at least two fields.
bool lineHasTwoFields(QByteArrayView line, QByteArrayView separator);
// The same for a record as the reader gives it: its line, or the fields the reader cut.
bool recordHasTwoFields(const FileLine& record, QByteArrayView separator);

struct SentValue;
using SentValues = std::vector<SentValue>;

// One value of a row as the INSERT carries it. A null value is written as NULL; any other is its text, with
// every double quote dropped when dropDoubleQuotes is set.
struct SentValue
{
    QByteArrayView text;
    bool null = false;
    bool dropDoubleQuotes = true;
};

// The valueCount values one line gives a row: the line is cut by FieldCutter, a missing field is empty and
// extra fields are dropped; double quotes are dropped from every value, and a value after the first that is
// empty without them is NULL, as is any field the NULL marker matches as written. fn(position, value) is
// called for positions 0 to valueCount - 1, in order.
template <typename Fn>
void forEachSentValue(QByteArrayView line, QByteArrayView separator, int valueCount, const NullMarker& nullMarker,
                      Fn&& fn);
template <typename Fn> void forEachSentValue(QByteArrayView line, QByteArrayView separator, int valueCount, Fn&& fn);

// The valueCount values a record gives a row. A record whose fields the reader cut (quoted fields) gives
// them exactly as they stand: no double quote is dropped, a missing value is empty, and a field not written
// between quotes is NULL when the NULL marker matches it, or when it is empty and after the first ("" stores
// empty text). Any other record gives the values of its line, as above.
template <typename Fn>
void forEachSentValue(const FileLine& record, QByteArrayView separator, int valueCount, const NullMarker& nullMarker,
                      Fn&& fn);
template <typename Fn> void forEachSentValue(const FileLine& record, QByteArrayView separator, int valueCount, Fn&& fn);

// The same values taken from the fields at the given places only (counted from 0, ascending), the others left
// out: fn(k, value) is called for k from 0 to positions.size() - 1, with the field at positions[k]. A value is
// NULL by the same rules, "after the first" counting the values given, not the fields.
template <typename Fn>
void forEachSentValue(const FileLine& record, QByteArrayView separator, const QList<int>& positions,
                      const NullMarker& nullMarker, Fn&& fn);

// The columns a row fills where the statements name them (appending by column names): the names, and for each
// the line's field that fills it, in ascending order. No names: the table's own columns, in its order, from the
// first fields. No places: the first names.size() fields.
struct NamedColumns
{
    QStringList names;
    QList<int> positions;
};

// Builds the row of one line straight from its UTF-8 text, "(value,value,...)", cutting the line at the
// separator as it goes; together with the prefix and ";" it is the line's INSERT statement:
// INSERT INTO `name` VALUES(...); with exactly valueCount values, NULL where the NULL marker matches.
// With named columns the prefix names them, "INSERT INTO `name` (`a`, `b`) VALUES", and a row carries the values
// of their fields only.
class InsertStatementBuilder
{
public:
    InsertStatementBuilder(const QString& tableName, int valueCount, BackslashMode mode, const QString& separator,
                           NullMarker nullMarker = {}, const NamedColumns& columns = {});

    // The text every statement into the table starts with: "INSERT INTO `name` VALUES".
    const QByteArray& prefix() const { return m_prefix; }
    // Whether the line has at least two fields (lines with fewer are not sent).
    bool hasTwoFields(QByteArrayView line) const;
    bool hasTwoFields(const FileLine& record) const;
    // Appends the line's row to out.
    void appendRow(QByteArrayView line, QByteArray& out) const;
    void appendRow(const FileLine& record, QByteArray& out) const;
    // The record's whole statement: the prefix, its row, the statement's end and ";".
    QByteArray statement(const FileLine& record) const;
    // The same statement, made in the room of the record's values when the reader cut its fields (its values
    // are then spent): a long record's values and its statement are never held side by side.
    QByteArray takeStatement(FileLine& record) const;
    // How many bytes statement(record) has, counted without making it.
    qsizetype statementSize(const FileLine& record) const;
    const NullMarker& nullMarker() const { return m_nullMarker; }
    // What each statement carries between its row and ";" (buildOnDuplicateEnd); empty by default.
    void setStatementEnd(QByteArray end) { m_end = std::move(end); }
    // The values the record's row carries (see gatherSentValues), with the fields the row leaves out dropped.
    void gatherSentValues(const FileLine& record, SentValues& values) const;

private:
    void appendValue(QByteArray& out, int position, const SentValue& value) const;
    // forEachSentValue over the fields the row takes.
    template <typename Fn> void forEachValue(const FileLine& record, Fn&& fn) const;

    QByteArray m_prefix;
    QByteArray m_end;
    QByteArray m_separator;
    int m_valueCount;
    BackslashMode m_mode;
    NullMarker m_nullMarker;
    // The fields the row takes when they are not the first m_valueCount; empty when they are.
    QList<int> m_positions;
};

// LOAD DATA LOCAL INFILE of a file of rows into the table: fields end at a tab, lines at a line feed, a
// backslash escapes (written in hex, so that the text means the same whether or not the SQL mode reads
// backslashes in literals), and the text is utf8mb4. See appendLoadRow.
// With column names, the statement ends with their list: the rows' values fill those columns, in that order.
QByteArray buildLoadData(const QString& tableName, const QByteArray& fileName, const QStringList& columns = {});

// The values a record gives a row (see forEachSentValue), gathered once where they have several uses. They
// point into the record, which must outlive them.
void gatherSentValues(const FileLine& record, QByteArrayView separator, int valueCount, const NullMarker& nullMarker,
                      SentValues& values);

// Appends the row of a record's values in the form buildLoadData reads, with exactly the values its INSERT
// carries: each value's tab, line feed, carriage return, backslash and NUL escaped, double quotes dropped where
// the INSERT drops them, NULL as \N, the values separated by tabs, a line feed at the end.
void appendLoadRow(QByteArray& out, const SentValues& values);
// The same row, for values that all point into source (the record's text, or its values when its fields were
// read): when no byte of source needs care, which one pass over it tells, they are copied as they are.
void appendLoadRow(QByteArray& out, const SentValues& values, QByteArrayView source);

// The INSERT of one row with a placeholder per value, run over many rows at once (see appendBoundRow):
// INSERT INTO `name` VALUES(?,?,...).
// With column names, INSERT INTO `name` (`a`, `b`) VALUES(?,?), one placeholder per name.
QByteArray buildBoundInsert(const QString& tableName, int valueCount, const QStringList& columns = {});

// Appends a record's values to rows, exactly the values its INSERT carries: double quotes dropped where the
// INSERT drops them, NULL where it writes NULL.
void appendBoundRow(BoundRows& rows, const SentValues& values);

// The query whose one row per column, in the table's order, gives the most bytes a value of that column
// holds (NULL for a column whose values are not text).
QString buildColumnLimitsQuery(const QString& tableName, BackslashMode mode);

// The query whose one row per column, in the table's order, tells what appending by column names needs of it:
// its name, IS_NULLABLE, its default (NULL for none), EXTRA, its generation expression (NULL or empty for a
// column that is not generated), the most bytes a value holds (NULL for a column whose values are not text) and
// its type in the server's words.
QString buildTableColumnsQuery(const QString& tableName, BackslashMode mode);

// The list of columns a statement names: "(`a`, `b`)".
QString columnListText(const QStringList& columns);

// One row of one value: the server's version ("10.11.6-MariaDB", "8.0.36", ...).
inline constexpr auto kServerVersionQuery = "SELECT VERSION()";

// How ON DUPLICATE KEY UPDATE names the values of the row the INSERT brought: VALUES(col) on MariaDB and on
// MySQL before 8.0.19; a row alias after the VALUES list on MySQL from 8.0.19 on, where VALUES() is deprecated
// (warning 1287).
enum class DuplicateSyntax { ValuesFunction, RowAlias };
DuplicateSyntax duplicateSyntaxOf(const QString& serverVersion);

// What follows the row of a single-row INSERT into the table under the policy (empty for Report):
//   Skip:    " ON DUPLICATE KEY UPDATE `a`=`a`" (the first column set to itself: the row stays as it was and
//            the server says it changed none);
//   Replace: " ON DUPLICATE KEY UPDATE `a`=VALUES(`a`),`b`=VALUES(`b`)", or with the row alias
//            " AS `new` ON DUPLICATE KEY UPDATE `a`=`new`.`a`,`b`=`new`.`b`" (`new_row` into a table named new).
// columns are the columns the statement fills, in its order.
QByteArray buildOnDuplicateEnd(DuplicatePolicy policy, const QStringList& columns, DuplicateSyntax syntax,
                               const QString& tableName);

// The query whose result tells an append table's column count.
QString buildSelectAll(const QString& tableName);

// Drops a table the run made, when the file it was made for is rolled back.
QString buildDropTable(const QString& tableName);
// The query whose one row of one value is the table's number of rows.
QString buildRowCount(const QString& tableName);
// One row of one value: 1 on a Galera cluster's node, else 0 (a server without the variable included).
inline constexpr auto kClusterNodeQuery = "SELECT COUNT(*) FROM information_schema.GLOBAL_VARIABLES WHERE "
                                          "VARIABLE_NAME = 'WSREP_ON' AND VARIABLE_VALUE = 'ON'";
// On a cluster's node, the session's reads then wait until the node has applied every write the cluster
// committed before them.
inline constexpr auto kReadsWaitForCluster = "SET SESSION wsrep_sync_wait = 1";

inline constexpr auto kShowTables = "SHOW TABLES;";

// The statements that end an import transaction, and what the import sets and asks of its session.
inline constexpr auto kCommit = "COMMIT";
inline constexpr auto kRollback = "ROLLBACK";
// Every transaction then waits for the import's COMMIT.
inline constexpr auto kManualCommits = "SET autocommit=0";
// A file that goes all or nothing is one transaction: each batch or chunk is kept at this savepoint, and one
// that fails is undone back to it, where the file's transaction is committed or rolled back at its end.
inline constexpr auto kKeepSavepoint = "SAVEPOINT quarrymark_kept";
inline constexpr auto kRollbackToSavepoint = "ROLLBACK TO SAVEPOINT quarrymark_kept";
// A new table's file in one transaction, where SendTuning::wholeFileChecksOff asks for it: the session's key
// checks switched off (the table has no key), their values kept in the session to be set back afterwards.
inline constexpr auto kChecksOff = "SET @quarrymark_unique_checks=@@unique_checks, "
                                   "@quarrymark_foreign_key_checks=@@foreign_key_checks, unique_checks=0, "
                                   "foreign_key_checks=0";
inline constexpr auto kChecksBack =
    "SET unique_checks=@quarrymark_unique_checks, foreign_key_checks=@quarrymark_foreign_key_checks";
// One row of two values: the most rows and bytes a Galera cluster takes in one transaction (0: no limit), or
// NULL and NULL where the server is no cluster node.
inline constexpr auto kWriteSetLimitsQuery =
    "SELECT IF(@@wsrep_on, @@wsrep_max_ws_rows, NULL), IF(@@wsrep_on, @@wsrep_max_ws_size, NULL)";
// One row of one value: 1 while a transaction is open on the session, else 0.
inline constexpr auto kInTransactionQuery = "SELECT @@in_transaction";
// One row of one value: the server's packet limit in bytes.
inline constexpr auto kMaxAllowedPacketQuery = "SELECT @@max_allowed_packet";

// Single-row INSERT statements of one table (each the prefix, its row and ";", as InsertStatementBuilder makes
// them) put together into one text; statementOf(item) gives an item's statement, and bytes is about the size of
// them all, so that room is made once.
// As they stand, one after another, each still a statement of its own (for a connection that takes several in
// one text); a statement alone is that same text, shared rather than copied.
template <typename Items, typename StatementOf>
QByteArray joinStatements(const Items& items, StatementOf&& statementOf, qsizetype bytes);
// As one INSERT of all their rows: the prefix once, then each row after a comma, and ";".
template <typename Items, typename StatementOf>
QByteArray multiRowInsert(const QByteArray& prefix, const Items& items, StatementOf&& statementOf, qsizetype bytes);

template <typename Items, typename StatementOf>
QByteArray joinStatements(const Items& items, StatementOf&& statementOf, qsizetype bytes)
{
    if (std::size(items) == 1)
        return statementOf(*std::begin(items));
    QByteArray text;
    text.reserve(bytes);
    for (const auto& item : items)
        text += statementOf(item);
    return text;
}

template <typename Items, typename StatementOf>
QByteArray multiRowInsert(const QByteArray& prefix, const Items& items, StatementOf&& statementOf, qsizetype bytes)
{
    QByteArray text;
    text.reserve(bytes);
    text += prefix;
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            text += ',';
        first = false;
        // The row: the statement without its prefix and its ";".
        const QByteArray& statement = statementOf(item);
        text += QByteArrayView(statement).sliced(prefix.size(), statement.size() - prefix.size() - 1);
    }
    text += ';';
    return text;
}

// The query whose one row tells how a table takes rows: its engine, its triggers, the session's SQL mode,
// whether the engine has transactions ("YES") and its auto-increment columns. No row when the table does not
// exist.
QString buildInsertTraitsQuery(const QString& tableName, BackslashMode mode);

// The text every INSERT into the table starts with: "INSERT INTO `name` VALUES" (double quotes are dropped
// from the name, as from the values).
QByteArray insertPrefix(const QString& tableName);
// With the columns named: "INSERT INTO `name` (`a`, `b`) VALUES".
QByteArray insertPrefix(const QString& tableName, const QStringList& columns);

template <typename Fn>
void forEachSentValue(QByteArrayView line, QByteArrayView separator, int valueCount, const NullMarker& nullMarker,
                      Fn&& fn)
{
    FieldCutter fields(line, separator);
    for (int m = 0; m < valueCount; ++m) {
        const QByteArrayView field = fields.next();
        fn(m, SentValue{field, insertsNull(m, field) || nullMarker.matches(field), true});
    }
}

template <typename Fn> void forEachSentValue(QByteArrayView line, QByteArrayView separator, int valueCount, Fn&& fn)
{
    forEachSentValue(line, separator, valueCount, NullMarker(), std::forward<Fn>(fn));
}

template <typename Fn>
void forEachSentValue(const FileLine& record, QByteArrayView separator, int valueCount, const NullMarker& nullMarker,
                      Fn&& fn)
{
    if (!record.fieldsRead) {
        forEachSentValue(QByteArrayView(record.text), separator, valueCount, nullMarker, std::forward<Fn>(fn));
        return;
    }
    const qsizetype fields = record.fields.size();
    for (int m = 0; m < valueCount; ++m) {
        if (m < fields) {
            const bool quoted = record.fields.at(m).quoted;
            const QByteArrayView value = record.value(m);
            fn(m, SentValue{value, !quoted && ((m > 0 && value.isEmpty()) || nullMarker.matches(value)), false});
        } else {
            fn(m, SentValue{QByteArrayView(), m > 0, false});
        }
    }
}

template <typename Fn> void forEachSentValue(const FileLine& record, QByteArrayView separator, int valueCount, Fn&& fn)
{
    forEachSentValue(record, separator, valueCount, NullMarker(), std::forward<Fn>(fn));
}

template <typename Fn>
void forEachSentValue(const FileLine& record, QByteArrayView separator, const QList<int>& positions,
                      const NullMarker& nullMarker, Fn&& fn)
{
    const int count = int(positions.size());
    if (!record.fieldsRead) {
        FieldCutter fields(QByteArrayView(record.text), separator);
        int at = -1;
        QByteArrayView field;
        for (int k = 0; k < count; ++k) {
            while (at < positions.at(k)) {
                field = fields.next();
                ++at;
            }
            fn(k, SentValue{field, insertsNull(k, field) || nullMarker.matches(field), true});
        }
        return;
    }
    const qsizetype fields = record.fields.size();
    for (int k = 0; k < count; ++k) {
        const int m = positions.at(k);
        if (m < fields) {
            const bool quoted = record.fields.at(m).quoted;
            const QByteArrayView value = record.value(m);
            fn(k, SentValue{value, !quoted && ((k > 0 && value.isEmpty()) || nullMarker.matches(value)), false});
        } else {
            fn(k, SentValue{QByteArrayView(), k > 0, false});
        }
    }
}

template <typename Fn> void InsertStatementBuilder::forEachValue(const FileLine& record, Fn&& fn) const
{
    if (m_positions.isEmpty())
        forEachSentValue(record, m_separator, m_valueCount, m_nullMarker, std::forward<Fn>(fn));
    else
        forEachSentValue(record, m_separator, m_positions, m_nullMarker, std::forward<Fn>(fn));
}

} // namespace quarrymark
