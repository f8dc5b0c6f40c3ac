#include "RunResume.h"

#include "FileDigest.h"
#include "LayoutSettings.h"
#include "OnDuplicate.h"
#include "RowTravel.h"
#include "RunLog.h"
#include "SqlText.h"
#include "TableColumns.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"
#include "platform/StepGuard.h"
#include "platform/UserInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quarrymark {
namespace {

// The resume's own steps, as its error reports show them.
constexpr int kOpenConnection = 100;
constexpr int kCheckTable = 110;
constexpr int kCountRows = 120;

// The session of the checks: short waits, one statement at a time.
constexpr SessionSetup kCheckConnection{.connectSeconds = 30, .readSeconds = 600, .writeSeconds = 600};

const char* separatorChoiceName(SeparatorChoice choice)
{
    switch (choice) {
    case SeparatorChoice::Comma:
        return "comma";
    case SeparatorChoice::Other:
        return "other";
    case SeparatorChoice::CommaSpace:
        break;
    }
    return "comma_space";
}

SeparatorChoice separatorChoiceOf(const QString& name)
{
    if (name == u"comma")
        return SeparatorChoice::Comma;
    if (name == u"other")
        return SeparatorChoice::Other;
    return SeparatorChoice::CommaSpace;
}

// One option of a file's `options` entry: its name there, how it is written and how it is read back. An option
// added to the import is a row here (a reader that does not know it passes over it).
struct OptionField
{
    const char* name;
    QJsonValue (*write)(const ImportOptions&);
    void (*read)(const QJsonValue&, ImportOptions&);
};

const OptionField kOptionFields[] = {
    {"separator_choice", [](const ImportOptions& o) -> QJsonValue { return separatorChoiceName(o.separatorChoice); },
     [](const QJsonValue& v, ImportOptions& o) { o.separatorChoice = separatorChoiceOf(v.toString()); }},
    {"separator_text", [](const ImportOptions& o) -> QJsonValue { return o.otherSeparatorText; },
     [](const QJsonValue& v, ImportOptions& o) { o.otherSeparatorText = v.toString(); }},
    {"separator", [](const ImportOptions& o) -> QJsonValue { return o.separator(); },
     [](const QJsonValue&, ImportOptions&) {}}, // for people: the two above give it back
    {"create_new_table", [](const ImportOptions& o) -> QJsonValue { return o.createNewTable; },
     [](const QJsonValue& v, ImportOptions& o) { o.createNewTable = v.toBool(o.createNewTable); }},
    {"table_name_pattern", [](const ImportOptions& o) -> QJsonValue { return o.tableNamePattern; },
     [](const QJsonValue& v, ImportOptions& o) { o.tableNamePattern = v.toString(o.tableNamePattern); }},
    {"names_from_first_line", [](const ImportOptions& o) -> QJsonValue { return o.namesFromFirstLine; },
     [](const QJsonValue& v, ImportOptions& o) { o.namesFromFirstLine = v.toBool(o.namesFromFirstLine); }},
    {"skip_first_line", [](const ImportOptions& o) -> QJsonValue { return o.skipFirstLine; },
     [](const QJsonValue& v, ImportOptions& o) { o.skipFirstLine = v.toInt(o.skipFirstLine); }},
    {"quoted", [](const ImportOptions& o) -> QJsonValue { return o.quotedFields; },
     [](const QJsonValue& v, ImportOptions& o) { o.quotedFields = v.toBool(o.quotedFields); }},
    {"detect_types", [](const ImportOptions& o) -> QJsonValue { return o.detectTypes; },
     [](const QJsonValue& v, ImportOptions& o) { o.detectTypes = v.toBool(o.detectTypes); }},
    {"repair_names", [](const ImportOptions& o) -> QJsonValue { return o.layout.repairNames; },
     [](const QJsonValue& v, ImportOptions& o) { o.layout.repairNames = v.toBool(o.layout.repairNames); }},
    // A file the run never reached finds its layout when resumed, keeping the parts given.
    {"detect_layout", [](const ImportOptions& o) -> QJsonValue { return o.detectLayout; },
     [](const QJsonValue& v, ImportOptions& o) { o.detectLayout = v.toBool(o.detectLayout); }},
    {"given_parts", [](const ImportOptions& o) -> QJsonValue { return qint64(o.givenParts); },
     [](const QJsonValue& v, ImportOptions& o) { o.givenParts = unsigned(v.toInteger(o.givenParts)); }},
    {"match_names", [](const ImportOptions& o) -> QJsonValue { return o.matchColumnsByName; },
     [](const QJsonValue& v, ImportOptions& o) { o.matchColumnsByName = v.toBool(o.matchColumnsByName); }},
    {"ignore_extra_columns", [](const ImportOptions& o) -> QJsonValue { return o.ignoreExtraColumns; },
     [](const QJsonValue& v, ImportOptions& o) { o.ignoreExtraColumns = v.toBool(o.ignoreExtraColumns); }},
    {"on_duplicate", [](const ImportOptions& o) -> QJsonValue { return duplicatePolicyName(o.onDuplicate); },
     [](const QJsonValue& v, ImportOptions& o) {
         o.onDuplicate = readDuplicatePolicy(v.toString()).value_or(o.onDuplicate);
     }},
    {"all_or_nothing", [](const ImportOptions& o) -> QJsonValue { return o.allOrNothing; },
     [](const QJsonValue& v, ImportOptions& o) { o.allOrNothing = v.toBool(o.allOrNothing); }},
};

QString hashOfFile(QFile& file)
{
    FileDigest digest;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0)
            return {};
        if (got == 0)
            return QString::fromLatin1(digest.hex());
        digest.add(QByteArrayView(piece.constData(), got));
    }
}

