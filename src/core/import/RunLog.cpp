#include "RunLog.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace quarrymark {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder = kOwnerOnly | QFileDevice::ExeOwner;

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

QJsonObject fileJson(const FileReport& file)
{
    return {{QStringLiteral("number"), file.number},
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
            {QStringLiteral("lost_connection"), lostConnectionJson(file.lostConnection)},
            {QStringLiteral("writes_refused"), writesRefusedJson(file.writesRefused)}};
}

} // namespace

QJsonObject runReportJson(const RunReport& report)
{
    QJsonArray files;
    qint64 linesRead = 0;
    qint64 linesSkipped = 0;
    for (const FileReport& file : report.files) {
        files.append(fileJson(file));
        linesRead += file.linesRead;
        linesSkipped += file.linesSkipped;
    }
    const QJsonObject totals{{QStringLiteral("files"), int(report.files.size())},
                             {QStringLiteral("lines_read"), linesRead},
                             {QStringLiteral("rows_stored"), report.rowsStored()},
                             {QStringLiteral("lines_refused"), report.linesRefused()},
                             {QStringLiteral("lines_skipped"), linesSkipped}};
    return {{QStringLiteral("format"), 1},
            {QStringLiteral("started"), report.started.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("server"), report.server},
            {QStringLiteral("database"), report.database},
            {QStringLiteral("seconds"), report.seconds},
            {QStringLiteral("cancelled"), report.cancelled},
            {QStringLiteral("totals"), totals},
            {QStringLiteral("files"), files}};
}

RunLog::RunLog(QString runsFolder, const QDateTime& started) : m_runsFolder(std::move(runsFolder)), m_started(started)
{
}

RunLog::~RunLog() = default;

QString RunLog::defaultRunsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Veltrane/Quarrymark/runs");
}

void RunLog::fail(const QString& what)
{
    if (m_error.isEmpty())
        m_error = what;
}

bool RunLog::ensureFolder()
{
    if (!m_folder.isEmpty())
        return true;
    if (!m_error.isEmpty())
        return false;
    QDir runs(m_runsFolder);
    if (!runs.exists() && !QDir().mkpath(m_runsFolder)) {
        fail(QStringLiteral("Could not make the folder %1.").arg(m_runsFolder));
        return false;
    }
    // Runs started within the same second get folders of their own.
    const QString name = m_started.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1-%2").arg(name).arg(n);
        if (runs.exists(candidate))
            continue;
        if (!runs.mkdir(candidate, kOwnerOnlyFolder)) {
            fail(QStringLiteral("Could not make the folder %1.").arg(runs.filePath(candidate)));
            return false;
        }
        m_folder = runs.filePath(candidate);
        return true;
    }
    fail(QStringLiteral("Too many runs in %1 within one second.").arg(m_runsFolder));
    return false;
}

bool RunLog::openRefusedFiles(FileReport& file, const RefusedLinesFormat& format)
{
    if (m_refusedFileNumber == file.number && m_refusedLines && m_refusedLog)
        return true;
    m_refusedLines.reset();
    m_refusedLog.reset();
    if (!ensureFolder())
        return false;
    m_refusedFileNumber = file.number;
    const QString base = QStringLiteral("%1-%2").arg(file.number).arg(QFileInfo(file.path).fileName());
    file.refusedLinesFile = base + QStringLiteral(".refused.txt");
    file.refusedLogFile = base + QStringLiteral(".refused.log");
    auto lines = std::make_unique<QFile>(QDir(m_folder).filePath(file.refusedLinesFile));
    auto log = std::make_unique<QFile>(QDir(m_folder).filePath(file.refusedLogFile));
    if (!lines->open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly) ||
        !log->open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) {
        fail(QStringLiteral("Could not write the refused lines of %1: %2").arg(file.path, lines->errorString()));
        return false;
    }
    if (lines->size() == 0)
        lines->write(format.start);
    m_refusedLines = std::move(lines);
    m_refusedLog = std::move(log);
    return true;
}

void RunLog::refusedLine(FileReport& file, const RefusedLinesFormat& format, QByteArrayView raw, qint64 lineNumber,
                         const QString& message)
{
    if (!openRefusedFiles(file, format))
        return;
    QByteArray entry = raw.toByteArray();
    entry += format.lineEnd;
    // One line per refusal: a message that runs over several lines is kept on one.
    QString oneLine = message;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    if (m_refusedLines->write(entry) != entry.size() ||
        m_refusedLog->write(QByteArray::number(lineNumber) + '\t' + oneLine.toUtf8() + '\n') < 0)
        fail(QStringLiteral("Could not write the refused lines of %1: %2")
                 .arg(file.path, m_refusedLines->errorString()));
}

void RunLog::writeReport(RunReport& report)
{
    m_refusedLines.reset();
    m_refusedLog.reset();
    if (ensureFolder()) {
        QFile file(QDir(m_folder).filePath(QStringLiteral("report.json")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly))
            fail(QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
        report.folder = m_folder;
        report.writeError = m_error;
        if (file.isOpen() && file.write(QJsonDocument(runReportJson(report)).toJson()) < 0)
            fail(QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
    }
    report.writeError = m_error;
}

} // namespace quarrymark
