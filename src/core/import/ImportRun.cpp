#include "ImportRun.h"

#include "ImportFileReader.h"
#include "SqlText.h"
#include "TablePreparation.h"
#include "platform/Connection.h"
#include "platform/StepGuard.h"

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

// The import connection waits long: a big statement on a busy server is not a failure.
constexpr ConnectionOptions kImportConnection{5000, 5000, 5000, true};

int insertLabel(const ImportOptions& options)
{
    if (!options.createNewTable)
        return kInsertAppended;
    return options.namesFromFirstLine ? kInsertCreatedFromFirstLine : kInsertCreatedFromPrompts;
}

// Reads a file as the import sees it; a file that cannot be read is reported and counts as empty.
ImportFileText readFile(const QString& path, StepGuard& guard)
{
    ImportFileText text;
    ImportFileReader firstLineReader(path);
    guard.step(kOpenFileForFirstLine, [&] { firstLineReader.open(); });
    guard.step(kReadFirstLine, [&] { text.firstLine = firstLineReader.firstLine(); });

    ImportFileReader wholeReader(path);
    guard.step(kOpenWholeFile, [&] { wholeReader.open(); });
    guard.step(kReadWholeFile, [&] {
        QString line;
        while (wholeReader.nextLine(line))
            text.lines.append(line);
    });
    return text;
}

class ImportRun
{
public:
    ImportRun(ImportRunContext& context, UserInterface& ui)
        : m_context(context), m_ui(ui), m_guard(ui, ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click")))
    {
    }

    void run();

private:
    bool preconditionsHold(const ImportOptions& options);
    void importFile(int fileNumber);
    void insertDataLines(const QStringList& lines, const PreparedTable& table, int valueCount, int label,
                         Connection& connection);

    ImportRunContext& m_context;
    UserInterface& m_ui;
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

    const ImportFileText text = readFile(request.path, m_guard);
    request.firstLine = text.firstLine;
    request.firstLineFieldCount = SplitFields(text.firstLine, m_separator).size();

    const PreparedTable table = m_preparation.prepare(request, connection, m_guard);
    if (table.nameTaken)
        m_anyNameTaken = true;
    if (table.goOn && text.lines.size() >= 2)
        insertDataLines(text.lines.mid(table.firstDataLine), table, request.firstLineFieldCount,
                        insertLabel(request.options), connection);
    if (table.listName)
        m_context.addTableAtTop(table.tableName);
    m_guard.step(kCloseConnection, [&] { connection.close(); });
}

void ImportRun::insertDataLines(const QStringList& lines, const PreparedTable& table, int valueCount, int label,
                                Connection& connection)
{
    const BackslashMode mode = connection.backslashEscapes() ? BackslashMode::Escapes : BackslashMode::Literal;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = SplitFields(line, m_separator);
        if (fields.size() < 2)
            continue;
        m_ui.pumpEvents();
        const QString statement = BuildInsert(table.tableName, fields, valueCount, mode);
        m_guard.step(label, [&] { connection.execute(statement); });
    }
}

} // namespace

void RunImport(ImportRunContext& context, UserInterface& ui)
{
    // A second press while a run is busy does nothing: runs never nest.
    if (ui.isBusy())
        return;
    ImportRun(context, ui).run();
}

} // namespace quarrymark
