#include "TablePreparation.h"

#include "FieldCutter.h"
#include "FileLine.h"
#include "ImportFileReader.h"
#include "ServerSession.h"
#include "SqlText.h"
#include "platform/ApplicationTitle.h"
#include "platform/Connection.h"
#include "platform/Failure.h"
#include "platform/ServerErrors.h"
#include "platform/StepGuard.h"
#include "platform/TextDecoding.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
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
PreparedTable created(const QString& name, bool made, const ImportOptions& options)
{
    PreparedTable result;
    result.outcome = made ? FileOutcome::Imported : FileOutcome::TableRefused;
    result.sendDataLines = made;
    result.tableName = name;
    result.firstDataLine = firstDataRecord(options);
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
    return created(name.name, made, request.options);
}

PreparedTable TablePreparation::createFromPrompts(const TableRequest& request, Connection& connection, StepGuard& guard)
{
    const NewTableName name = newTableName(request);
    if (name.skip)
        return skipped(name);
    // No one is asked for more names than a table can hold.
    if (request.firstLineFieldCount > kMaxTableColumns) {
        sendCreateTable(QString(), request.firstLineFieldCount, kSendCreateFromPrompts, connection, guard);
        return created(name.name, false, request.options);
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
    return created(name.name, made, request.options);
}

PreparedTable TablePreparation::matchAppendTable(const TableRequest& request, Connection& connection, StepGuard& guard)
{
    const QString& table = request.appendTable;
    PreparedTable result;
    result.tableName = table;
    result.outcome = FileOutcome::ColumnNamesDiffer;
    const QString fileName = QFileInfo(request.path).fileName();
    // Without the table's columns no statement can name them: the failure is reported and nothing is sent.
    QList<TableColumn> columns;
    if (!guard.step(kOpenAppendTable, [&] { columns = readTableColumns(connection, table); }))
        return result;
    QString refusal;
    if (columns.isEmpty())
        refusal = QStringLiteral("The columns of the table %1 could not be read: does it exist?").arg(table);
    else if (request.options.layout.headerLines <= 0)
        refusal = QStringLiteral("Columns are matched by the names in the header, but %1 is read without a header "
                                 "line.")
                      .arg(fileName);
    else if (request.firstLineColumnCount > kMaxTableColumns)
        refusal = QStringLiteral("The header of %1 has %2 names; a table holds at most %3 columns.")
                      .arg(fileName)
                      .arg(request.firstLineColumnCount)
                      .arg(kMaxTableColumns);
    if (!refusal.isEmpty()) {
        guard.ui().message(refusal);
        return result;
    }
    QStringList header(request.firstLineFieldCount);
    for (qsizetype k = 0; k < request.firstLineColumns.size(); ++k)
        header[request.firstLineColumnPositions.at(k)] = request.firstLineColumns.at(k);
    ColumnMatch match = matchColumns(header, columns, request.options.ignoreExtraColumns, table, fileName);
    if (!match.refusal.isEmpty()) {
        // Said once, before any line is sent: every line would be refused, or land where it does not belong.
        guard.ui().message(match.refusal);
        result.columns = std::move(match);
        return result;
    }
    result.outcome = FileOutcome::Imported;
    result.sendDataLines = true;
    result.firstDataLine = firstDataRecord(request.options);
    result.columns = std::move(match);
    result.tableColumns = std::move(columns);
    return result;
}

PreparedTable TablePreparation::checkAppendTable(const TableRequest& request, Connection& connection, StepGuard& guard)
{
    if (request.options.matchColumnsByName)
        return matchAppendTable(request, connection, guard);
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
    result.firstDataLine = firstDataRecord(request.options);
    return result;
}

int firstDataRecord(const ImportOptions& options)
{
    if (options.createNewTable || options.matchColumnsByName)
        return std::max(options.layout.headerLines, 0);
    return options.skipFirstLine == 0 ? 0 : 1;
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

namespace quarrymark {
namespace {

// The columns of a header, one name per field (empty where the field names nothing), as the request carries
// them: the non-empty names with their places, unless there are more than a table holds.
void setColumns(const QStringList& names, TableRequest& request)
{
    request.firstLineFieldCount = int(names.size());
    request.firstLineColumns.clear();
    request.firstLineColumnPositions.clear();
    int columnCount = 0;
    for (const QString& name : names)
        columnCount += name.isEmpty() ? 0 : 1;
    request.firstLineColumnCount = columnCount;
    if (columnCount > kMaxTableColumns)
        return;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).isEmpty())
            continue;
        request.firstLineColumns.append(names.at(i));
        request.firstLineColumnPositions.append(int(i));
    }
}

// The name with a number after it, the name cut so that both stay within the longest a name may be.
QString numberedName(const QString& name, int number)
{
    const QString suffix = QString::number(number);
    return name.left(kMaxColumnNameLength - suffix.size()) + suffix;
}

} // namespace