std::optional<LostConnectionLines> unfinishedLines(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    LostConnectionLines lines;
    lines.storedThrough = object.value(QStringLiteral("stored_through")).toInteger();
    lines.notStoredFrom = object.value(QStringLiteral("not_stored_from")).toInteger();
    const qint64 first = object.value(QStringLiteral("in_doubt_first")).toInteger();
    const qint64 last = object.value(QStringLiteral("in_doubt_last")).toInteger();
    if (first > 0 && last >= first)
        lines.inDoubt = LineRange{first, last};
    return lines;
}

FileReport fileFromJson(const QJsonObject& object, bool& unknownOutcome)
{
    FileReport file;
    file.number = object.value(QStringLiteral("number")).toInt();
    file.path = object.value(QStringLiteral("path")).toString();
    file.table = object.value(QStringLiteral("table")).toString();
    file.createMode = object.value(QStringLiteral("mode")).toString() != u"append";
    const std::optional<FileOutcome> outcome = outcomeOfName(object.value(QStringLiteral("outcome")).toString());
    unknownOutcome = !outcome;
    file.outcome = outcome.value_or(FileOutcome::NotStarted);
    file.linesRead = object.value(QStringLiteral("lines_read")).toInteger();
    file.rowsStored = object.value(QStringLiteral("rows_stored")).toInteger();
    file.linesRefused = object.value(QStringLiteral("lines_refused")).toInteger();
    file.firstStoredLine = object.value(QStringLiteral("first_stored_line")).toInteger();
    file.lastStoredLine = object.value(QStringLiteral("last_stored_line")).toInteger();
    file.lostConnection = unfinishedLines(object.value(QStringLiteral("lost_connection")));
    file.writesRefused = unfinishedLines(object.value(QStringLiteral("writes_refused")));
    file.fileBytes = object.value(QStringLiteral("file_bytes")).toInteger(-1);
    file.sha256 = object.value(QStringLiteral("sha256")).toString();
    file.options = object.value(QStringLiteral("options")).toObject();
    for (const QJsonValue& column : object.value(QStringLiteral("table_columns")).toArray())
        file.tableColumns.append({column.toObject().value(QStringLiteral("name")).toString(),
                                  column.toObject().value(QStringLiteral("type")).toString()});
    file.tableMadeByRun = object.value(QStringLiteral("table_made_by_run")).toBool();
    file.lastRefusedLine = object.value(QStringLiteral("last_refused_line")).toInteger();
    file.resumedFromLine = object.value(QStringLiteral("resumed_from_line")).toInteger();
    file.rowsStoredEarlier = object.value(QStringLiteral("rows_stored_earlier")).toInteger();
    file.earlierOutcome = outcomeOfName(object.value(QStringLiteral("earlier_outcome")).toString());
    file.allOrNothing = object.value(QStringLiteral("all_or_nothing")).toBool();
    file.reason = object.value(QStringLiteral("reason")).toString();
    file.rollbackCause = rollbackCauseOfName(object.value(QStringLiteral("rollback_cause")).toString());
    return file;
}

