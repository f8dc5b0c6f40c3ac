#pragma once

#include "TableColumns.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quarrymark {

// What the server gives a table column that the file does not have.
enum class MissingFill { Default, Null, AutoIncrement };

struct MissingColumn
{
    QString name;
    MissingFill fill = MissingFill::Default;

    bool operator==(const MissingColumn&) const = default;
};

// How a file's header names meet an append table's columns.
struct ColumnMatch
{
    // The table columns the statements name, in the file's order, and for each the file's field (counted from 0)
    // that fills it; the fields ascend.
    QStringList columns;
    QList<int> positions;
    // For each field of the header, the table column it fills; empty for a field left out.
    QStringList targets;
    // The file's columns that go nowhere (extra columns left out), as the header names them.
    QStringList leftOut;
    // The table's columns the file does not have, in the table's order (generated columns not counted).
    QList<MissingColumn> missing;
    // Why the file cannot be appended: one message, empty when it can.
    QString refusal;

    bool operator==(const ColumnMatch&) const = default;
};

// Matches each name of the header (one per field; empty for a field that names nothing) to a column of the
// table: the same name, else the same name in another letter case, else the same name once both are cleaned as
// a new table's column names are (CleanColumnName), where exactly one column cleans to it. Generated columns
// never take a value. A file with columns the table lacks is refused unless ignoreExtra leaves them out; two
// names for one column, or a column the table needs (NOT NULL, no default, not numbered by the server) that the
// file lacks, are refused too. fileName and tableName only name them in the refusal.
ColumnMatch matchColumns(const QStringList& header, const QList<TableColumn>& table, bool ignoreExtra,
                         const QString& tableName, const QString& fileName);

// How the preview and the report show a missing column's value: "default", "NULL" or "auto-increment".
QString missingFillText(MissingFill fill);

} // namespace quarrymark
