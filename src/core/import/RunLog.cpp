#include "RunLog.h"

#include "TextRules.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace quarrymark {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The run's files are written unbuffered, each write whole: a write the system cuts short (a full disk) is
// tried again for the rest, so that the failure comes with the system's own reason. Refused lines are
// gathered up to this many bytes before they are written.
constexpr QIODevice::OpenMode kWriting = QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered;
constexpr qsizetype kRefusedBufferBytes = 1 << 16;

bool writeAll(QFileDevice& file, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

// The system's reason for a failed open or write.
QString reasonOf(const QFileDevice& file)
{
    return file.error() == QFileDevice::NoError ? QStringLiteral("nothing more could be written") : file.errorString();
}

// The longest name the folder's file system takes, in bytes.
qsizetype longestName(const QString& folder)
{
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? qsizetype(longest) : 255;
}

qsizetype nameBytes(const QString& text)
{
    return QFile::encodeName(text).size();
}

// The longest start of the text, in whole characters, of at most `bytes` bytes as a file name.
QString startWithin(const QString& text, qsizetype bytes)
{
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype next = end + (text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1);
        if (nameBytes(text.first(next)) > bytes)
            break;
        end = next;
    }
    return text.first(end);
}

// The longest end of the text, in whole characters, of at most `bytes` bytes as a file name.
QString endWithin(const QString& text, qsizetype bytes)
{
    qsizetype start = text.size();
    while (start > 0) {
        const qsizetype previous = start - (text.at(start - 1).isLowSurrogate() && start > 1 ? 2 : 1);
        if (nameBytes(text.sliced(previous)) > bytes)
            break;
        start = previous;
    }
    return text.sliced(start);
}

// "<number>-<file name><ending>" within `longest` bytes: a longer one keeps the start and the end of the file's
// name and puts "..." for its middle. The number in front keeps the names of a run's files apart, however
// alike the files' own names are.
QString refusedFileName(int number, const QString& fileName, const QString& ending, qsizetype longest)
{
    const QString prefix = QString::number(number) + u'-';
    const qsizetype room = longest - nameBytes(prefix) - nameBytes(ending);
    if (nameBytes(fileName) <= room)
        return prefix + fileName + ending;
    const QString marker = QStringLiteral("...");
    const qsizetype kept = std::max<qsizetype>(room - nameBytes(marker), 0);
    const QString start = startWithin(fileName, kept / 2);
    return prefix + start + marker + endWithin(fileName, kept - nameBytes(start)) + ending;
}

// Makes a folder of its own for a run under the runs folder, named after the run's start; gives why not when
// it cannot be made.
QString makeRunFolder(const QString& runsFolder, const QDateTime& started, QString& made)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(runsFolder).toStdString(), error);
    if (error)
        return QStringLiteral("Could not make the folder %1: %2")
            .arg(runsFolder, QString::fromLocal8Bit(error.message()));
    // Runs started within the same second get folders of their own.
    const QString name = started.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir runs(runsFolder);
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = runs.filePath(n == 1 ? name : QStringLiteral("%1-%2").arg(name).arg(n));
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0) {
            made = candidate;
            return {};
        }
        const int failure = errno;
        if (failure != EEXIST)
            return QStringLiteral("Could not make the folder %1: %2")
                .arg(candidate, QString::fromLocal8Bit(std::generic_category().message(failure)));
    }
    return QStringLiteral("Too many runs in %1 within one second.").arg(runsFolder);
}

QJsonValue lineOrNull(qint64 line)
{
    return line > 0 ? QJsonValue(line) : QJsonValue(QJsonValue::Null);
}

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue lostConnectionJson(const std::optional<LostConnectionLines>& lost)
{
    if (!lost)
        return QJsonValue::Null;
    QJsonObject object{{QStringLiteral("stored_through"), lineOrNull(lost->storedThrough)},
                       {QStringLiteral("not_stored_from"), lineOrNull(lost->notStoredFrom)}};
    object.insert(QStringLiteral("in_doubt_first"), lost->inDoubt ? lineOrNull(lost->inDoubt->first) : QJsonValue());
    object.insert(QStringLiteral("in_doubt_last"), lost->inDoubt ? lineOrNull(lost->inDoubt->last) : QJsonValue());
    return object;
}