QString columnsText(const QList<ReportedColumn>& columns)
{
    QStringList parts;
    for (const ReportedColumn& column : columns)
        parts.append(column.name + u' ' + column.type);
    return parts.join(QStringLiteral(", "));
}

// The resumed run's view: the run's files and options as its report holds them, its server, port and
// database with the login of the moment; the rest is the context it was started from.
class ResumeContext : public ImportRunContext
{
public:
    ResumeContext(ImportRunContext& base, QString report, QList<ResumedFile> files, ConnectionSettings login)
        : m_base(base), m_report(std::move(report)), m_files(std::move(files)), m_login(std::move(login))
    {
    }

    int fileCount() const override { return int(m_files.size()); }
    QString filePath(int position) const override { return m_files.at(position - 1).earlier.path; }
    ImportOptions options() const override
    {
        for (const ResumedFile& file : m_files) {
            if (!file.settled)
                return file.options;
        }
        return m_base.options();
    }
    // A table whose CREATE was refused is listed all the same, and one made for a file rolled back may be; made
    // afresh now, its name is not taken.
    QStringList tableList() const override
    {
        QStringList tables = m_base.tableList();
        for (const ResumedFile& file : m_files) {
            const bool madeAgain = file.earlier.outcome == FileOutcome::TableRefused ||
                                   (file.earlier.outcome == FileOutcome::RolledBack && file.options.createNewTable);
            if (!file.settled && madeAgain && file.madeTable.isEmpty())
                tables.removeAll(file.earlier.table);
        }
        return tables;
    }
    QString selectedTable() const override { return m_base.selectedTable(); }
    void addTableAtTop(const QString& name) override { m_base.addTableAtTop(name); }
    ConnectionSettings connectionSettings() const override { return m_login; }
    QString runsFolder() const override { return m_base.runsFolder(); }
    qsizetype fileChunkBytes() const override { return m_base.fileChunkBytes(); }
    QString resumedReport() const override { return m_report; }
    std::optional<ResumedFile> resumedFile(int position) const override { return m_files.at(position - 1); }

private:
    ImportRunContext& m_base;
    QString m_report;
    QList<ResumedFile> m_files;
    ConnectionSettings m_login;
};

// All or nothing: whether a file rolled back for this cause goes again, whole. Not one whose refused line would
// be refused again (a resume never sends it), nor one whose bytes, the same, would meet the same damage; nor one
// of a report that does not say why it was rolled back.
bool importedAgain(RollbackCause cause)
{
    switch (cause) {
    case RollbackCause::None:
    case RollbackCause::LineRefused:
    case RollbackCause::FileDamaged:
        return false;
    default:
        return true;
    }
}

// Whether the run left the file where nothing more of it can go (complete, or stopped for a reason a resume
// does not change: the file's own fault, a table refused, ...).
bool settledFile(const FileReport& file)
{
    switch (file.outcome) {
    case FileOutcome::Cancelled:
    case FileOutcome::NotStarted:
    case FileOutcome::CouldNotConnect:
    case FileOutcome::ConnectionLost:
    case FileOutcome::ServerRefusedWrites:
    // No line was sent: the CREATE TABLE may have been cut by a lost connection (a refusal for good is met
    // again, with nothing sent).
    case FileOutcome::TableRefused:
        return false;
    // All or nothing: nothing of the file is stored; it goes again from its first line.
    case FileOutcome::RolledBack:
        return !importedAgain(file.rollbackCause);
    // All or nothing: the table holds the whole file or nothing of it; its in-doubt range is settled first.
    case FileOutcome::InDoubt:
        return !(file.lostConnection && file.lostConnection->inDoubt);
    default:
        return true;
    }
}

