#include "ImportRun.h"

#include "ImportFileReader.h"
#include "SqlText.h"
#include "TablePreparation.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/ErrorReport.h"
#include "platform/Failure.h"
#include "platform/StepGuard.h"

#include <algorithm>

namespace quarrymark {
namespace {

// Line labels of the run's steps, as the error report shows them.
constexpr int kOpenConnection = 140;
constexpr int kOpenFileForFirstLine = 148;
constexpr int kReadFirstLine = 152;
constexpr int kOpenWholeFile = 160;
constexpr int kReadWholeFile = 164;
constexpr int kInsertCreatedFromFirstLine = 262;
constexpr int kInsertCreatedFromPrompts = 350;
constexpr int kInsertAppended = 430;
constexpr int kCloseConnection = 436;

// The import connection waits long: a big statement on a busy server is not a failure. Several statements
// travel in one text (built here, never taken from a file).
constexpr SessionSetup kImportConnection{5000, 5000, 5000, true};

int insertLabel(const ImportOptions& options)
{
    if (!options.createNewTable)
        return kInsertAppended;
    return options.namesFromFirstLine ? kInsertCreatedFromFirstLine : kInsertCreatedFromPrompts;
}

BackslashMode backslashMode(const Connection& connection)
{
    return connection.backslashEscapes() ? BackslashMode::Escapes : BackslashMode::Literal;
}

// What the sender needs to know of a table.
struct TableTraits
{
    // Whether several lines may go as one statement with the outcome of sending them one by one: the server
    // must undo a refused statement whole (a transactional engine), no auto-increment column or trigger may see
    // the difference, and the SQL mode must be strict (outside it a multi-row statement takes, with a warning,
    // values that a single-row statement refuses).
    bool takesMultiRowInserts = false;
    // Whether rows stay uncommitted until COMMIT (and may be undone with their transaction).
    bool transactional = false;
};

TableTraits readTableTraits(Connection& connection, const QString& table)
{
    TableTraits traits;
    try {
        const QList<QVariantList> rows = connection.rows(buildInsertTraitsQuery(table, backslashMode(connection)));
        if (rows.size() != 1)
            return traits;
        const QVariantList& row = rows.at(0);
        const QString sqlMode = row.value(3).toString();
        traits.transactional = row.value(4).toString() == u"YES";
        traits.takesMultiRowInserts =
            row.value(0).toString().compare(u"InnoDB", Qt::CaseInsensitive) == 0 && row.value(1).toString() == u"0" &&
            row.value(2).toString() == u"0" &&
            (sqlMode.contains(u"STRICT_TRANS_TABLES") || sqlMode.contains(u"STRICT_ALL_TABLES"));
    } catch (const Failure&) {
        // A table whose traits cannot be read gets one statement per line, the way that is always right.
    }
    return traits;
}

// Where a file's sending reports: every refused line with its own error report, in line order.
class ReportingOutcomes : public SendOutcomes
{
public:
    ReportingOutcomes(StepGuard& guard, int lineLabel) : m_guard(guard), m_lineLabel(lineLabel) {}