// Where the server refused writes nothing is in doubt: the lines are stored or not.
QJsonValue writesRefusedJson(const std::optional<LostConnectionLines>& refused)
{
    if (!refused)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("stored_through"), lineOrNull(refused->storedThrough)},
                       {QStringLiteral("not_stored_from"), lineOrNull(refused->notStoredFrom)}};
}

// The layout a file was read with, and which parts were given or found.
void addLayoutJson(QJsonObject& object, const FileLayoutReport& layout)
{
    const QJsonObject used{{QStringLiteral("separator"), layout.separator},
                           {QStringLiteral("quote"), layout.quote},
                           {QStringLiteral("escape"), layout.escape},
                           {QStringLiteral("line_end"), layout.lineEnd},
                           {QStringLiteral("encoding"), layout.encoding},
                           {QStringLiteral("skip_lines"), layout.skipLines},
                           {QStringLiteral("header_lines"), layout.headerLines},
                           {QStringLiteral("footer_lines"), layout.footerLines},
                           {QStringLiteral("null"), layout.nullText ? QJsonValue(*layout.nullText) : QJsonValue()},
                           {QStringLiteral("repair_names"), layout.repairNames}};
    object.insert(QStringLiteral("layout"), used);
    object.insert(QStringLiteral("layout_given"), QJsonArray::fromStringList(layout.given));
    object.insert(QStringLiteral("layout_found"), QJsonArray::fromStringList(layout.found));
    if (!layout.note.isEmpty())
        object.insert(QStringLiteral("layout_note"), layout.note);
}

// What a later run needs to resume the file: which bytes were read, how, into which table, and where the
// run left it.
void addResumeJson(QJsonObject& object, const FileReport& file)
{
    object.insert(QStringLiteral("file_bytes"), file.fileBytes >= 0 ? QJsonValue(file.fileBytes) : QJsonValue());
    object.insert(QStringLiteral("sha256"), textOrNull(file.sha256));
    object.insert(QStringLiteral("options"), file.options.isEmpty() ? QJsonValue() : QJsonValue(file.options));
    QJsonArray columns;
    for (const ReportedColumn& column : file.tableColumns)
        columns.append(QJsonObject{{QStringLiteral("name"), column.name}, {QStringLiteral("type"), column.type}});
    object.insert(QStringLiteral("table_columns"), file.tableColumns.isEmpty() ? QJsonValue() : QJsonValue(columns));
    object.insert(QStringLiteral("table_made_by_run"), file.tableMadeByRun);
    object.insert(QStringLiteral("last_refused_line"), lineOrNull(file.lastRefusedLine));
    object.insert(QStringLiteral("resumed_from_line"), lineOrNull(file.resumedFromLine));
    object.insert(QStringLiteral("rows_stored_earlier"), file.rowsStoredEarlier);
    if (file.earlierOutcome)
        object.insert(QStringLiteral("earlier_outcome"), outcomeName(*file.earlierOutcome));
    if (file.settledDoubt)
        object.insert(QStringLiteral("in_doubt_settled"),
                      QJsonObject{{QStringLiteral("first"), file.settledDoubt->lines.first},
                                  {QStringLiteral("last"), file.settledDoubt->lines.last},
                                  {QStringLiteral("stored"), file.settledDoubt->stored},
                                  {QStringLiteral("how"), file.settledDoubt->how}});
}