// What the resume's report says of a file rolled back that it leaves as it was; empty when nothing needs saying.
QString whyLeftRolledBack(const FileReport& earlier)
{
    switch (earlier.rollbackCause) {
    case RollbackCause::LineRefused:
        return QStringLiteral("%1; a resume never sends a refused line again, so the file cannot go in whole: mend "
                              "the line in the file and import it again")
            .arg(earlier.reason);
    case RollbackCause::FileDamaged:
        return QStringLiteral("%1; its bytes are the same, so a resume would meet the same damage").arg(earlier.reason);
    default:
        return {};
    }
}

// The first line a resume sends for a file the run did not finish, its in-doubt range aside (null when none
// is left). Lines are settled in file order: stored, refused or passed over, up to a point.
qint64 firstLineToSend(const FileReport& file)
{
    // All or nothing: nothing of the file is known stored; the whole file goes again.
    if (file.outcome == FileOutcome::RolledBack || file.outcome == FileOutcome::InDoubt)
        return 1;
    const qint64 start = std::max<qint64>(1, file.resumedFromLine);
    const std::optional<LostConnectionLines>& cut = file.lostConnection ? file.lostConnection : file.writesRefused;
    if (cut && (file.outcome == FileOutcome::ConnectionLost || file.outcome == FileOutcome::ServerRefusedWrites))
        return cut->notStoredFrom;
    return std::max({start, file.lastStoredLine + 1, file.lastRefusedLine + 1});
}

class Resume
{
public:
    Resume(const QString& reportPath, ImportRunContext& context, UserInterface& ui, InDoubtAnswer inDoubt)
        : m_reportPath(QFileInfo(reportPath).absoluteFilePath()), m_context(context), m_ui(ui), m_inDoubt(inDoubt),
          m_guard(ui, ErrorLocation::handler(QStringLiteral("RunResume.Check")))
    {
    }

    ResumeEnd run(const SendTuning& tuning);

private:
    ResumeEnd refuse(const QString& message)
    {
        m_ui.message(message);
        return {ResumeEnd::Status::Refused, message};
    }
    // The file on disk against what the run read; empty when it is the same.
    QString fileChanged(const FileReport& file) const;
    // The table against what the run saw; empty when it is there as it was.
    QString tableChanged(const FileReport& file, const QString& table);
    // Whether the table is there, and how many rows it holds (0 when it is not there); the message when it could
    // not be looked at.
    struct TableLook
    {
        bool there = false;
        qint64 rows = 0;
        QString failure;
    };
    TableLook lookAt(const QString& table);
    // A file whose CREATE TABLE was refused: when its table is there after all, and empty, the file appends to
    // it. Empty when that is settled; else why the resume cannot go on.
    QString tableOfRefusedCreate(const FileReport& file, ResumedFile& resumed);
    // A file rolled back whose table the run made: dropped again, it is made again; still there (its drop failed)
    // and empty, the file appends to it. Empty when that is settled; else why the resume cannot go on.
    QString tableOfRolledBackFile(const FileReport& file, ResumedFile& resumed);
    // Settles an in-doubt range: whether the table holds it. Empty when settled; else why not.
    std::optional<ResumeEnd> settle(const FileReport& file, ResumedFile& resumed);

    QString m_reportPath;
    ImportRunContext& m_context;
    UserInterface& m_ui;
    InDoubtAnswer m_inDoubt;
    StepGuard m_guard;
    Connection m_connection;
};