void nameColumnsByNumber(TableRequest& request)
{
    // The count alone is known for a first line of more fields than a table holds: it is refused unread.
    if (request.firstLineFieldCount > kMaxTableColumns) {
        request.firstLineColumnCount = request.firstLineFieldCount;
        request.firstLineColumns.clear();
        request.firstLineColumnPositions.clear();
        return;
    }
    QStringList names;
    names.reserve(request.firstLineFieldCount);
    for (int n = 1; n <= request.firstLineFieldCount; ++n)
        names.append(u'c' + QString::number(n));
    setColumns(names, request);
}

void describeHeaderLines(const QList<FileLine>& records, TableRequest& request)
{
    QList<QStringList> parts;
    for (const FileLine& record : records) {
        const QStringList fields = fieldTexts(record, request.separator);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (parts.size() <= i)
                parts.resize(i + 1);
            if (!fields.at(i).isEmpty())
                parts[i].append(fields.at(i));
        }
    }
    QStringList names;
    names.reserve(parts.size());
    for (const QStringList& texts : std::as_const(parts))
        names.append(texts.join(u' '));
    setColumns(names, request);
}

void describeHeader(ImportFileReader& reader, TableRequest& request)
{
    const TextLayout& layout = request.options.layout;
    // Appending by names needs a header: the table's preparation says so when there is none.
    if (layout.headerLines == 0 && request.options.createNewTable) {
        nameColumnsByNumber(request);
    } else if (layout.headerLines > 1) {
        QList<FileLine> records;
        FileLine record;
        while (records.size() < layout.headerLines && reader.nextLine(record))
            records.append(record);
        reader.rewind();
        describeHeaderLines(records, request);
    }
    if (layout.repairNames && request.options.createNewTable)
        repairRequestNames(request);
}

RepairedNames repairColumnNames(const QStringList& names)
{
    RepairedNames result;
    result.names.reserve(names.size());
    // Empty and overlong names first, so that a number given to a duplicate never takes a name another column
    // has by then.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        result.names.append(name.isEmpty() ? u'c' + QString::number(i + 1) : name.left(kMaxColumnNameLength));
    }
    QSet<QString> given;
    for (const QString& name : std::as_const(result.names))
        given.insert(name.toLower());
    QSet<QString> used;
    for (qsizetype i = 0; i < result.names.size(); ++i) {
        QString& name = result.names[i];
        if (used.contains(name.toLower())) {
            const QString base = name;
            int number = 2;
            do
                name = numberedName(base, number++);
            while (used.contains(name.toLower()) || given.contains(name.toLower()));
        }
        used.insert(name.toLower());
        if (name != names.at(i))
            result.repairs.append(NameRepair{int(i + 1), names.at(i), name});
    }
    return result;
}

void repairRequestNames(TableRequest& request)
{
    if (request.firstLineFieldCount > kMaxTableColumns || request.firstLineColumnCount > kMaxTableColumns)
        return;
    QStringList names(request.firstLineFieldCount);
    for (qsizetype k = 0; k < request.firstLineColumns.size(); ++k)
        names[request.firstLineColumnPositions.at(k)] = CleanColumnName(request.firstLineColumns.at(k));
    RepairedNames repaired = repairColumnNames(names);
    request.firstLineColumns = std::move(repaired.names);
    request.firstLineColumnPositions.clear();
    for (int i = 0; i < request.firstLineFieldCount; ++i)
        request.firstLineColumnPositions.append(i);
    request.firstLineColumnCount = request.firstLineFieldCount;
    request.nameRepairs = std::move(repaired.repairs);
}

} // namespace quarrymark