QJsonObject fileJson(const FileReport& file)
{
    // Whether the refused lines are all in their files; nothing to say of a file without refused lines.
    const bool anyRefusedLines = !file.refusedLinesFile.isEmpty() || !file.refusedLinesError.isEmpty();
    const QJsonValue written = anyRefusedLines ? QJsonValue(file.refusedLinesError.isEmpty()) : QJsonValue();
    QJsonObject object{{QStringLiteral("number"), file.number},
                       {QStringLiteral("path"), file.path},
                       {QStringLiteral("table"), textOrNull(file.table)},
                       {QStringLiteral("mode"), file.createMode ? QStringLiteral("create") : QStringLiteral("append")},
                       {QStringLiteral("outcome"), outcomeName(file.outcome)},
                       {QStringLiteral("lines_read"), file.linesRead},
                       {QStringLiteral("rows_stored"), file.rowsStored},
                       {QStringLiteral("lines_refused"), file.linesRefused},
                       {QStringLiteral("lines_skipped"), file.linesSkipped},
                       {QStringLiteral("first_stored_line"), lineOrNull(file.firstStoredLine)},
                       {QStringLiteral("last_stored_line"), lineOrNull(file.lastStoredLine)},
                       {QStringLiteral("seconds"), file.seconds},
                       {QStringLiteral("rows_by_insert"), file.rowsByInsert},
                       {QStringLiteral("rows_by_bulk_load"), file.rowsByBulkLoad},
                       {QStringLiteral("refused_lines_file"), textOrNull(file.refusedLinesFile)},
                       {QStringLiteral("refused_log_file"), textOrNull(file.refusedLogFile)},
                       {QStringLiteral("refused_lines_written"), written},
                       {QStringLiteral("refused_lines_error"), textOrNull(file.refusedLinesError)},
                       {QStringLiteral("lost_connection"), lostConnectionJson(file.lostConnection)},
                       {QStringLiteral("hint"), textOrNull(file.hint)},
                       {QStringLiteral("writes_refused"), writesRefusedJson(file.writesRefused)}};
    if (file.layout)
        addLayoutJson(object, *file.layout);
    // Only a file whose footer was left out says so: a run without one writes the report it always did.
    if (!file.footerLinesLeftOut.isEmpty()) {
        QJsonArray footer;
        for (const FileReport::LeftOutLine& line : file.footerLinesLeftOut)
            footer.append(QJsonObject{{QStringLiteral("line"), line.line}, {QStringLiteral("text"), line.text}});
        object.insert(QStringLiteral("footer_lines_left_out"), footer);
    }
    // Only a file appended under a policy for duplicates says so: a run without one writes the report it
    // always did.
    if (!file.onDuplicate.isEmpty()) {
        object.insert(QStringLiteral("on_duplicate"), file.onDuplicate);
        object.insert(QStringLiteral("left_out_as_duplicates"), file.leftOutAsDuplicates);
        object.insert(QStringLiteral("replaced_duplicates"), file.replacedDuplicates);
        object.insert(QStringLiteral("duplicates_file"), textOrNull(file.duplicatesFile));
        object.insert(QStringLiteral("duplicates_error"), textOrNull(file.duplicatesError));
    }
    // Only a file that went all or nothing says so, and why it was not kept where it was not.
    if (file.allOrNothing) {
        object.insert(QStringLiteral("all_or_nothing"), true);
        object.insert(QStringLiteral("reason"), textOrNull(file.reason));
        object.insert(QStringLiteral("table_dropped"), file.tableDropped);
        object.insert(QStringLiteral("rollback_cause"), textOrNull(rollbackCauseName(file.rollbackCause)));
    }
    addResumeJson(object, file);
    // Only a file whose names were repaired says so: a run that repairs nothing writes the report it always did.
    if (!file.nameRepairs.isEmpty()) {
        QJsonArray repairs;
        for (const NameRepair& repair : file.nameRepairs)
            repairs.append(QJsonObject{{QStringLiteral("column"), repair.column},
                                       {QStringLiteral("from"), repair.from},
                                       {QStringLiteral("to"), repair.to}});
        object.insert(QStringLiteral("name_repairs"), repairs);
    }
    // Only a file appended by column names says how they met.
    if (file.columnsByName) {
        QJsonArray matched;
        for (const ColumnsByName::Pair& pair : file.columnsByName->matched)
            matched.append(QJsonObject{{QStringLiteral("file"), pair.file}, {QStringLiteral("table"), pair.table}});
        object.insert(QStringLiteral("columns_matched_by_name"), matched);
        object.insert(QStringLiteral("extra_columns_left_out"),
                      QJsonArray::fromStringList(file.columnsByName->leftOut));
        QJsonArray missing;
        for (const ColumnsByName::Missing& column : file.columnsByName->missing)
            missing.append(
                QJsonObject{{QStringLiteral("column"), column.column}, {QStringLiteral("takes"), column.takes}});
        object.insert(QStringLiteral("missing_columns"), missing);
    }
    return object;
}

} // namespace

