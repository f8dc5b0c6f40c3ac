#include "TablePreparation.h"

#include "FieldCutter.h"
#include "FileLine.h"
#include "ServerSession.h"
#include "SqlText.h"
#include "platform/ApplicationTitle.h"
#include "platform/Connection.h"
#include "platform/Failure.h"
#include "platform/ServerErrors.h"
#include "platform/StepGuard.h"
#include "platform/TextDecoding.h"

#include <optional>

namespace quarrymark {
namespace {

// Line labels of the preparation's steps, as the error report shows them.
constexpr int kSendCreateFromFirstLine = 200;
constexpr int kSendCreateFromPrompts = 290;
constexpr int kOpenAppendTable = 360;
constexpr int kCompareColumnCount = 364;

// The name of a new table, or why the file is skipped before anything is sent.
struct NewTableName
{
    QString name;
    bool taken = false;
    bool skip = false;
};

NewTableName newTableName(const TableRequest& request)
{
    NewTableName result;
    result.name = MakeTableName(request.options.tableNamePattern, request.fileNumber, request.path);
    if (TableListHas(request.tableList, result.name)) {
        result.taken = true;
        result.skip = true;
    } else if (request.options.tableNamePattern.isEmpty()) {
        result.skip = true;
    }
    return result;
}

PreparedTable skipped(const NewTableName& name, FileOutcome outcome)
{
    PreparedTable result;
    result.outcome = outcome;
    result.tableName = name.name;
    result.nameTaken = name.taken;
    return result;
}

PreparedTable skipped(const NewTableName& name)
{
    return skipped(name, name.taken ? FileOutcome::NameTaken : FileOutcome::NoTableName);
}

// A new table's result: the data lines go only where the table was made, but its name is listed either way.
PreparedTable created(const QString& name, bool made)
{
    PreparedTable result;
    result.outcome = made ? FileOutcome::Imported : FileOutcome::TableRefused;
    result.sendDataLines = made;
    result.tableName = name;
    result.firstDataLine = 1;
    result.listTableName = true;
    return result;
}

} // namespace

QString columnCountMismatchMessage(const QString& path, const QString& separator, int fileColumns, const QString& table,
                                   int tableColumns)
{
    return QStringLiteral("The columns in the text file and the columns in the table must be identical.") +
           QStringLiteral("\r\n\r\n") + path + QStringLiteral(" was split by ") + separator +
           QStringLiteral(" and has ") + QString::number(fileColumns) + QStringLiteral(" columns. The table ") + table +
           QStringLiteral(" has ") + QString::number(tableColumns) + QStringLiteral(" columns.");
}

std::optional<PreparedTable> TablePreparation::skipBeforeConnecting(const TableRequest& request)
{
    if (!request.options.createNewTable)
        return std::nullopt;
    const NewTableName name = newTableName(request);
    if (!name.skip)
        return std::nullopt;
    return skipped(name);
}

bool TablePreparation::sendCreateTable(const QString& statement, int columnCount, int lineLabel, Connection& connection,
                                       StepGuard& guard)
{
    if (columnCount > kMaxTableColumns) {
        guard.report(lineLabel, Failure(QStringLiteral("Too many columns: the first line has %1 fields; a table holds "
                                                       "at most %2.")
                                            .arg(columnCount)
                                            .arg(kMaxTableColumns),
                                        servererror::kTooManyColumns));
        return false;
    }
    const QByteArray text = statement.toUtf8();
    std::optional<qsizetype> maxAllowedPacket;
    try {
        maxAllowedPacket = askMaxAllowedPacket(connection);
    } catch (const Failure&) {
        // Not known: the server judges the statement itself, and its refusal is the one report.
    }
    if (maxAllowedPacket && text.size() > longestStatement(*maxAllowedPacket)) {
        guard.report(lineLabel, Failure(QStringLiteral("The CREATE TABLE statement has %1 bytes, more than the server "
                                                       "accepts (its max_allowed_packet is %2 bytes).")
                                            .arg(text.size())
                                            .arg(*maxAllowedPacket),
                                        servererror::kPacketTooLarge));
        return false;
    }
    return guard.step(lineLabel, [&] { connection.execute(statement); });
}

PreparedTable TablePreparation::prepare(const TableRequest& request, Connection& connection, StepGuard& guard)
{
    if (!request.options.createNewTable)
        return checkAppendTable(request, connection, guard);
    if (request.options.namesFromFirstLine)
        return createFromFirstLine(request, connection, guard);
    return createFromPrompts(request, connection, guard);
}

PreparedTable TablePreparation::createFromFirstLine(const TableRequest& request, Connection& connection,
                                                    StepGuard& guard)
{
    const NewTableName name = newTableName(request);
    if (name.skip)
        return skipped(name);
    // The window stays alive while a long first line is turned into columns.
    for (qsizetype i = 0; i < request.firstLineColumns.size(); ++i)
        guard.ui().pumpEvents();
    QString statement;
    // A first line of more columns than a table holds is refused unread: no file is read for its types.
    if (request.readColumnTypes && request.firstLineColumnCount <= kMaxTableColumns) {
        const ColumnTypesRead read = request.readColumnTypes();
        if (read.outcome != FileOutcome::Imported)
            return skipped(name, read.outcome);
        QList<ColumnType> types;
        for (const int position : request.firstLineColumnPositions)
            types.append(read.types.value(position));
        statement = BuildTypedCreateTable(name.name, request.firstLineColumns, types);
    } else {
        statement = BuildCreateTable(name.name, request.firstLineColumns);
    }
    const bool made =
        sendCreateTable(statement, request.firstLineColumnCount, kSendCreateFromFirstLine, connection, guard);
    return created(name.name, made);
}

PreparedTable TablePreparation::createFromPrompts(const TableRequest& request, Connection& connection, StepGuard& guard)
{
    const NewTableName name = newTableName(request);
    if (name.skip)
        return skipped(name);
    // No one is asked for more names than a table can hold.
    if (request.firstLineFieldCount > kMaxTableColumns) {
        sendCreateTable(QString(), request.firstLineFieldCount, kSendCreateFromPrompts, connection, guard);
        return created(name.name, false);
    }
    QString statement = createTableOpening(name.name);
    QStringList answers;
    for (int k = 1; k <= request.firstLineFieldCount; ++k) {
        m_lastColumnAnswer = guard.ui().askText(QStringLiteral("Enter name for column #") + QString::number(k) + u':',
                                                ApplicationTitle(), QString());
        statement += createTableColumn(m_lastColumnAnswer);
        answers.append(m_lastColumnAnswer);
        if (m_lastColumnAnswer.isEmpty())
            break;
    }
    // An empty answer (or Cancel) abandons the file: nothing is created, sent or listed.
    if (m_lastColumnAnswer.isEmpty())
        return skipped(name, FileOutcome::NamesCancelled);
    // The names come first, so that no one waits for a file to be read only to cancel its names.
    if (request.readColumnTypes) {
        const ColumnTypesRead read = request.readColumnTypes();
        if (read.outcome != FileOutcome::Imported)
            return skipped(name, read.outcome);
        statement = BuildTypedCreateTable(name.name, answers, read.types);
    } else {
        statement = closeCreateTable(statement);
    }
    const bool made =
        sendCreateTable(statement, request.firstLineFieldCount, kSendCreateFromPrompts, connection, guard);
    return created(name.name, made);
}

PreparedTable TablePreparation::checkAppendTable(const TableRequest& request, Connection& connection, StepGuard& guard)
{
    const QString& table = request.appendTable;
    std::optional<int> tableColumns;
    guard.step(kOpenAppendTable, [&] { tableColumns = connection.columnCount(buildSelectAll(table)); });
    // A table whose column count could not be learnt counts as matching: its failure was reported above and
    // the server will judge the rows.
    const bool matches = guard.condition(kCompareColumnCount,
                                         [&] { return !tableColumns || *tableColumns == request.firstLineFieldCount; });
    PreparedTable result;
    result.tableName = table;
    if (!matches) {
        guard.ui().message(columnCountMismatchMessage(request.path, request.separator, request.firstLineFieldCount,
                                                      table, *tableColumns));
        result.outcome = FileOutcome::ColumnCountDiffers;
        return result;
    }
    result.sendDataLines = true;
    result.firstDataLine = request.options.skipFirstLine == 0 ? 0 : 1;
    return result;
}

void describeFirstLine(const FileLine& record, TableRequest& request)
{
    // A first line of millions of fields is counted, not held field by field.
    QList<QByteArrayView> columns;
    QList<int> positions;
    qsizetype columnCount = 0;
    qsizetype fieldCount = 0;
    const auto take = [&](QByteArrayView field) {
        ++fieldCount;
        if (!field.isEmpty() && ++columnCount <= kMaxTableColumns) {
            columns.append(field);
            positions.append(int(fieldCount - 1));
        }
    };
    if (record.fieldsRead) {
        for (qsizetype i = 0; i < record.fields.size(); ++i)
            take(record.value(i));
    } else {
        const QByteArray separator = request.separator.toUtf8();
        for (FieldCutter fields(record.text, separator); fields.hasNext();)
            take(fields.next());
    }
    request.firstLineFieldCount = int(fieldCount);
    request.firstLineColumnCount = int(columnCount);
    request.firstLineColumns.clear();
    request.firstLineColumnPositions.clear();
    if (columnCount > kMaxTableColumns)
        return;
    for (const QByteArrayView column : columns)
        request.firstLineColumns.append(utf8ToText(column));
    request.firstLineColumnPositions = positions;
}

} // namespace quarrymark
