#pragma once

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
    // Sends the CREATE TABLE unless the server would refuse it unread (too many columns, too long a text);
    // true when the table was made.
    bool sendCreateTable(const QString& statement, int columnCount, int lineLabel, Connection& connection,
                         StepGuard& guard);

    QString m_lastColumnAnswer;
};

// The most columns a table can have on the server.
inline constexpr int kMaxTableColumns = 4096;

// The message shown when an append table's column count differs from the file's.
QString columnCountMismatchMessage(const QString& path, const QString& separator, int fileColumns, const QString& table,
                                   int tableColumns);

} // namespace quarrymark