QString saveWholeFile(const QString& path, QByteArrayView bytes, std::optional<QFileDevice::Permissions> permissions)
{
    // Unbuffered, so that a write that fails is seen before the rename: a buffered QSaveFile whose last
    // flush fails (a full disk) would still be renamed, cut short.
    QSaveFile file(path);
    if (file.open(kWriting) && (!permissions || file.setPermissions(*permissions)) && writeAll(file, bytes) &&
        file.commit())
        return {};
    return reasonOf(file);
}

QJsonObject runReportJson(const RunReport& report)
{
    QJsonArray files;
    for (const FileReport& file : report.files)
        files.append(fileJson(file));
    QJsonObject totals{{QStringLiteral("files"), int(report.files.size())},
                       {QStringLiteral("lines_read"), report.total(&FileReport::linesRead)},
                       {QStringLiteral("rows_stored"), report.rowsStored()},
                       {QStringLiteral("lines_refused"), report.linesRefused()},
                       {QStringLiteral("lines_skipped"), report.total(&FileReport::linesSkipped)}};
    // The duplicates' sums come with the files' fields they add up: only in a run where some file was appended
    // under a policy for duplicates.
    if (report.usedDuplicatePolicy()) {
        totals.insert(QStringLiteral("left_out_as_duplicates"), report.leftOutAsDuplicates());
        totals.insert(QStringLiteral("replaced_duplicates"), report.replacedDuplicates());
    }
    return {{QStringLiteral("format"), 1},
            {QStringLiteral("started"), report.started.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("server"), report.server},
            {QStringLiteral("database"), report.database},
            {QStringLiteral("port"), report.port},
            {QStringLiteral("resumed_report"), textOrNull(report.resumedReport)},
            {QStringLiteral("seconds"), report.seconds},
            {QStringLiteral("cancelled"), report.cancelled},
            {QStringLiteral("totals"), totals},
            {QStringLiteral("files"), files}};
}

RunLog::RunLog(QString runsFolder, const QDateTime& started) : m_runsFolder(std::move(runsFolder)), m_started(started)
{
}

RunLog::RunLog(RunLog& run, SharingFolder) : m_runsFolder(run.m_runsFolder), m_started(run.m_started)
{
    QString reason;
    run.ensureFolder(reason);
    m_folder = run.m_folder;
    m_folderError = run.m_folderError;
}

void RunLog::absorb(const RunLog& sharing)
{
    for (const QString& error : sharing.m_errors)
        fail(error);
}

RunLog::~RunLog()
{
    closeRefusedFiles();
    closeDuplicatesFile();
}

QString RunLog::defaultRunsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Veltrane/Quarrymark/runs");
}

void RunLog::fail(const QString& what)
{
    if (!m_errors.contains(what))
        m_errors.append(what);
}

bool RunLog::ensureFolder(QString& reason)
{
    if (!m_folder.isEmpty())
        return true;
    if (m_folderError.isEmpty())
        m_folderError = makeRunFolder(m_runsFolder, m_started, m_folder);
    reason = m_folderError;
    if (!m_folderError.isEmpty())
        fail(m_folderError);
    return m_folderError.isEmpty();
}

