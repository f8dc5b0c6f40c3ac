#pragma once

#include <QList>
#include <QString>

namespace quarrymark {

class Connection;

// One column of an existing table, as appending by column names and a resume's check need to know it.
struct TableColumn
{
    QString name;
    bool generated = false;     // its value is computed by the server: no row gives it one
    bool notNull = false;       // NULL is refused
    bool hasDefault = false;    // the server gives it a value when a row leaves it out
    bool autoIncrement = false; // the server numbers it when a row leaves it out
    qint64 octetLimit = -1;     // the most bytes a value holds; -1 for a column whose values are not text
    QString type;               // in the server's words ("text", "int(11)", ...)

    bool operator==(const TableColumn&) const = default;
};

// The table's columns in the table's order, read from the server with one query. Throws a Failure when the
// server cannot be asked; a table that does not exist has no column.
QList<TableColumn> readTableColumns(Connection& connection, const QString& tableName);

} // namespace quarrymark
