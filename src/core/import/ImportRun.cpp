#include "ImportRun.h"

#include "AllOrNothing.h"
#include "BulkLoader.h"
#include "FileOutcomes.h"
#include "FilePreview.h"
#include "ImportFileReader.h"
#include "ImportQueue.h"
#include "LayoutDetection.h"
#include "LayoutFlags.h"
#include "RowTravel.h"
#include "RunLog.h"
#include "RunResume.h"
#include "SqlText.h"
#include "TablePreparation.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/ErrorReport.h"
#include "platform/Failure.h"
#include "platform/QueuedUserInterface.h"
#include "platform/StepGuard.h"
#include "platform/TextDecoding.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <thread>

namespace quarrymark {
namespace {

// Line labels of the run's steps, as the error report shows them.
constexpr int kOpenConnection = 140;
constexpr int kOpenFileForFirstLine = 148;
constexpr int kReadFirstLine = 152;
constexpr int kReadWholeFile = 164;
constexpr int kInsertCreatedFromFirstLine = 262;
constexpr int kInsertCreatedFromPrompts = 350;
constexpr int kInsertAppended = 430;
constexpr int kCloseConnection = 436;

// The import connection waits long: a big statement on a busy server is not a failure. Several statements
// travel in one text (built here, never taken from a file).
constexpr SessionSetup kImportConnection{.connectSeconds = 5000,
                                         .readSeconds = 5000,
                                         .writeSeconds = 5000,
                                         .multiStatements = true,
                                         .nonBlocking = true,
                                         .localInfile = true};

int insertLabel(const ImportOptions& options)
{
    if (!options.createNewTable)
        return kInsertAppended;
    return options.namesFromFirstLine ? kInsertCreatedFromFirstLine : kInsertCreatedFromPrompts;
}

// With files imported side by side, the window's thread looks at the workers' calls (and at a Cancel) at least
// this often.
constexpr int kQueueLookMs = 10;

// The progress panel is told at most this often.
constexpr qint64 kProgressIntervalMs = 250;
// The window is looked after once in this many data lines (and while the server works).
constexpr int kLinesPerLook = 16;

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// A separator as a person types it: a tab as {TAB}.
QString shownSeparator(const QString& separator)
{
    QString shown = separator;
    return shown.replace(u'\t', QStringLiteral("{TAB}"));
}

// The hint of a file that gave no row because no line had two fields, with the separator the preview would
// suggest for it, if any.
QString noTwoFieldsHint(const QString& path, const ImportOptions& options, const QString& separator)
{
    QString hint = QStringLiteral("0 rows: no line had two fields with '%1'").arg(shownSeparator(separator));
    std::optional<SeparatorSuggestion> suggestion;
    try {
        suggestion = suggestSeparator(path, options, separator);
    } catch (const Failure&) {
        // Not a guard: the file was read a moment ago; a hint that cannot look again says what it knows.
    }
    if (suggestion)
        hint += QStringLiteral("; this file looks separated by '%1'").arg(shownSeparator(suggestion->separator));
    return hint;
}

// Why a file could not be opened, from what its reader found.
FileOutcome openRefusal(const ImportFileReader& reader)
{
    if (reader.signature() != FileSignature::Text)
        return FileOutcome::NotText;
    switch (reader.sourceFault()) {
    case SourceFault::Damaged:
        return FileOutcome::FileDamaged;
    case SourceFault::TooMuchMemory:
        return FileOutcome::NeedsTooMuchMemory;
    case SourceFault::SeveralFiles:
        return FileOutcome::SeveralFiles;
    case SourceFault::ChecksumAtEnd:
    case SourceFault::None:
        break;
    }
    return FileOutcome::FileUnreadable;
}

// The report of damage met while a compressed file's lines were read: the lines up to the one reached were
// read; the line the damage cut, and everything after it, were not.
Failure damageFailure(const ImportFileReader& reader)
{
    return Failure(QStringLiteral("The compressed file %1 is damaged after line %2 (%3): the lines after it are "
                                  "not imported.")
                       .arg(reader.path())
                       .arg(reader.linesRead())
                       .arg(reader.source().faultDetail()));
}

// The report of a checksum that failed at a compressed file's end, once every line was read.
Failure checksumFailure(const QString& path)
{
    return Failure(QStringLiteral("The compressed file %1 fails the checksum at its end: the rows stored from it "
                                  "may hold damaged data.")
                       .arg(path));
}

// The report of a quoted field that never closed: the line where it opened, and that line's start.
FailureRecord unclosedQuoteRecord(const QString& path, const FileLine& line)
{
    FailureRecord record;
    record.description = unclosedQuoteDescription(line);
    record.filePath = path;
    record.lineNumber = line.unclosedQuoteLine;
    record.lineStart = recordLineText(line, line.unclosedQuoteLine, FailureRecord::kLineStartLength);
    return record;
}

EncodingChoice encodingChoice(FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Utf8:
        break;
    case FileEncoding::Windows1252:
        return EncodingChoice::Windows1252;
    case FileEncoding::Iso8859_1:
        return EncodingChoice::Iso8859_1;
    case FileEncoding::Utf16LittleEndian:
        return EncodingChoice::Utf16LittleEndian;
    case FileEncoding::Utf16BigEndian:
        return EncodingChoice::Utf16BigEndian;
    }
    return EncodingChoice::Utf8;
}

// The options one file is read with: with detection on, its layout found from its start, the parts the options
// give kept; what was found goes in the report, and a file that cannot be judged says why.
ImportOptions fileOptions(const ImportOptions& options, const QString& path, FileReport& file)
{
    unsigned foundParts = 0;
    QString note;
    ImportOptions used = options;
    if (options.detectLayout) {
        FoundLayout found;
        try {
            found = findFileLayout(path);
        } catch (const Failure&) {
            // Not a guard: the file is opened again at once to be read, and that open reports the failure.
            found.reason = QStringLiteral("The file could not be read.");
        }
        used = withFoundLayout(options, found);
        if (found.judged)
            foundParts = found.found;
        else
            note = QStringLiteral("Its layout could not be judged: %1 The options given were used.").arg(found.reason);
    }
    if (options.detectLayout || options.layout != TextLayout{}) {
        file.layout = layoutReport(used, foundParts, EncodingChoice::Auto);
        file.layout->note = note;
    }
    return used;
}

// The report of a quote in the column names that did not close on their line.
FailureRecord headerQuoteRecord(const QString& path, const FileLine& line)
{
    FailureRecord record = unclosedQuoteRecord(path, line);
    record.description = headerQuoteDescription(path, line);
    return record;
}

// The size and SHA-256 of the file's bytes, once its reader has passed over all of them (the pass that judges
// the encoding reads every byte before anything is sent).
void noteFileDigest(const ImportFileReader& reader, FileReport& file)
{
    if (!file.sha256.isEmpty())
        return;
    const QByteArray digest = reader.source().fileDigest();
    if (digest.isEmpty())
        return;
    file.fileBytes = reader.source().fileSize();
    file.sha256 = QString::fromLatin1(digest);
}

// A resumed file's table that its run made: checked before the resumed run started, appended to now, with
// the file's header lines passed over as when it was made.
PreparedTable tableMadeEarlier(const TableRequest& request, const QString& table)
{
    PreparedTable prepared;
    prepared.sendDataLines = true;
    prepared.tableName = table;
    prepared.firstDataLine = firstDataRecord(request.options);
    return prepared;
}

// The hint of a file whose lines end with CR alone, read with lines ending at LF.
const QString kCarriageReturnsAloneHint = QStringLiteral("lines end with CR alone; --line-end cr reads them");

class ImportRun
{
public:
    ImportRun(ImportRunContext& context, UserInterface& ui, const SendTuning& tuning)
        : m_context(context), m_ui(ui), m_tuning(tuning),
          m_guard(ui, ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click"))),
          m_log(context.runsFolder(), QDateTime::currentDateTime()), m_tally(m_log, m_guard),
          m_preparation(m_ownPreparation)
    {
    }

    void run();

private:
    // The import of one file on a worker thread, beside others: it reads the run's context and talks to the
    // person through the worker's own proxies, keeps its own reader, connection, guard, counts and refused-lines
    // log, and shares the run's table preparation (used by one file at a time: files start once the one before
    // made its table).
    ImportRun(ImportRun& run, ImportRunContext& context, UserInterface& ui, FileOrder& order)
        : m_context(context), m_ui(ui), m_tuning(run.m_tuning), m_guard(ui, run.m_guard.location()),
          m_log(run.m_log, RunLog::SharingFolder{}), m_tally(m_log, m_guard), m_preparation(run.m_preparation),
          m_bulkCarrier(run.m_bulkCarrier)
    {
        // The file list for the progress, element by element: the run's own list is never shared, so that the
        // file reports the workers write into stay where they are.
        for (const FileReport& file : std::as_const(run.m_report.files)) {
            FileReport entry;
            entry.number = file.number;
            entry.path = file.path;
            m_report.files.append(entry);
        }
        m_clock.start();
        m_tablePrepared = [&order](int number, const PreparedTable& table) {
            order.tablePrepared(number, table.listTableName ? table.tableName : QString());
        };
    }

    // Several files at once, each on a worker thread of its own, at most `jobs` in flight.
    void importSideBySide(int jobs);
    // A worker's file has ended: its counts, what it learnt and what its log could not write join the run's.
    void absorb(ImportRun& worker, const FileReport& file);
    void showProgressBeside(bool now);
    bool checkPreconditions(const ImportOptions& options);
    void startReport(int fileCount);
    void importFile(FileReport& file);
    // Opens the file and reads its first line into the request; Imported when the file has text to import.
    FileOutcome readFirstLine(ImportFileReader& reader, TableRequest& request);
    ColumnTypesRead readColumnTypes(ImportFileReader& reader, int valueCount, int firstDataLine,
                                    const NullMarker& nullMarker);
    // onDuplicate: what becomes of a line whose key an appended table already holds.
    void insertDataLines(ImportFileReader& reader, const PreparedTable& table, int valueCount, int label,
                         bool tableMadeHere, DuplicatePolicy onDuplicate, const NullMarker& nullMarker,
                         Connection& connection, FileReport& file, qint64 fromLine);
    static ColumnsByName columnsByName(const ColumnMatch& match, const TableRequest& request);
    // Whether the run is to stop at this point: the person cancelled it, or the program is ending.
    bool stopping() const { return m_tally.stopping(); }
    void showProgress(RunProgress::Phase phase = RunProgress::Phase::Importing, bool now = false);

    ImportRunContext& m_context;
    UserInterface& m_ui;
    SendTuning m_tuning;
    StepGuard m_guard;
    RunLog m_log;
    // The stored and refused lines so far, as every file's outcomes count them.
    RunTally m_tally;
    TablePreparation m_ownPreparation;
    TablePreparation& m_preparation;
    QString m_separator;
    bool m_anyNameTaken = false;

    // What the run has done so far, for the report and the progress panel.
    RunReport m_report;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceProgress;
    qint64 m_queueBytesDone = 0;
    int m_fileNumber = 0;
    const ImportFileReader* m_reader = nullptr;
    bool m_stopped = false;
    // How bulk loads go: once the server has refused LOAD DATA LOCAL, the rest of the run binds rows to a
    // prepared INSERT, or goes by INSERT alone where the server takes neither.
    BulkCarrier m_bulkCarrier = BulkCarrier::LocalData;
    // The file at hand goes in one transaction (its options' allOrNothing), and whether the table made for it
    // was dropped again when it was not kept.
    bool m_allOrNothing = false;
    bool m_tableDropped = false;
    // A worker's: told once the file's table is made (or refused), so that the next file may start.
    std::function<void(int, const PreparedTable&)> m_tablePrepared;
    // Side by side: the latest progress of each file in flight, and the last file started.
    std::map<int, RunProgress> m_inFlight;
    int m_lastStarted = 0;
    RunProgress::Phase m_lastPhase = RunProgress::Phase::Importing;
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

void ImportRun::startReport(int fileCount)
{
    m_clock.start();
    m_report.started = QDateTime::currentDateTime();
    // The report names the server, its port and the database, never the login.
    const ConnectionSettings settings = m_context.connectionSettings();
    m_report.server = settings.server;
    m_report.port = settings.port;
    m_report.database = settings.database;
    m_report.resumedReport = m_context.resumedReport();
    for (int n = 1; n <= fileCount; ++n) {
        FileReport file;
        file.number = n;
        file.path = m_context.filePath(n);
        // Where the run never reaches a file, a resume reads it with the run's options.
        file.options = fileOptionsJson(m_context.options(), m_context.selectedTable());
        // A resumed file keeps what a later resume needs even when this run never reaches it.
        if (const std::optional<ResumedFile> resumed = m_context.resumedFile(n))
            file = startOfResumedFile(*resumed);
        m_report.files.append(file);
    }
}

void ImportRun::run()
{
    const ImportOptions options = m_context.options();
    // A resumed run's files, options and tables are its report's, checked before it starts (RunResume).
    if (m_context.resumedReport().isEmpty() && !checkPreconditions(options))
        return;
    // The options are read per file (with detection on, each file has its own layout).
    const int count = m_context.fileCount();
    startReport(count);
    // Appends never go side by side: which of two equal lines a unique key refuses would depend on timing.
    const int jobs = options.createNewTable ? std::min(std::max(options.parallelImports, 1), count) : 1;
    for (int n = 1; jobs == 1 && n <= count; ++n) {
        if (stopping()) {
            m_stopped = true;
            break;
        }
        m_ui.setBusy(true);
        importFile(m_report.files[n - 1]);
        m_ui.setBusy(false);
    }
    if (jobs > 1)
        importSideBySide(jobs);
    // A cancel counts where it left something unsent: a line not yet handed to the sender, or a file not yet
    // started. One that comes after the last file's last line (while the server settles it) stops nothing.
    m_report.cancelled = m_stopped;
    m_report.seconds = double(m_clock.elapsed()) / 1000;
    m_log.writeReport(m_report);
    // A program that is ending shows nothing more; a cancelled run ends with its report alone.
    if (m_ui.stopRequested())
        return;
    m_ui.showRunReport(m_report);
    if (m_stopped)
        return;
    // Any file skipped because its name was taken is worth saying, not only the last one.
    m_ui.message(m_anyNameTaken ? QStringLiteral("Table(s) already exist.") : QStringLiteral("Done."));
}

void ImportRun::showProgress(RunProgress::Phase phase, bool now)
{
    if (!now && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < kProgressIntervalMs)
        return;
    m_sinceProgress.start();
    RunProgress progress;
    progress.phase = phase;
    progress.fileNumber = m_fileNumber;
    progress.fileCount = int(m_report.files.size());
    progress.filePath = m_fileNumber > 0 ? m_report.files.at(m_fileNumber - 1).path : QString();
    progress.fileBytes = m_reader ? m_reader->size() : 0;
    progress.fileBytesRead = m_reader ? m_reader->bytesRead() : 0;
    for (const FileReport& file : std::as_const(m_report.files))
        progress.queueBytes += fileSize(file.path);
    progress.queueBytesRead = std::min(progress.queueBytes, m_queueBytesDone + progress.fileBytesRead);
    progress.rowsStored = m_tally.rowsStored;
    progress.linesRefused = m_tally.linesRefused;
    progress.leftOutAsDuplicates = m_tally.leftOutAsDuplicates;
    progress.replacedDuplicates = m_tally.replacedDuplicates;
    const double seconds = double(m_clock.elapsed()) / 1000;
    if (seconds > 0)
        progress.rowsPerSecond = double(m_tally.rowsStored) / seconds;
    if (seconds > 0.5 && progress.queueBytesRead > 0)
        progress.secondsLeft =
            double(progress.queueBytes - progress.queueBytesRead) * seconds / double(progress.queueBytesRead);
    m_ui.showProgress(progress);
}

void ImportRun::importSideBySide(int jobs)
{
    // The window's thread starts the workers, runs their calls one at a time, and watches for a Cancel; each
    // worker imports one file with its own reader, connection, guard and refused-lines log.
    struct Worker
    {
        std::unique_ptr<QueuedUserInterface> ui;
        std::unique_ptr<QueuedRunContext> context;
        std::unique_ptr<ImportRun> run;
        std::thread thread;
        bool alone = false;
    };
    const int count = int(m_report.files.size());
    Connection::prepareForThreads();
    WorkerShared shared;
    FileOrder order(count);
    std::map<int, Worker> workers;
    std::exception_ptr failure;
    std::mutex failureMutex;
    int next = 1;
    int listed = 0;
    m_ui.setBusy(true);
    const auto start = [&](int number, bool alone) {
        Worker& worker = workers[number];
        worker.alone = alone;
        worker.ui = std::make_unique<QueuedUserInterface>(
            m_ui, shared, [&order, number] { order.waitForEarlierFiles(number); },
            [this, number](const RunProgress& progress) {
                // Each worker tells its progress at most a few times a second: each is shown.
                if (const auto it = m_inFlight.find(number); it != m_inFlight.end()) {
                    it->second = progress;
                    showProgressBeside(true);
                }
            });
        // The options as they are when the file starts, read here, before the window's events run again.
        worker.context =
            std::make_unique<QueuedRunContext>(m_context, shared.calls, order, number, m_context.options());
        worker.run = std::unique_ptr<ImportRun>(new ImportRun(*this, *worker.context, *worker.ui, order));
        m_lastStarted = number;
        RunProgress first;
        first.fileNumber = number;
        first.filePath = m_report.files.at(number - 1).path;
        m_inFlight[number] = first;
        FileReport& file = m_report.files[number - 1];
        ImportRun& run = *worker.run;
        worker.thread = std::thread([&, number, &run = run, &file = file] {
            try {
                run.importFile(file);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
            Connection::threadEnded();
            order.fileEnded(number);
            shared.calls.wake();
        });
    };
    try {
        for (;;) {
            shared.cancel = m_ui.cancelRequested();
            shared.stop = m_ui.stopRequested();
            const bool stop = shared.cancel || shared.stop;
            // The next file starts once the one before it has made its table, while there is room; a file the options
            // now put in append mode goes alone.
            while (!stop && next <= count && int(workers.size()) < jobs && (next == 1 || order.prepared(next - 1))) {
                if (!workers.empty() && workers.begin()->second.alone)
                    break;
                const bool alone = !m_context.options().createNewTable;
                if (alone && !workers.empty())
                    break;
                start(next++, alone);
                showProgressBeside(true);
            }
            if (stop && next <= count)
                m_stopped = true;
            if (workers.empty() && (stop || next > count))
                break;
            m_ui.pumpEvents();
            shared.calls.runWaiting(kQueueLookMs);
            for (auto it = workers.begin(); it != workers.end();) {
                if (!order.ended(it->first)) {
                    ++it;
                    continue;
                }
                it->second.thread.join();
                m_inFlight.erase(it->first);
                absorb(*it->second.run, m_report.files.at(it->first - 1));
                it = workers.erase(it);
                // The busy state ends with each file, as one at a time; it is set again at once while the run goes
                // on, so that no second run can start in between.
                if (!workers.empty() || (!stop && next <= count)) {
                    m_ui.setBusy(false);
                    m_ui.setBusy(true);
                }
            }
            // The names go to the table list in list order: a file that ended early waits for those before it. A
            // table dropped again (a file all or nothing, not kept) is not listed.
            while (listed < count && order.ended(listed + 1)) {
                ++listed;
                const QString name = order.takeNameToList(listed);
                if (!name.isEmpty() && !m_report.files.at(listed - 1).tableDropped)
                    m_context.addTableAtTop(name);
            }
        }
    } catch (...) {
        // A failure on this thread (the window's) ends the run, but not before every file in flight has
        // stopped: a worker still running would end the program. Their calls are answered until each has ended.
        shared.cancel = true;
        shared.stop = true;
        for (auto& [number, worker] : workers) {
            while (!order.ended(number))
                shared.calls.runWaiting(kQueueLookMs);
            worker.thread.join();
        }
        m_ui.setBusy(false);
        throw;
    }
    // What the workers posted last (their progress) is of no more use.
    shared.calls.runWaiting(0);
    m_inFlight.clear();
    m_ui.setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

void ImportRun::absorb(ImportRun& worker, const FileReport& file)
{
    m_tally.rowsStored += worker.m_tally.rowsStored;
    m_tally.linesRefused += worker.m_tally.linesRefused;
    m_anyNameTaken = m_anyNameTaken || worker.m_anyNameTaken;
    m_stopped = m_stopped || worker.m_stopped;
    if (worker.m_bulkCarrier != BulkCarrier::LocalData)
        m_bulkCarrier = worker.m_bulkCarrier;
    m_queueBytesDone += fileSize(file.path);
    m_log.absorb(worker.m_log);
    showProgressBeside(true);
}

// The progress of files side by side: the first file in flight as the file followed, one row for each, and the
// run's totals.
void ImportRun::showProgressBeside(bool now)
{
    if (m_lastStarted == 0 || (!now && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < kProgressIntervalMs))
        return;
    m_sinceProgress.start();
    RunProgress progress;
    if (!m_inFlight.empty()) {
        progress = m_inFlight.begin()->second;
    } else {
        // Every file started has ended: the last one, read to its end, as a run of one file at a time ends (a run
        // that is stopping stays so).
        progress.phase = m_lastPhase;
        progress.fileNumber = m_lastStarted;
        progress.filePath = m_report.files.at(m_lastStarted - 1).path;
        progress.fileBytes = progress.fileBytesRead = fileSize(progress.filePath);
    }
    m_lastPhase = progress.phase;
    progress.fileCount = int(m_report.files.size());
    progress.queueBytes = 0;
    for (const FileReport& file : std::as_const(m_report.files))
        progress.queueBytes += fileSize(file.path);
    progress.rowsStored = m_tally.rowsStored;
    progress.linesRefused = m_tally.linesRefused;
    qint64 bytesRead = 0;
    for (const auto& [number, file] : m_inFlight) {
        progress.rowsStored += file.rowsStored;
        progress.linesRefused += file.linesRefused;
        bytesRead += file.fileBytesRead;
        progress.filesInFlight.append({number, file.filePath, file.fileBytesRead, file.fileBytes, file.phase});
    }
    progress.queueBytesRead = std::min(progress.queueBytes, m_queueBytesDone + bytesRead);
    const double seconds = double(m_clock.elapsed()) / 1000;
    progress.rowsPerSecond = seconds > 0 ? double(progress.rowsStored) / seconds : 0;
    progress.secondsLeft = -1;
    if (seconds > 0.5 && progress.queueBytesRead > 0)
        progress.secondsLeft =
            double(progress.queueBytes - progress.queueBytesRead) * seconds / double(progress.queueBytesRead);
    m_ui.showProgress(progress);
}

FileOutcome ImportRun::readFirstLine(ImportFileReader& reader, TableRequest& request)
{
    // One reader serves the whole file. A file that cannot be opened or whose first line cannot be read gets
    // that one report; it and a file without text send nothing. With quoted fields its first record gives the
    // names and the field count.
    ImportOptions readingOptions = request.options;
    readingOptions.separatorChoice = SeparatorChoice::Other;
    readingOptions.otherSeparatorText = m_separator;
    reader.setOptions(readingOptions);
    if (const qsizetype chunkBytes = m_context.fileChunkBytes(); chunkBytes > 0)
        reader.setChunkSize(chunkBytes);
    if (!m_guard.step(kOpenFileForFirstLine, [&] { reader.open(); }))
        return openRefusal(reader);
    FileLine firstRecord;
    bool hasText = false;
    if (!m_guard.step(kReadFirstLine, [&] { hasText = reader.firstRecord(firstRecord); }))
        return reader.sourceFault() == SourceFault::Damaged ? FileOutcome::FileDamaged : FileOutcome::FileUnreadable;
    if (!hasText)
        return FileOutcome::EmptyFile;
    // A quote in the names that did not close on their line was taken as data: said once, here.
    if (firstRecord.unclosedQuote == UnclosedQuote::InHeader)
        m_guard.report(kReadFirstLine, headerQuoteRecord(request.path, firstRecord));
    describeFirstLine(firstRecord, request);
    const bool namesFromHeader =
        request.options.createNewTable ? request.options.namesFromFirstLine : request.options.matchColumnsByName;
    if (namesFromHeader && !m_guard.step(kReadFirstLine, [&] { describeHeader(reader, request); }))
        return FileOutcome::FileUnreadable;
    return FileOutcome::Imported;
}

void ImportRun::importFile(FileReport& file)
{
    QElapsedTimer clock;
    clock.start();
    m_fileNumber = file.number;
    m_reader = nullptr;
    m_tableDropped = false;
    const auto finishFile = qScopeGuard([&] {
        m_log.finishFile(file);
        file.seconds = double(clock.elapsed()) / 1000;
        m_queueBytesDone += fileSize(file.path);
        m_reader = nullptr;
    });

    // A resumed file goes on with its run's options and table, from its first line not stored; one its run
    // settled is not touched.
    const std::optional<ResumedFile> resumed = m_context.resumedFile(file.number);
    if (resumed && resumed->settled)
        return;
    TableRequest request;
    request.fileNumber = file.number;
    // The entry's text as it is now: the list may have changed since the run began.
    request.path = m_context.filePath(file.number);
    file.path = request.path;
    // Fixed for the whole file, so that one file's rows never go to two tables; with detection on, the file's
    // own layout.
    request.options = fileOptions(resumed ? resumed->options : m_context.options(), request.path, file);
    m_separator = request.options.separator();
    m_allOrNothing = request.options.allOrNothing;
    request.separator = m_separator;
    request.appendTable = resumed ? resumed->appendTable : m_context.selectedTable();
    // As the file was read: a resume reads it with the layout found here rather than looking again.
    ImportOptions used = request.options;
    used.detectLayout = false;
    file.options = fileOptionsJson(used, request.appendTable);
    request.tableList = m_context.tableList();
    file.createMode = request.options.createNewTable;
    file.table = file.createMode ? MakeTableName(request.options.tableNamePattern, file.number, request.path)
                                 : request.appendTable;
    const QString madeTable = resumed ? resumed->madeTable : QString();
    if (!madeTable.isEmpty())
        file.table = madeTable;
    showProgress(RunProgress::Phase::Importing, true);
    // The table an earlier run made for the file is listed: its name is not taken, it is the file's.
    if (const std::optional<PreparedTable> skipped =
            madeTable.isEmpty() ? TablePreparation::skipBeforeConnecting(request) : std::nullopt) {
        file.outcome = skipped->outcome;
        m_anyNameTaken = m_anyNameTaken || skipped->nameTaken;
        return;
    }

    // The file is read before anything goes to the server: one that cannot be read, or has no text, sends
    // nothing (no table is made, and no name is listed).
    ImportFileReader reader(request.path);
    m_reader = &reader;
    const FileOutcome read = readFirstLine(reader, request);
    // The encoding the reader judged, where the options leave it to the reader.
    if (file.layout && request.options.layout.encoding == EncodingChoice::Auto && read != FileOutcome::FileUnreadable &&
        read != FileOutcome::NotText)
        file.layout->encoding = encodingName(encodingChoice(reader.facts().encoding));
    if (read != FileOutcome::Imported) {
        file.outcome = read;
        return;
    }
    noteFileDigest(reader, file);

    Connection connection;
    // Without a connection every statement of the file would fail one by one: one report is enough.
    if (!m_guard.step(kOpenConnection, [&] {
            connection.open(BuildConnectionString(m_context.connectionSettings()), kImportConnection);
        })) {
        file.outcome = FileOutcome::CouldNotConnect;
        return;
    }
    // While the server works, the window goes on: it paints, and a Cancel is seen.
    connection.setWaitHook([this] { m_ui.pumpEvents(); });

    const NullMarker nullMarker(request.options.layout.nullText);
    if (request.options.createNewTable && request.options.detectTypes)
        request.readColumnTypes = [&] {
            return readColumnTypes(reader, request.firstLineFieldCount, firstDataRecord(request.options), nullMarker);
        };

    const PreparedTable table = madeTable.isEmpty() ? m_preparation.prepare(request, connection, m_guard)
                                                    : tableMadeEarlier(request, madeTable);
    // Beside other files, the next file starts now: tables are made in list order.
    if (m_tablePrepared)
        m_tablePrepared(file.number, table);
    if (table.sendDataLines) {
        file.tableMadeByRun = request.options.createNewTable;
        // Columns matched by name were read already: the report takes them rather than asking again.
        file.tableColumns = table.tableColumns.isEmpty() ? tableColumnsForReport(connection, table.tableName)
                                                         : reportedColumns(table.tableColumns);
    }
    file.table = table.tableName;
    file.outcome = table.outcome;
    file.nameRepairs = request.nameRepairs;
    if (table.columns)
        file.columnsByName = columnsByName(*table.columns, request);
    if (table.nameTaken)
        m_anyNameTaken = true;
    // A file of one line is all header, unless a new table's file has none.
    if (table.sendDataLines && (reader.hasLineFeed() || (request.options.createNewTable && table.firstDataLine == 0)))
        insertDataLines(reader, table, request.firstLineFieldCount, insertLabel(request.options),
                        request.options.createNewTable && madeTable.isEmpty(), request.options.onDuplicate, nullMarker,
                        connection, file, resumed ? resumed->fromLine : 1);
    // A compressed file whose first pass stopped short of its last bytes is known once they are read.
    noteFileDigest(reader, file);
    // Every line left out for want of a second field: "Imported" with no row needs a word of why.
    if (file.outcome == FileOutcome::Imported && file.rowsStored == 0 && file.linesRefused == 0 &&
        file.leftOutAsDuplicates == 0 && file.linesSkipped > 0 && request.firstLineFieldCount < 2)
        file.hint = noTwoFieldsHint(request.path, request.options, m_separator);
    // Read at line feeds, a file of CR-ended lines is one line: it sends nothing, and says why.
    if (file.outcome == FileOutcome::Imported && file.rowsStored == 0 && file.leftOutAsDuplicates == 0 &&
        reader.facts().carriageReturnsAlone && reader.facts().lineEnd == LineEndChoice::Lf)
        file.hint = kCarriageReturnsAloneHint;
    // A table made for a file that was rolled back is gone again.
    if (table.listTableName && !m_tableDropped)
        m_context.addTableAtTop(table.tableName);
    m_guard.step(kCloseConnection, [&] { connection.close(); });
}

// The pass before a new table is made: every data line as insertDataLines will take it, its values seen as
// they will be sent (the detector cuts a record exactly as the INSERT does). The reader is then rewound for
// the import. A cancel here leaves the file with nothing made.
ColumnTypesRead ImportRun::readColumnTypes(ImportFileReader& reader, int valueCount, int firstDataLine,
                                           const NullMarker& nullMarker)
{
    ColumnTypesRead result;
    ColumnTypeDetector detector(valueCount, m_separator, nullMarker);
    showProgress(RunProgress::Phase::ReadingTypes, true);
    FileLine line;
    try {
        // A new table's header lines name its columns; its data start after them.
        for (int index = 0; reader.nextLine(line); ++index) {
            if (index < firstDataLine)
                continue;
            m_ui.pumpEvents();
            if (stopping()) {
                showProgress(RunProgress::Phase::Stopping, true);
                m_stopped = true;
                result.outcome = FileOutcome::Cancelled;
                break;
            }
            showProgress(RunProgress::Phase::ReadingTypes);
            detector.addRecord(line);
        }
    } catch (const Failure& failure) {
        // Not a guard: damage in a compressed file ends its lines; the types are those of the lines before it,
        // and the import reports the damage where it stops.
        if (reader.sourceFault() != SourceFault::Damaged) {
            m_guard.report(kReadWholeFile, failure);
            result.outcome = FileOutcome::FileUnreadable;
        }
    }
    result.types = detector.columnTypes();
    if (result.outcome != FileOutcome::Imported)
        return result;
    reader.rewind();
    showProgress(RunProgress::Phase::Importing, true);
    return result;
}

void ImportRun::insertDataLines(ImportFileReader& reader, const PreparedTable& table, int valueCount, int label,
                                bool tableMadeHere, DuplicatePolicy onDuplicate, const NullMarker& nullMarker,
                                Connection& connection, FileReport& file, qint64 fromLine)
{
    // A table made in this run has no key a line could repeat.
    if (tableMadeHere)
        onDuplicate = DuplicatePolicy::Report;
    // All or nothing: the file's rows travel as always, inside one transaction that its end commits whole or
    // rolls back (AllOrNothing.h).
    std::unique_ptr<AllOrNothingFile> whole;
    if (m_allOrNothing) {
        whole = std::make_unique<AllOrNothingFile>(
            m_tally, file, reader.refusedLinesFormat(),
            AllOrNothingFile::Setup{label, tableMadeHere, table.tableName, tableMadeHere && m_tuning.wholeFileChecksOff,
                                    [this] {
                                        auto own = std::make_unique<Connection>();
                                        own->open(BuildConnectionString(m_context.connectionSettings()));
                                        return own;
                                    }});
        if (!whole->begin(connection)) {
            m_tableDropped = whole->dropUnsent(connection);
            return;
        }
    }
    RowDestination destination{
        table.tableName, valueCount, m_separator, tableMadeHere, onDuplicate != DuplicatePolicy::Report, {}, {}};
    NamedColumns named;
    if (table.columns) {
        // The statements name the matched columns; the fields left out are dropped as each row's values are
        // taken, whichever way the row travels.
        named = {table.columns->columns, table.columns->positions};
        destination.valueCount = int(named.names.size());
        destination.columnNames = named.names;
        for (const QString& name : std::as_const(named.names)) {
            const auto column = std::find_if(table.tableColumns.cbegin(), table.tableColumns.cend(),
                                             [&](const TableColumn& c) { return c.name == name; });
            destination.columnLimits.append(column == table.tableColumns.cend() ? -1 : column->octetLimit);
        }
    }
    InsertStatementBuilder builder(table.tableName, valueCount, backslashMode(connection), m_separator, nullMarker,
                                   named);
    if (onDuplicate != DuplicatePolicy::Report) {
        // Every statement says what a duplicate does, for the columns it fills (the table's writable columns when
        // the statement names none); without them no line could say it.
        QByteArray end;
        if (!m_guard.step(label, [&] {
                end = askDuplicateStatementEnd(connection, table.tableName, onDuplicate, named.names);
            })) {
            if (whole)
                m_tableDropped = whole->finish(
                    connection, {RollbackCause::NothingSent, QStringLiteral("rolled back: nothing was sent")});
            return;
        }
        builder.setStatementEnd(std::move(end));
        file.onDuplicate = duplicatePolicyName(onDuplicate);
    }
    const RowTravel travel = chooseRowTravel(connection, destination, m_tuning, m_bulkCarrier);
    if (whole && !whole->fits(travel, {reader.facts().linesAtMost, reader.facts().textBytes}, connection)) {
        m_tableDropped = whole->dropUnsent(connection);
        return;
    }
    std::optional<FileOutcomes> eachBatch;
    if (!whole)
        eachBatch.emplace(m_tally, label, file, reader.refusedLinesFormat());
    SendOutcomes& outcomes = whole ? static_cast<SendOutcomes&>(*whole) : *eachBatch;
    InsertSender sender(connection, outcomes, reader.path(), builder.prefix(), travel.maxAllowedPacket, travel.tuning,
                        onDuplicate, whole ? whole->transaction() : nullptr);
    std::optional<BulkLoader> loader;
    if (travel.bulkLoad)
        loader.emplace(connection, outcomes, sender, builder, *travel.bulkLoad);
    // A file read only in part (its damage, a read that failed) is not whole either.
    AllOrNothingFile::NotKept readStopped;
    const auto endWholeFile = qScopeGuard([&] {
        if (!whole)
            return;
        if (file.outcome == FileOutcome::Cancelled)
            readStopped = {RollbackCause::Cancelled, QStringLiteral("rolled back: cancelled")};
        else if (file.outcome == FileOutcome::FileDamaged)
            readStopped = {RollbackCause::FileDamaged, QStringLiteral("rolled back: the compressed file is damaged")};
        m_tableDropped = whole->finish(connection, readStopped);
    });
    // The first line looks after the window at once.
    int linesSinceLook = kLinesPerLook - 1;

    // A stop asked for while a line waited to be sent again ends the file as a cancel does.
    const auto noteCancelled = [&] {
        if (!sender.cancelled())
            return;
        file.outcome = FileOutcome::Cancelled;
        m_stopped = true;
    };
    FileLine line;
    for (int index = 0; !sender.ended(); ++index) {
        try {
            if (!reader.nextLine(line))
                break;
        } catch (const Failure& failure) {
            // The lines read so far are sent and reported first, as they come before the failed read.
            if (loader)
                loader->flush();
            sender.finish();
            noteCancelled();
            if (reader.sourceFault() == SourceFault::Damaged) {
                m_guard.report(label, damageFailure(reader));
                if (file.outcome == FileOutcome::Imported)
                    file.outcome = FileOutcome::FileDamaged;
            } else {
                m_guard.report(kReadWholeFile, failure);
                readStopped = {RollbackCause::FileUnreadable,
                               QStringLiteral("rolled back: the file could not be read to its end")};
            }
            return;
        }
        // The empty piece after a file's last line feed is no line.
        if (!line.raw.isEmpty())
            file.linesRead = line.number;
        // A resumed file: the lines an earlier run settled (stored, refused or passed over) are read, never sent
        // or reported again.
        if (line.number < fromLine)
            continue;
        if (line.unclosedQuoteLine > 0 && line.unclosedQuote != UnclosedQuote::InHeader) {
            // Reported in line order: after the outcome of every line before it; and nothing else may use the
            // connection while a chunk is on its way.
            if (loader)
                loader->flush();
            sender.flush();
            if (sender.ended())
                break;
            m_guard.report(label, unclosedQuoteRecord(reader.path(), line));
        }
        if (index < table.firstDataLine)
            continue;
        if (!builder.hasTwoFields(line)) {
            if (!line.text.isEmpty())
                ++file.linesSkipped;
            continue;
        }
        // The window and the progress panel are looked after every few lines: reading the clock for each of
        // millions of lines would cost a good share of the time their rows take to build.
        if (++linesSinceLook >= kLinesPerLook) {
            linesSinceLook = 0;
            m_ui.pumpEvents();
            showProgress();
        }
        if (whole && whole->broken()) {
            // The file will be rolled back: nothing more of it is worth sending.
            if (loader)
                loader->abandon();
            sender.abandon();
            return;
        }
        if (stopping()) {
            // The batch in flight is settled; nothing more is sent.
            showProgress(RunProgress::Phase::Stopping, true);
            if (loader)
                loader->abandon();
            sender.abandon();
            if (file.outcome != FileOutcome::ConnectionLost && file.outcome != FileOutcome::ServerRefusedWrites)
                file.outcome = FileOutcome::Cancelled;
            m_stopped = true;
            return;
        }
        // Lines keep their order whichever way they go: one way's lines are settled before the other's go.
        if (loader && loader->add(line))
            continue;
        if (loader && loader->hasLines())
            loader->flush();
        // The line is read afresh next time, so its values may become its statement.
        sender.add(PendingLine{line.number, builder.takeStatement(line), line.text, line.raw});
    }
    file.footerLinesLeftOut = reader.footerLinesLeftOut();
    if (loader) {
        loader->flush();
        m_bulkCarrier = loader->carrier();
    }
    sender.finish();
    noteCancelled();
    // A gzip checksum is known only once the whole member is read: the rows are stored by then.
    if (file.outcome == FileOutcome::Imported && reader.sourceFault() == SourceFault::ChecksumAtEnd) {
        m_guard.report(label, checksumFailure(reader.path()));
        file.outcome = FileOutcome::FileDamaged;
    }
    showProgress(RunProgress::Phase::Importing, true);
}

ColumnsByName ImportRun::columnsByName(const ColumnMatch& match, const TableRequest& request)
{
    ColumnsByName result;
    for (qsizetype k = 0; k < match.positions.size(); ++k) {
        const int position = match.positions.at(k);
        const qsizetype named = request.firstLineColumnPositions.indexOf(position);
        result.matched.append({named < 0 ? QString() : request.firstLineColumns.at(named), match.columns.at(k)});
    }
    result.leftOut = match.leftOut;
    for (const MissingColumn& column : match.missing)
        result.missing.append({column.name, missingFillText(column.fill)});
    return result;
}

} // namespace

QString ImportRunContext::runsFolder() const
{
    return RunLog::defaultRunsFolder();
}

void RunImport(ImportRunContext& context, UserInterface& ui, const SendTuning& tuning)
{
    // A second press while a run is busy does nothing: runs never nest.
    if (ui.isBusy())
        return;
    ImportRun(context, ui, tuning).run();
}

} // namespace quarrymark