bool RunLog::openRefusedFiles(FileReport& file, const RefusedLinesFormat& format)
{
    if (m_refusedFile == &file)
        return true;
    closeRefusedFiles();
    QString reason;
    if (!ensureFolder(reason)) {
        file.refusedLinesError = reason;
        return false;
    }
    const QDir folder(m_folder);
    // A compressed file's refused lines are written as read, uncompressed, and named so.
    const QString fileName = withoutCompressionExtension(QFileInfo(file.path).fileName());
    const qsizetype longest = longestName(m_folder);
    file.refusedLinesFile = refusedFileName(file.number, fileName, QStringLiteral(".refused.txt"), longest);
    file.refusedLogFile = refusedFileName(file.number, fileName, QStringLiteral(".refused.log"), longest);
    m_refusedFile = &file;
    m_refusedLines = std::make_unique<QFile>(folder.filePath(file.refusedLinesFile));
    m_refusedLog = std::make_unique<QFile>(folder.filePath(file.refusedLogFile));
    for (QFile* out : {m_refusedLines.get(), m_refusedLog.get()}) {
        if (!out->open(kWriting, kOwnerOnly)) {
            refusedFilesFailed(out->fileName(), reasonOf(*out));
            return false;
        }
    }
    m_pendingLines = format.start;
    return true;
}

bool RunLog::writePending()
{
    if (!writeAll(*m_refusedLines, m_pendingLines)) {
        refusedFilesFailed(m_refusedLines->fileName(), reasonOf(*m_refusedLines));
        return false;
    }
    if (!writeAll(*m_refusedLog, m_pendingLog)) {
        refusedFilesFailed(m_refusedLog->fileName(), reasonOf(*m_refusedLog));
        return false;
    }
    m_pendingLines.clear();
    m_pendingLog.clear();
    return true;
}

void RunLog::refusedFilesFailed(const QString& failedPath, const QString& reason)
{
    fail(QStringLiteral("Could not write %1: %2").arg(failedPath, reason));
    m_refusedFile->refusedLinesError = reason;
    // What was written is not all of them: a file of refused lines to be mended and imported again must never
    // be short of lines, or end in half of one.
    for (QFile* out : {m_refusedLines.get(), m_refusedLog.get()}) {
        if (!out)
            continue;
        out->close();
        QFile::remove(out->fileName());
    }
    m_refusedLines.reset();
    m_refusedLog.reset();
    m_pendingLines.clear();
    m_pendingLog.clear();
}

void RunLog::closeRefusedFiles()
{
    // The lines gathered last are written now: a full disk may only show here.
    if (m_refusedFile && m_refusedLines && m_refusedLog)
        writePending();
    m_pendingLines.clear();
    m_pendingLog.clear();
    m_refusedLines.reset();
    m_refusedLog.reset();
    m_refusedFile = nullptr;
}

void RunLog::refusedLine(FileReport& file, const RefusedLinesFormat& format, QByteArrayView raw, qint64 lineNumber,
                         const QString& message)
{
    // Once a file's refused lines could not be written, the rest of them are not tried.
    if (!file.refusedLinesError.isEmpty() || !openRefusedFiles(file, format))
        return;
    // One line per refusal: a message that runs over several lines is kept on one.
    QString oneLine = message;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    m_pendingLog += QByteArray::number(lineNumber) + '\t' + oneLine.toUtf8() + '\n';
    if (raw.size() >= kRefusedBufferBytes) {
        // A long line (it may be many megabytes) is written as it stands, after the lines gathered before it,
        // rather than copied among them.
        if (!writeAll(*m_refusedLines, m_pendingLines) || !writeAll(*m_refusedLines, raw) ||
            !writeAll(*m_refusedLines, format.lineEnd)) {
            refusedFilesFailed(m_refusedLines->fileName(), reasonOf(*m_refusedLines));
            return;
        }
        m_pendingLines.clear();
    } else {
        m_pendingLines += raw;
        m_pendingLines += format.lineEnd;
    }
    if (m_pendingLines.size() + m_pendingLog.size() >= kRefusedBufferBytes)
        writePending();
}