QString Resume::fileChanged(const FileReport& file) const
{
    if (file.sha256.isEmpty() || file.fileBytes < 0) {
        // A file the run never read whole has nothing of it stored: it is read afresh, as is one rolled back
        // whole. One with rows stored but no fingerprint cannot be told the same.
        if ((file.lastStoredLine == 0 && file.rowsStoredEarlier == 0 && !file.tableMadeByRun) ||
            file.outcome == FileOutcome::RolledBack)
            return {};
        return QStringLiteral("Could not resume: the run report does not record the size and SHA-256 of %1, so it "
                              "cannot be told the same file. Nothing was sent.")
            .arg(file.path);
    }
    QFile now(file.path);
    if (!now.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not resume: the file %1 cannot be read: %2. Nothing was sent.")
            .arg(file.path, now.errorString());
    const QString hash = now.size() == file.fileBytes ? hashOfFile(now) : QString();
    if (hash == file.sha256)
        return {};
    return QStringLiteral("Could not resume: the file %1 is not the one the run read: it had %2 bytes with SHA-256 "
                          "%3, and now has %4 bytes%5. Nothing was sent.")
        .arg(file.path)
        .arg(file.fileBytes)
        .arg(file.sha256)
        .arg(now.size())
        .arg(hash.isEmpty() ? QString() : QStringLiteral(" with SHA-256 ") + hash);
}

QString Resume::tableChanged(const FileReport& file, const QString& table)
{
    QList<ReportedColumn> columns;
    if (!m_guard.step(kCheckTable, [&] { columns = reportedColumns(m_connection, table); }))
        return QStringLiteral("Could not resume: the table %1 could not be looked at. Nothing was sent.").arg(table);
    if (columns.isEmpty())
        return QStringLiteral("Could not resume: the table %1, where the rows of %2 went, is no longer there. Nothing "
                              "was sent.")
            .arg(table, file.path);
    if (!file.tableColumns.isEmpty() && columns != file.tableColumns)
        return QStringLiteral("Could not resume: the table %1, where the rows of %2 went, no longer has the columns "
                              "the run saw (%3); it has %4. Nothing was sent.")
            .arg(table, file.path, columnsText(file.tableColumns), columnsText(columns));
    return {};
}

Resume::TableLook Resume::lookAt(const QString& table)
{
    TableLook look;
    const bool looked = m_guard.step(kCheckTable, [&] {
        look.there = !readTableColumns(m_connection, table).isEmpty();
        if (look.there)
            look.rows = m_connection.firstColumn(buildRowCount(table)).value(0).toLongLong();
    });
    if (!looked)
        look.failure =
            QStringLiteral("Could not resume: the table %1 could not be looked at. Nothing was sent.").arg(table);
    return look;
}

QString Resume::tableOfRefusedCreate(const FileReport& file, ResumedFile& resumed)
{
    const TableLook look = lookAt(file.table);
    if (!look.failure.isEmpty())
        return look.failure;
    if (!look.there)
        return {};
    if (look.rows > 0)
        return QStringLiteral("Could not resume: the table %1 of %2 was never made by the run, yet it is there and "
                              "holds %3 rows. Nothing was sent.")
            .arg(file.table, file.path)
            .arg(look.rows);
    resumed.madeTable = file.table;
    resumed.earlier.tableMadeByRun = true;
    return {};
}

QString Resume::tableOfRolledBackFile(const FileReport& file, ResumedFile& resumed)
{
    const TableLook look = lookAt(file.table);
    if (!look.failure.isEmpty())
        return look.failure;
    if (!look.there) {
        resumed.madeTable.clear();
        return {};
    }
    if (look.rows > 0)
        return QStringLiteral("Could not resume: the table %1 was made for %2, whose rows were all rolled back, yet it "
                              "holds %3 rows. Nothing was sent.")
            .arg(file.table, file.path)
            .arg(look.rows);
    resumed.madeTable = file.table;
    return {};
}

std::optional<ResumeEnd> Resume::settle(const FileReport& file, ResumedFile& resumed)
{
    const LineRange range = *file.lostConnection->inDoubt;
    const qint64 rangeLines = range.last - range.first + 1;
    const qint64 rowsBefore = file.rowsStoredEarlier + file.rowsStored;
    bool stored = false;
    QString how;
    if (file.createMode && file.tableMadeByRun) {
        // Only this file's rows are in a table its run made: the count holds every earlier range of the file,
        // and this one or not. A cluster node answers after it has applied every write committed before.
        std::optional<qint64> count;
        const bool counted = m_guard.step(kCountRows, [&] {
            if (m_connection.firstColumn(QString::fromLatin1(kClusterNodeQuery)).value(0) == u"1")
                m_connection.execute(QString::fromLatin1(kReadsWaitForCluster));
            count = m_connection.firstColumn(buildRowCount(file.table)).value(0).toLongLong();
        });
        if (!counted)
            return refuse(QStringLiteral("Could not resume: the rows of the table %1 could not be counted. Nothing was "
                                         "sent.")
                              .arg(file.table));
        if (*count < rowsBefore || *count > rowsBefore + rangeLines)
            return refuse(QStringLiteral("Could not resume: the table %1 holds %2 rows; the runs stored %3 rows of %4, "
                                         "and lines %5 to %6 were in doubt, so it should hold %3 or a few more. "
                                         "Nothing was sent.")
                              .arg(file.table)
                              .arg(*count)
                              .arg(rowsBefore)
                              .arg(file.path)
                              .arg(range.first)
                              .arg(range.last));
        stored = *count > rowsBefore;
        resumed.rowsStoredEarlier = *count;
        how = QStringLiteral("row count");
    } else {
        switch (m_inDoubt) {
        case InDoubtAnswer::Refuse:
            return ResumeEnd{ResumeEnd::Status::InDoubtAsked,
                             QStringLiteral("lines %1 to %2 of %3 are in doubt: their COMMIT was sent and never "
                                            "answered, and the table %4, which others may write to, cannot tell "
                                            "whether it holds them")
                                 .arg(range.first)
                                 .arg(range.last)
                                 .arg(file.path, file.table)};
        case InDoubtAnswer::Stored:
            stored = true;
            break;
        case InDoubtAnswer::NotStored:
            break;
        case InDoubtAnswer::Ask:
            stored = m_ui.question(QStringLiteral("Lines %1 to %2 of %3 are in doubt: their COMMIT was sent to the "
                                                  "server and never answered, so the table %4 may or may not hold "
                                                  "them.\n\nDoes the table hold these lines?\n\nYes: the resume goes "
                                                  "on after them. No: it sends them again.")
                                       .arg(range.first)
                                       .arg(range.last)
                                       .arg(file.path, file.table));
            break;
        }
        resumed.rowsStoredEarlier = rowsBefore + (stored ? rangeLines : 0);
        how = QStringLiteral("told");
    }
    resumed.fromLine = stored ? range.last + 1 : range.first;
    // All or nothing: not stored, the whole file goes again, in one transaction.
    if (file.outcome == FileOutcome::InDoubt && !stored)
        resumed.fromLine = 1;
    resumed.settledDoubt = FileReport::SettledDoubt{range, stored, how};
    // Taken as stored, with nothing after it: the file is complete.
    if (stored && file.lostConnection->notStoredFrom == 0)
        resumed.settled = true;
    return std::nullopt;
}

ResumeEnd Resume::run(const SendTuning& tuning)
{
    QString error;
    const std::optional<RecordedRun> recorded = readRunReport(m_reportPath, error);
    if (!recorded)
        return refuse(
            QStringLiteral("Could not resume: the run report %1 could not be read: %2").arg(m_reportPath, error));
    const RunReport& report = recorded->report;

    QList<ResumedFile> files;
    bool anyToSend = false;
    for (qsizetype i = 0; i < report.files.size(); ++i) {
        const FileReport& file = report.files.at(i);
        ResumedFile resumed;
        resumed.earlier = file;
        resumed.settled = recorded->unknownOutcome.at(i) || settledFile(file);
        if (!resumed.settled && file.options.isEmpty())
            return refuse(QStringLiteral("Could not resume: the run report %1 does not record the options %2 was read "
                                         "with (it was written by an earlier version). Nothing was sent.")
                              .arg(m_reportPath, file.path));
        resumed.options = fileOptionsFromJson(file.options);
        // The options tell the mode of a file the run never reached (its entry says "create" then).
        const bool createMode = file.options.isEmpty() ? file.createMode : resumed.options.createNewTable;
        resumed.appendTable =
            createMode ? QString() : file.options.value(QStringLiteral("append_table")).toString(file.table);
        resumed.madeTable = createMode && file.tableMadeByRun ? file.table : QString();
        resumed.rowsStoredEarlier = file.rowsStoredEarlier + file.rowsStored;
        if (!resumed.settled) {
            resumed.fromLine = firstLineToSend(file);
            // Cut with nothing left, and nothing in doubt: the file is complete.
            const bool inDoubt = file.lostConnection && file.lostConnection->inDoubt;
            if (resumed.fromLine == 0 && !inDoubt)
                resumed.settled = true;
        }
        anyToSend = anyToSend || !resumed.settled;
        files.append(resumed);
    }
    if (!anyToSend) {
        QString message =
            QStringLiteral("Nothing to resume: the run in %1 left no file to go on with.").arg(m_reportPath);
        // A file rolled back whole that cannot go whole says why.
        for (const ResumedFile& file : std::as_const(files)) {
            if (const QString why = whyLeftRolledBack(startOfResumedFile(file)); !why.isEmpty())
                message += QStringLiteral("\n\n%1: %2").arg(file.earlier.path, why);
        }
        m_ui.message(message);
        return {ResumeEnd::Status::NothingToDo, {}};
    }

    // The same bytes, or nothing: a file changed since would put other rows after the ones stored.
    for (const ResumedFile& file : std::as_const(files)) {
        if (file.settled)
            continue;
        if (const QString changed = fileChanged(file.earlier); !changed.isEmpty())
            return refuse(changed);
    }

    ConnectionSettings login = m_context.connectionSettings();
    login.server = report.server;
    login.port = report.port;
    login.database = report.database;
    if (!m_guard.step(kOpenConnection, [&] { m_connection.open(BuildConnectionString(login), kCheckConnection); }))
        return refuse(QStringLiteral("Could not resume: no connection to the database %1 on %2.")
                          .arg(login.database, login.server));
    for (ResumedFile& file : files) {
        if (file.settled)
            continue;
        if (file.earlier.outcome == FileOutcome::TableRefused && file.options.createNewTable) {
            // A CREATE whose answer was lost may have made the table, empty: it is the file's then.
            if (const QString taken = tableOfRefusedCreate(file.earlier, file); !taken.isEmpty())
                return refuse(taken);
        }
        if (file.earlier.outcome == FileOutcome::RolledBack && !file.madeTable.isEmpty()) {
            if (const QString taken = tableOfRolledBackFile(file.earlier, file); !taken.isEmpty())
                return refuse(taken);
        }
        const QString table = file.options.createNewTable ? file.madeTable : file.appendTable;
        if (!table.isEmpty()) {
            if (const QString changed = tableChanged(file.earlier, table); !changed.isEmpty())
                return refuse(changed);
        }
        const bool cut =
            file.earlier.outcome == FileOutcome::ConnectionLost || file.earlier.outcome == FileOutcome::InDoubt;
        if (cut && file.earlier.lostConnection && file.earlier.lostConnection->inDoubt) {
            if (std::optional<ResumeEnd> stopped = settle(file.earlier, file))
                return *stopped;
        }
    }
    m_connection.close();

    ResumeContext resumed(m_context, m_reportPath, files, login);
    RunImport(resumed, m_ui, tuning);
    return {ResumeEnd::Status::Ran, {}};
}

} // namespace

