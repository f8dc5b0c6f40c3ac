#pragma once

#include "ImportOptions.h"

#include <QString>

namespace quarrymark {

class Connection;
class StepGuard;

// What the preparation of one file's table decided.
struct PreparedTable
{
    bool sendDataLines = false; // whether the file's data lines go to the table
    QString tableName;          // where the data lines go
    int firstDataLine = 0;      // index of the first line sent as data
    bool nameTaken = false;     // create mode: skipped because the name is already listed
    bool listTableName = false; // create mode: put the name at the top of the table list afterwards
};

// The one file being prepared, with the values fixed when it started.
struct TableRequest
{
    int fileNumber = 0;
    QString path;
    QStringList firstLineFields; // the first line cut at the separator, once for the whole file
    int firstLineFieldCount = 0;
    QString separator;
    ImportOptions options; // mode, naming, pattern and first-line skip as they were when the file started
    QString appendTable;   // the selected table's text when the file started
    QStringList tableList; // the table list when the file started
};

// Prepares a file's table: creates it (from the first line or from names the person types) or checks that
// an append table has as many columns as the first line has fields. Keeps the last column-name answer of
// the run, which decides for a file whose first line has no fields.
class TablePreparation
{
public:
    PreparedTable prepare(const TableRequest& request, Connection& connection, StepGuard& guard);

private:
    PreparedTable createFromFirstLine(const TableRequest& request, Connection& connection, StepGuard& guard);
    PreparedTable createFromPrompts(const TableRequest& request, Connection& connection, StepGuard& guard);
    PreparedTable checkAppendTable(const TableRequest& request, Connection& connection, StepGuard& guard);

    QString m_lastColumnAnswer;
};

// The message shown when an append table's column count differs from the file's.
QString columnCountMismatchMessage(const QString& path, const QString& separator, int fileColumns, const QString& table,
                                   int tableColumns);

} // namespace quarrymark
