#pragma once

#include "ColumnMatching.h"
#include "ColumnTypes.h"
#include "ImportOptions.h"
#include "platform/RunReport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quarrymark {

class Connection;
class ImportFileReader;
class StepGuard;
struct FileLine;

// What the preparation of one file's table decided.
struct PreparedTable
{
    // What became of the file when its lines are not sent; Imported when they are.
    FileOutcome outcome = FileOutcome::Imported;
    bool sendDataLines = false; // whether the file's data lines go to the table
    QString tableName;          // where the data lines go
    int firstDataLine = 0;      // index of the first line sent as data
    bool nameTaken = false;     // create mode: skipped because the name is already listed
    bool listTableName = false; // create mode: put the name at the top of the table list afterwards
    // Append mode with columns matched by name: how the header met the table, and the table's columns.
    std::optional<ColumnMatch> columns;
    QList<TableColumn> tableColumns;
};

// The types of a new table's columns, read from the file's data lines before the table is made.
struct ColumnTypesRead
{
    QList<ColumnType> types; // one per value position of a row
    // Imported when every data line was read; Cancelled or FileUnreadable when the reading stopped short,
    // and then no table is made.
    FileOutcome outcome = FileOutcome::Imported;
};

// The one file being prepared, with the values fixed when it started.
struct TableRequest
{
    int fileNumber = 0;
    QString path;
    int firstLineFieldCount = 0;
    // The first line's non-empty fields, which name the columns of a new table, cut once for the whole file;
    // left empty when there are more than a table can hold (firstLineColumnCount still counts them).
    QStringList firstLineColumns;
    // The place among the first line's fields of each of firstLineColumns (an empty field makes no column).
    QList<int> firstLineColumnPositions;
    // The names changed so that the table could be made, when names are repaired.
    QList<NameRepair> nameRepairs;
    int firstLineColumnCount = 0;
    QString separator;
    ImportOptions options; // mode, naming, pattern and first-line skip as they were when the file started
    QString appendTable;   // the selected table's text when the file started
    QStringList tableList; // the table list when the file started
    // Create mode with detected types: reads the types once the table's name and column names are settled,
    // just before the CREATE TABLE. Unset, every column is TEXT.
    std::function<ColumnTypesRead()> readColumnTypes;
};

// Fills the request's first-line facts from the file's first line (or record): how many fields it has, and
// its non-empty fields as column names with their places, unless there are more than a table holds.
void describeFirstLine(const FileLine& record, TableRequest& request);

// The index of the first record sent as data, records counted from the first line (after any lines skipped
// before it): in create mode, and in append mode with columns matched by name, the one after the header lines
// (0 when the file has none), in append mode otherwise the first line itself unless it is ignored.
int firstDataRecord(const ImportOptions& options);

// Create mode with names from the file, a file without header line: names c1, c2, ... one for each of the
// first line's fields, which is data like every other line.
void nameColumnsByNumber(TableRequest& request);

// Create mode with names from the file, several header lines: a column's name is the non-empty texts of its
// field in those lines joined by one space, and there are as many columns as the widest of them has fields
// (a line with fewer gives the columns after its last field nothing). A column no line names is left out as
// an empty first-line field is. Unless there are more than a table holds.
void describeHeaderLines(const QList<FileLine>& records, TableRequest& request);

// The columns a file's header names, after describeFirstLine, for a file whose names come from its header (a new
// table's from the first line, or an append matched by names): numbered when there is no header line, from
// several header lines when there are (read here, the reader put back at the start after), repaired for a new
// table when the layout says so. Throws Failure when the file cannot be read.
void describeHeader(ImportFileReader& reader, TableRequest& request);

// The names a new table's columns get from the file, as the table would take them (CleanColumnName), repaired
// so that CREATE TABLE takes them: an empty name becomes c<n> (n the column's place among the fields, from 1), a
// name longer than kMaxColumnNameLength is cut to that length, and a name already taken, compared without
// regard to case as the server compares column names, gets the first number from 2 on that makes it a name no
// other column has or gets (cut so that it stays within the length). Each name that changed is one repair.
struct RepairedNames
{
    QStringList names;
    QList<NameRepair> repairs;

    bool operator==(const RepairedNames&) const = default;
};
RepairedNames repairColumnNames(const QStringList& names);

// Repairs the request's column names (see repairColumnNames): every field of the first line (or header lines)
// then makes a column. A request of more columns than a table holds is left as it is.
void repairRequestNames(TableRequest& request);

// Prepares a file's table: creates it (from the first line or from names the person types) or checks that
// an append table has as many columns as the first line has fields. Keeps the last column-name answer of
// the run, which decides for a file whose first line has no fields.
class TablePreparation
{
public:
    // Create mode: a file whose table name is already listed, or whose name pattern is empty, is skipped
    // before anything else happens; no server is needed to know it.
    static std::optional<PreparedTable> skipBeforeConnecting(const TableRequest& request);

    PreparedTable prepare(const TableRequest& request, Connection& connection, StepGuard& guard);

private:
    PreparedTable createFromFirstLine(const TableRequest& request, Connection& connection, StepGuard& guard);
    PreparedTable createFromPrompts(const TableRequest& request, Connection& connection, StepGuard& guard);
    PreparedTable checkAppendTable(const TableRequest& request, Connection& connection, StepGuard& guard);
    // Append mode with columns matched by name: reads the table's columns and matches the header's names.
    PreparedTable matchAppendTable(const TableRequest& request, Connection& connection, StepGuard& guard);
    // Sends the CREATE TABLE unless the server would refuse it unread (too many columns, too long a text);
    // true when the table was made.
    bool sendCreateTable(const QString& statement, int columnCount, int lineLabel, Connection& connection,
                         StepGuard& guard);

    QString m_lastColumnAnswer;
};

// The most columns a table can have on the server, and the longest name a column can have.
inline constexpr int kMaxTableColumns = 4096;
inline constexpr int kMaxColumnNameLength = 64;

// The message shown when an append table's column count differs from the file's.
QString columnCountMismatchMessage(const QString& path, const QString& separator, int fileColumns, const QString& table,
                                   int tableColumns);

} // namespace quarrymark