QJsonObject fileOptionsJson(const ImportOptions& options, const QString& appendTable)
{
    QJsonObject object;
    object.insert(QStringLiteral("append_table"), options.createNewTable ? QJsonValue() : QJsonValue(appendTable));
    for (const OptionField& field : kOptionFields)
        object.insert(QLatin1String(field.name), field.write(options));
    // The layout as its settings write it; with detection on, the layout found (it is not looked for again).
    QJsonObject layout;
    for (const LayoutSetting& setting : layoutSettings())
        layout.insert(QLatin1String(setting.flag), setting.text(options.layout));
    object.insert(QStringLiteral("layout"), layout);
    return object;
}

ImportOptions fileOptionsFromJson(const QJsonObject& object)
{
    ImportOptions options;
    for (const OptionField& field : kOptionFields) {
        const QJsonValue value = object.value(QLatin1String(field.name));
        if (!value.isUndefined() && !value.isNull())
            field.read(value, options);
    }
    const QJsonObject layout = object.value(QStringLiteral("layout")).toObject();
    for (const LayoutSetting& setting : layoutSettings()) {
        const QJsonValue value = layout.value(QLatin1String(setting.flag));
        if (value.isString())
            setting.read(value.toString(), options.layout);
    }
    return options;
}

std::optional<RecordedRun> readRunReport(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (!document.isObject()) {
        error =
            parse.error == QJsonParseError::NoError ? QStringLiteral("it holds no JSON object") : parse.errorString();
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    RecordedRun run;
    run.report.started = QDateTime::fromString(object.value(QStringLiteral("started")).toString(), Qt::ISODateWithMs);
    run.report.server = object.value(QStringLiteral("server")).toString();
    run.report.port = object.value(QStringLiteral("port")).toString();
    run.report.database = object.value(QStringLiteral("database")).toString();
    run.report.cancelled = object.value(QStringLiteral("cancelled")).toBool();
    run.report.resumedReport = object.value(QStringLiteral("resumed_report")).toString();
    for (const QJsonValue& entry : object.value(QStringLiteral("files")).toArray()) {
        bool unknown = false;
        run.report.files.append(fileFromJson(entry.toObject(), unknown));
        run.unknownOutcome.append(unknown);
    }
    return run;
}

QList<ReportedColumn> reportedColumns(const QList<TableColumn>& read)
{
    QList<ReportedColumn> columns;
    for (const TableColumn& column : read)
        columns.append({column.name, column.type});
    return columns;
}

QList<ReportedColumn> reportedColumns(Connection& connection, const QString& table)
{
    return reportedColumns(readTableColumns(connection, table));
}

QList<ReportedColumn> tableColumnsForReport(Connection& connection, const QString& table)
{
    try {
        return reportedColumns(connection, table);
    } catch (const Failure&) {
        // Not a guard: the columns are kept for a later resume, which then checks the table is there; the
        // import goes on and meets any real fault itself.
        return {};
    }
}

FileReport startOfResumedFile(const ResumedFile& resumed)
{
    const FileReport& earlier = resumed.earlier;
    FileReport file;
    file.number = earlier.number;
    file.path = earlier.path;
    file.createMode = earlier.options.isEmpty() ? earlier.createMode : resumed.options.createNewTable;
    file.table = file.createMode ? earlier.table : resumed.appendTable;
    file.fileBytes = earlier.fileBytes;
    file.sha256 = earlier.sha256;
    file.options = earlier.options;
    file.tableColumns = earlier.tableColumns;
    file.tableMadeByRun = earlier.tableMadeByRun;
    file.settledDoubt = resumed.settledDoubt;
    if (resumed.settled) {
        file.outcome = FileOutcome::SettledEarlier;
        file.earlierOutcome = earlier.outcome == FileOutcome::SettledEarlier ? earlier.earlierOutcome : earlier.outcome;
        file.rowsStoredEarlier = resumed.rowsStoredEarlier;
        // All or nothing: why the file was not kept goes on with it, and why it is left so.
        file.allOrNothing = earlier.allOrNothing;
        file.reason = earlier.reason;
        file.rollbackCause = earlier.rollbackCause;
        if (file.earlierOutcome == FileOutcome::RolledBack)
            file.hint = whyLeftRolledBack(file);
        return file;
    }
    file.resumedFromLine = resumed.fromLine;
    file.rowsStoredEarlier = resumed.rowsStoredEarlier;
    return file;
}

bool canResume(const RunReport& report)
{
    if (report.reportFile.isEmpty())
        return false;
    return std::any_of(report.files.begin(), report.files.end(),
                       [](const FileReport& file) { return !settledFile(file); });
}

QString newestRunReport(const QString& runsFolder)
{
    // The folders are named after their runs' starts, so the last in name order is the newest.
    QStringList runs = QDir(runsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    while (!runs.isEmpty()) {
        const QString report = QDir(runsFolder).filePath(runs.takeLast() + QStringLiteral("/report.json"));
        if (QFileInfo::exists(report))
            return report;
    }
    return {};
}

ResumeEnd ResumeRun(const QString& reportPath, ImportRunContext& context, UserInterface& ui, InDoubtAnswer inDoubt,
                    const SendTuning& tuning)
{
    // A press while a run is busy does nothing, as for "Start Importing".
    if (ui.isBusy())
        return {ResumeEnd::Status::Refused, {}};
    return Resume(reportPath, context, ui, inDoubt).run(tuning);
}

} // namespace quarrymark