void RunLog::duplicateLine(FileReport& file, const RefusedLinesFormat& format, QByteArrayView raw)
{
    if (!file.duplicatesError.isEmpty() || !openDuplicatesFile(file, format))
        return;
    m_pendingDuplicates += raw;
    m_pendingDuplicates += format.lineEnd;
    if (m_pendingDuplicates.size() >= kRefusedBufferBytes)
        writePendingDuplicates();
}

bool RunLog::openDuplicatesFile(FileReport& file, const RefusedLinesFormat& format)
{
    if (m_duplicatesFile == &file)
        return true;
    closeDuplicatesFile();
    QString reason;
    if (!ensureFolder(reason)) {
        file.duplicatesError = reason;
        return false;
    }
    const QString fileName = withoutCompressionExtension(QFileInfo(file.path).fileName());
    file.duplicatesFile =
        refusedFileName(file.number, fileName, QStringLiteral(".duplicates.txt"), longestName(m_folder));
    m_duplicatesFile = &file;
    m_duplicates = std::make_unique<QFile>(QDir(m_folder).filePath(file.duplicatesFile));
    if (!m_duplicates->open(kWriting, kOwnerOnly)) {
        file.duplicatesError = reasonOf(*m_duplicates);
        fail(QStringLiteral("Could not write %1: %2").arg(m_duplicates->fileName(), file.duplicatesError));
        m_duplicates.reset();
        return false;
    }
    m_pendingDuplicates = format.start;
    return true;
}

bool RunLog::writePendingDuplicates()
{
    if (writeAll(*m_duplicates, m_pendingDuplicates)) {
        m_pendingDuplicates.clear();
        return true;
    }
    // As with the refused lines: a file short of lines is not left behind.
    m_duplicatesFile->duplicatesError = reasonOf(*m_duplicates);
    fail(QStringLiteral("Could not write %1: %2").arg(m_duplicates->fileName(), m_duplicatesFile->duplicatesError));
    m_duplicates->close();
    QFile::remove(m_duplicates->fileName());
    m_duplicates.reset();
    m_pendingDuplicates.clear();
    return false;
}

void RunLog::closeDuplicatesFile()
{
    if (m_duplicatesFile && m_duplicates)
        writePendingDuplicates();
    m_pendingDuplicates.clear();
    m_duplicates.reset();
    m_duplicatesFile = nullptr;
}

void RunLog::forgetDuplicates(FileReport& file)
{
    if (m_duplicatesFile == &file) {
        m_pendingDuplicates.clear();
        m_duplicates.reset();
        m_duplicatesFile = nullptr;
    }
    if (file.duplicatesFile.isEmpty())
        return;
    const QString path = QDir(m_folder).filePath(file.duplicatesFile);
    if (QFile::exists(path) && !QFile::remove(path))
        fail(QStringLiteral("Could not remove %1, whose lines were not left out after all").arg(path));
    file.duplicatesFile.clear();
}

void RunLog::finishFile(FileReport& file)
{
    if (m_duplicatesFile == &file)
        closeDuplicatesFile();
    if (m_refusedFile == &file)
        closeRefusedFiles();
}

void RunLog::writeReport(RunReport& report)
{
    closeRefusedFiles();
    closeDuplicatesFile();
    report.reportFile.clear();
    QString reason;
    if (ensureFolder(reason)) {
        report.folder = m_folder;
        const QString path = QDir(m_folder).filePath(QStringLiteral("report.json"));
        // Whoever reads report.json reads all of it.
        const QString failure = saveWholeFile(path, QJsonDocument(runReportJson(report)).toJson(), kOwnerOnly);
        if (failure.isEmpty())
            report.reportFile = path;
        else
            fail(QStringLiteral("Could not write %1: %2").arg(path, failure));
    }
    report.writeError = m_errors.join(u'\n');
}

} // namespace quarrymark