    void lineStored(const PendingLine&) override {}
    void lineRefused(const PendingLine&, FailureRecord record) override
    {
        m_guard.report(m_lineLabel, std::move(record));
    }
    void sendFailed(FailureRecord record) override { m_guard.report(m_lineLabel, std::move(record)); }

private:
    StepGuard& m_guard;
    int m_lineLabel;
};

// The report of a quoted field that never closed: the line where it opened, and that line's start.
FailureRecord unclosedQuoteRecord(const QString& path, const FileLine& line)
{
    FailureRecord record;
    record.description = unclosedQuoteDescription(line);
    record.filePath = path;
    record.lineNumber = line.unclosedQuoteLine;
    record.lineStart = recordLineText(line, line.unclosedQuoteLine).left(FailureRecord::kLineStartLength);
    return record;
}

class ImportRun
{
public:
    ImportRun(ImportRunContext& context, UserInterface& ui, const SendTuning& tuning)
        : m_context(context), m_ui(ui), m_tuning(tuning),
          m_guard(ui, ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click")))
    {
    }

    void run();

private:
    bool checkPreconditions(const ImportOptions& options);
    void importFile(int fileNumber);
    void readFirstLine(ImportFileReader& reader, TableRequest& request);
    void insertDataLines(ImportFileReader& reader, const PreparedTable& table, int valueCount, int label,
                         Connection& connection);
    SendTuning tuningFor(Connection& connection, const PreparedTable& table, int valueCount);

    ImportRunContext& m_context;
    UserInterface& m_ui;
    SendTuning m_tuning;
    StepGuard m_guard;
    TablePreparation m_preparation;
    QString m_separator;
    bool m_anyNameTaken = false;
};

bool ImportRun::checkPreconditions(const ImportOptions& options)
{
    if (m_context.fileCount() == 0) {
        m_ui.message(QStringLiteral("No files added."));
        return false;
    }
    if (!options.createNewTable && m_context.selectedTable().isNull()) {
        m_ui.message(QStringLiteral("Please select a table."));
        return false;
    }
    if (options.createNewTable && TableListHas(m_context.tableList(), options.tableNamePattern)) {
        m_ui.message(QStringLiteral("Table name already exists."));
        return false;
    }
    return true;
}

void ImportRun::run()
{
    const ImportOptions options = m_context.options();
    if (!checkPreconditions(options))
        return;
    // The separator is resolved once for the run; the other options are read per file.
    m_separator = options.separator();
    const int count = m_context.fileCount();
    for (int n = 1; n <= count; ++n) {
        m_ui.setBusy(true);
        importFile(n);
        m_ui.setBusy(false);
        if (m_ui.stopRequested())
            return;
    }
    // Any file skipped because its name was taken is worth saying, not only the last one.
    m_ui.message(m_anyNameTaken ? QStringLiteral("Table(s) already exist.") : QStringLiteral("Done."));
}

void ImportRun::readFirstLine(ImportFileReader& reader, TableRequest& request)
{
    // One reader serves the whole file: a file that cannot be opened is reported at each read and counts as
    // empty. With quoted fields its first record gives the names and the field count.
    reader.setQuotedFields(request.options.quotedFields, m_separator);
    if (const qsizetype chunkBytes = m_context.fileChunkBytes(); chunkBytes > 0)
        reader.setChunkSize(chunkBytes);
    m_guard.step(kOpenFileForFirstLine, [&] { reader.open(); });
    FileLine firstRecord;
    m_guard.step(kReadFirstLine, [&] { reader.firstRecord(firstRecord); });
    m_guard.step(kOpenWholeFile, [&] { reader.requireOpen(); });
    if (!reader.isOpen())
        m_guard.step(kReadWholeFile, [&] { reader.requireOpen(); });
    request.firstLineFields = fieldTexts(firstRecord, m_separator);
    request.firstLineFieldCount = int(request.firstLineFields.size());
}

void ImportRun::importFile(int fileNumber)
{
    Connection connection;
    // Without a connection every statement of the file would fail one by one: one report is enough.
    if (!m_guard.step(kOpenConnection, [&] {
            connection.open(BuildConnectionString(m_context.connectionSettings()), kImportConnection);
        }))
        return;

    TableRequest request;
    request.fileNumber = fileNumber;
    request.path = m_context.filePath(fileNumber);
    request.separator = m_separator;
    // Fixed for the whole file, so that one file's rows never go to two tables.
    request.options = m_context.options();
    request.appendTable = m_context.selectedTable();
    request.tableList = m_context.tableList();

    ImportFileReader reader(request.path);
    readFirstLine(reader, request);

    const PreparedTable table = m_preparation.prepare(request, connection, m_guard);
    if (table.nameTaken)
        m_anyNameTaken = true;
    if (table.sendDataLines && reader.isOpen() && reader.hasLineFeed())
        insertDataLines(reader, table, request.firstLineFieldCount, insertLabel(request.options), connection);
    if (table.listTableName)
        m_context.addTableAtTop(table.tableName);
    m_guard.step(kCloseConnection, [&] { connection.close(); });
}

SendTuning ImportRun::tuningFor(Connection& connection, const PreparedTable& table, int valueCount)
{
    SendTuning tuning = m_tuning;
    if (tuning.lineByLine)
        return tuning;
    // Each batch is a transaction of its own, committed by the sender. Where the session will not take
    // that, the lines go one by one, as they always could: no report, the data still goes in.
    try {
        connection.execute(QStringLiteral("SET autocommit=0"));
    } catch (const Failure&) {
        tuning.lineByLine = true;
        return tuning;
    }
    const TableTraits traits = readTableTraits(connection, table.tableName);
    tuning.multiRow = tuning.multiRow && valueCount > 0 && traits.takesMultiRowInserts;
    tuning.transactional = traits.transactional;
    return tuning;
}

void ImportRun::insertDataLines(ImportFileReader& reader, const PreparedTable& table, int valueCount, int label,
                                Connection& connection)
{
    const SendTuning tuning = tuningFor(connection, table, valueCount);
    // A text longer than the server accepts would be refused and end the connection. When the limit cannot
    // be learnt, the server's default is assumed; a line longer than that is the server's to refuse.
    qsizetype maxStatementBytes = 1 << 24;
    try {
        maxStatementBytes = connection.maxStatementBytes();
    } catch (const Failure&) {
        // Keeps the default limit; the statements themselves will tell whether the session works.
    }
    const InsertStatementBuilder builder(table.tableName, valueCount, backslashMode(connection), m_separator);
    ReportingOutcomes outcomes(m_guard, label);
    InsertSender sender(connection, outcomes, reader.path(), builder.prefix(), tuning.multiRow, maxStatementBytes,
                        tuning);

    FileLine line;
    for (int index = 0; !sender.connectionLost(); ++index) {
        try {
            if (!reader.nextLine(line))
                break;
        } catch (const Failure& failure) {
            // The lines read so far are sent and reported first, as they come before the failed read.
            sender.finish();
            m_guard.report(kReadWholeFile, failure);
            return;
        }
        if (line.unclosedQuoteLine > 0) {
            // Reported in line order: after the outcome of every line before it.
            sender.flush();
            if (sender.connectionLost())
                break;
            m_guard.report(label, unclosedQuoteRecord(reader.path(), line));
        }
        if (index < table.firstDataLine || !builder.hasTwoFields(line))
            continue;
        m_ui.pumpEvents();
        if (m_ui.stopRequested())
            break; // what was read goes out; the rest of the file stays unsent
        PendingLine pending{line.number, {}, line.text, line.raw};
        builder.appendRow(line, pending.row);
        sender.add(std::move(pending));
    }
    sender.finish();
}

} // namespace

void RunImport(ImportRunContext& context, UserInterface& ui, const SendTuning& tuning)
{
    // A second press while a run is busy does nothing: runs never nest.
    if (ui.isBusy())
        return;
    ImportRun(context, ui, tuning).run();
}

} // namespace quarrymark
