#include "TableColumns.h"

#include "RowTravel.h"
#include "SqlText.h"
#include "platform/Connection.h"

namespace quarrymark {

QList<TableColumn> readTableColumns(Connection& connection, const QString& tableName)
{
    QList<TableColumn> columns;
    for (const QVariantList& row : connection.rows(buildTableColumnsQuery(tableName, backslashMode(connection)))) {
        TableColumn column;
        column.name = row.value(0).toString();
        column.notNull = row.value(1).toString().compare(u"NO", Qt::CaseInsensitive) == 0;
        // MariaDB writes a default of NULL as the word NULL (a text default is quoted); MySQL gives no value.
        column.hasDefault = !row.value(2).isNull() && row.value(2).toString() != u"NULL";
        const QString extra = row.value(3).toString();
        column.autoIncrement = extra.contains(u"auto_increment", Qt::CaseInsensitive);
        // MySQL writes DEFAULT_GENERATED in EXTRA for a default given by an expression: the generation
        // expression alone tells a generated column.
        column.generated = !row.value(4).isNull() && !row.value(4).toString().isEmpty();
        column.octetLimit = row.value(5).isNull() ? -1 : row.value(5).toLongLong();
        column.type = row.value(6).toString();
        columns.append(column);
    }
    return columns;
}

} // namespace quarrymark
