#include "ImportRun.h"

#include "ImportFileReader.h"
#include "SqlText.h"
#include "TablePreparation.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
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

// Whether several lines may go as one statement with the outcome of sending them one by one: the server
// must undo a refused statement whole (a transactional engine), no auto-increment column or trigger may see
// the difference, and the SQL mode must be strict (outside it a multi-row statement takes, with a warning,
// values that a single-row statement refuses).
bool takesMultiRowInserts(Connection& connection, const QString& table)
{
    try {
        const QList<QVariantList> traits = connection.rows(buildInsertTraitsQuery(table, backslashMode(connection)));
        if (traits.size() != 1)
            return false;
        const QVariantList& row = traits.at(0);
        const QString sqlMode = row.value(3).toString();
        return row.value(0).toString().compare(u"InnoDB", Qt::CaseInsensitive) == 0 && row.value(1).toString() == u"0" &&
               row.value(2).toString() == u"0" &&
               (sqlMode.contains(u"STRICT_TRANS_TABLES") || sqlMode.contains(u"STRICT_ALL_TABLES"));
    } catch (const Failure&) {
        return false;
    }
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
    bool preconditionsHold(const ImportOptions& options);
    void importFile(int fileNumber);
    void insertDataLines(ImportFileReader& reader, const PreparedTable& table, int valueCount, int label,
                         Connection& connection);

    ImportRunContext& m_context;
    UserInterface& m_ui;
    SendTuning m_tuning;
    StepGuard m_guard;
    TablePreparation m_preparation;
    QString m_separator;
    bool m_anyNameTaken = false;
};

bool ImportRun::preconditionsHold(const ImportOptions& options)
{
    if (m_context.fileCount() == 0) {
        m_ui.message(QStringLiteral("No files added."));
        return false;
    }
    m_separator = options.separator();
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
    if (!preconditionsHold(m_context.options()))
        return;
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

    // The first line is read on its own; the lines are then streamed from a second reader. A file that
    // cannot be read is reported and counts as empty.
    ImportFileReader firstLineReader(request.path);
    m_guard.step(kOpenFileForFirstLine, [&] { firstLineReader.open(); });
    m_guard.step(kReadFirstLine, [&] { request.firstLine = firstLineReader.firstLine(); });
    ImportFileReader lineReader(request.path);
    m_guard.step(kOpenWholeFile, [&] {
        lineReader.open(firstLineReader.isOpen() ? std::optional(firstLineReader.facts()) : std::nullopt);
    });
    if (!lineReader.isOpen())
        m_guard.step(kReadWholeFile, [&] { lineReader.requireOpen(); });
    request.firstLineFieldCount = int(SplitFields(request.firstLine, m_separator).size());

    const PreparedTable table = m_preparation.prepare(request, connection, m_guard);
    if (table.nameTaken)
        m_anyNameTaken = true;
    if (table.goOn && lineReader.isOpen() && lineReader.hasLineFeed())
        insertDataLines(lineReader, table, request.firstLineFieldCount, insertLabel(request.options), connection);
    if (table.listName)
        m_context.addTableAtTop(table.tableName);
    m_guard.step(kCloseConnection, [&] { connection.close(); });
}

void ImportRun::insertDataLines(ImportFileReader& reader, const PreparedTable& table, int valueCount, int label,
                                Connection& connection)
{
    const BackslashMode mode = backslashMode(connection);
    bool batched = !m_tuning.lineByLine;
    if (batched) {
        // Each batch is a transaction of its own, committed by the sender.
        try {
            connection.execute(QStringLiteral("SET autocommit=0"));
        } catch (const Failure&) {
            batched = false;
        }
    }
    SendTuning tuning = m_tuning;
    tuning.lineByLine = !batched;
    if (batched) {
        // A text longer than the server accepts would be refused and end the connection; a single line
        // longer than that is the server's to refuse, as it always was.
        try {
            constexpr qsizetype kRoomForCommit = 1024;
            tuning.maxBatchBytes = std::min(tuning.maxBatchBytes, connection.maxStatementBytes() - kRoomForCommit);
        } catch (const Failure&) {
        }
    }
    const bool multiRow = batched && valueCount > 0 && takesMultiRowInserts(connection, table.tableName);
    const InsertStatementBuilder builder(table.tableName, valueCount, mode, m_separator);
    InsertSender sender(connection, m_guard, label, builder.prefix(), multiRow, tuning);

    QByteArray line;
    QByteArray statement;
    for (int index = 0; !sender.connectionLost(); ++index) {
        try {
            if (!reader.nextLineUtf8(line))
                break;
        } catch (const Failure& failure) {
            // The lines read so far are sent and reported first, as they come before the failed read.
            sender.finish();
            m_guard.reportFailure(kReadWholeFile, failure.description());
            return;
        }
        if (index < table.firstDataLine || !builder.hasTwoFields(line))
            continue;
        m_ui.pumpEvents();
        if (m_ui.stopRequested())
            break; // what was read goes out; the rest of the file stays unsent
        builder.build(line, statement);
        sender.add(statement);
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
