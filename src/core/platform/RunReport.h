#pragma once

#include "ErrorReport.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quarrymark {

// What became of one file of a run.
enum class FileOutcome {
    Imported,        // its lines went to the table (some may have been refused: see the counts)
    NameTaken,       // skipped: its table name was already listed
    NoTableName,     // skipped: the table-name pattern was empty
    CouldNotConnect, // skipped: no connection could be opened
    FileUnreadable,  // the file could not be opened or read; nothing was sent for it
    NotText,         // the file is binary, or compressed twice (by its first bytes); nothing was sent for it
    // a compressed file is damaged (its lines before the damage were sent, the line it cut was not), or it failed
    // its checksum at its end (every line was sent, and the stored rows may hold damaged data)
    FileDamaged,
    NeedsTooMuchMemory, // a compressed file whose decoder would need more than 256 MB; nothing was sent for it
    SeveralFiles,       // an archive that holds more than one file; nothing was sent for it
    EmptyFile,          // the file holds no text (a byte-order mark alone counts as none); nothing was sent
    NamesCancelled,     // skipped: a column name was left empty or cancelled
    TableRefused,       // its CREATE TABLE was refused or could not be sent; no line was sent
    ColumnCountDiffers, // append: the table has another number of columns; no line was sent
    ColumnNamesDiffer,  // append by column names: the header's names do not fit the table; no line was sent
    ConnectionLost,     // the connection went in the middle; see lostConnection
    // the server refused every write from some line on (a table or disk full, out of memory, read-only, a
    // cluster node not ready); see writesRefused
    ServerRefusedWrites,
    Cancelled,  // the person stopped the run in the middle of this file
    NotStarted, // the run ended before this file
    // All or nothing: the file's one transaction was undone (a refused line, a lost connection, a cancel, ...);
    // nothing of it is stored, and a table the run made for it is dropped again. See reason.
    RolledBack,
    // All or nothing: the COMMIT of the file's one transaction was sent and never answered; the server may or
    // may not have kept the file, and its table is kept. See reason.
    InDoubt,
    // All or nothing: the file cannot go in one transaction (a table without transactions, more than a
    // cluster takes in one); nothing was sent for it. See reason.
    NotWhole,
    // a resumed run: the run it resumed had finished with this file (earlierOutcome says how); not touched
    SettledEarlier,
};

// The word a run report uses for an outcome ("imported", "name_taken", ...).
QString outcomeName(FileOutcome outcome);
// The outcome of a word outcomeName gives; nothing for a word it does not know (a later version's).
std::optional<FileOutcome> outcomeOfName(const QString& name);

// All or nothing: what rolled a file back, as data beside its reason's words. A resume imports the file again
// unless the same thing would roll it back again (a refused line is never sent again; a damaged file is
// damaged again).
enum class RollbackCause {
    None,           // not rolled back (or a report that does not say)
    LineRefused,    // a line was refused
    Cancelled,      // the person cancelled, or the program was ending
    ConnectionLost, // the connection went
    WritesRefused,  // the server refused every write
    ServerUndid,    // the server undid the transaction (a lost conflict, a deadlock)
    ServerError,    // a batch's end failed with another of the server's errors
    CommitRefused,  // the file's one COMMIT was refused
    FileDamaged,    // the compressed file is damaged
    FileUnreadable, // the file could not be read to its end
    NothingSent,    // nothing was sent: what the statements need could not be asked
};

// The word a run report uses for a cause ("line_refused", ...); empty for None.
QString rollbackCauseName(RollbackCause cause);
// The cause of a word rollbackCauseName gives; None for any other (an older report has none).
RollbackCause rollbackCauseOfName(const QString& name);

// How one file's text was read, told where detection was on or some layout part was not at its default. The
// texts are the run report's: "lf" or "cr", "utf-8", "windows-1252", ..., parts by their report names
// ("separator", "skip_lines", ...).
struct FileLayoutReport
{
    QString separator;
    QString quote;  // "" for none
    QString escape; // "" for none
    QString lineEnd;
    QString encoding;
    int skipLines = 0;
    int headerLines = 1;
    int footerLines = 0;
    std::optional<QString> nullText;
    bool repairNames = false;
    QStringList given; // the parts the person gave
    QStringList found; // the parts detection decided
    // When detection could not judge the file: why, and that the options given were used.
    QString note;
    // The command-line words that read the file so, ready for a shell.
    QString flags;

    bool operator==(const FileLayoutReport&) const = default;
};

// A column name of a new table changed so that the server would take it: the column's place among the file's
// fields (from 1), the name as the table would have had it, and the name it got.
struct NameRepair
{
    int column = 0;
    QString from;
    QString to;

    bool operator==(const NameRepair&) const = default;
};

// Appending by column names: how the file's columns met the table's.
struct ColumnsByName
{
    // Each file column sent, by its name in the header, and the table column it filled, in the file's order.
    struct Pair
    {
        QString file;
        QString table;

        bool operator==(const Pair&) const = default;
    };
    QList<Pair> matched;
    QStringList leftOut; // the file's columns the table lacks, left out
    // The table's columns the file lacks and what each took: "default", "NULL" or "auto-increment".
    struct Missing
    {
        QString column;
        QString takes;

        bool operator==(const Missing&) const = default;
    };
    QList<Missing> missing;

    bool operator==(const ColumnsByName&) const = default;
};

// One column of a table, as the server describes it.
struct ReportedColumn
{
    QString name;
    QString type; // the column's type in the server's words ("text", "int(11)", ...)

    bool operator==(const ReportedColumn&) const = default;
};

// One file's part of a run.
struct FileReport
{
    int number = 0; // its place in the file list
    QString path;
    QString table;
    bool createMode = true;
    FileOutcome outcome = FileOutcome::NotStarted;
    qint64 linesRead = 0;    // lines of the file the run read, up to its last line that is not empty
    qint64 rowsStored = 0;   // lines stored as rows (committed)
    qint64 linesRefused = 0; // lines the server refused (or that could not be sent)
    qint64 linesSkipped = 0; // data lines, not empty, left out for having fewer than two fields
    // With a policy for duplicates (append): lines whose key the table held, left out (not stored; they go to
    // the refused-lines files), or stored in place of the table's row (counted in rowsStored too).
    qint64 leftOutAsDuplicates = 0;
    qint64 replacedDuplicates = 0;
    // The policy's word ("skip", "replace") when one was in force for the file; empty otherwise.
    QString onDuplicate;
    // Beside the refused lines: the lines left out as duplicates, exactly as read; or why they could not be
    // written.
    QString duplicatesFile;
    QString duplicatesError;
    qint64 firstStoredLine = 0;
    qint64 lastStoredLine = 0;
    double seconds = 0;
    // How the stored rows travelled.
    qint64 rowsByInsert = 0;
    qint64 rowsByBulkLoad = 0;
    // Of the rows by INSERT, those that went many to one prepared INSERT (where the server took no local data).
    qint64 rowsByBoundInsert = 0;
    // Beside the report, in the run's folder: the refused lines exactly as read, and why each was refused.
    QString refusedLinesFile;
    QString refusedLogFile;
    // Why the refused lines could not be written (the system's reason); empty when they were, or when there
    // were none. Files that could not be written whole are not left behind.
    QString refusedLinesError;
    std::optional<LostConnectionLines> lostConnection;
    // What a person may want to look at, where the counts alone would not tell (an imported file that gave no
    // row because its separator split nothing, and what it looks separated by); empty when nothing.
    QString hint;
    std::optional<LostConnectionLines> writesRefused;
    // Empty when detection was off and every layout part at its default.
    std::optional<FileLayoutReport> layout;
    // The file's last lines left out as a footer: each one's number in the file and its start.
    struct LeftOutLine
    {
        qint64 line = 0;
        QString text;

        bool operator==(const LeftOutLine&) const = default;
    };
    QList<LeftOutLine> footerLinesLeftOut;
    // The column names repaired so that the file's table could be made (when names are repaired).
    QList<NameRepair> nameRepairs;
    // Set when the file's columns were matched by name.
    std::optional<ColumnsByName> columnsByName;
    // Whether the file went in one transaction (all or nothing), and, where it was not kept or may not have
    // been, why ("rolled back: line 17 refused"); whether the table the run made for it was dropped again.
    bool allOrNothing = false;
    QString reason;
    bool tableDropped = false;
    // Rolled back: what did it, as data (a resume tells by it whether the file can be imported again).
    RollbackCause rollbackCause = RollbackCause::None;

    // What a later run needs to resume the file (see RunResume.h).
    // The file's size on disk and the SHA-256 of its bytes on disk (hex), learnt while it was first read;
    // -1 and empty when it was not read whole.
    qint64 fileBytes = -1;
    QString sha256;
    // The options the file was read with (its own layout, with detection on), as the report writes them.
    QJsonObject options;
    // The table's columns (name and type, in order) once it was made or checked; empty when there was none.
    QList<ReportedColumn> tableColumns;
    // Create mode: the table named in `table` was made for this file, by this run or a run it resumed.
    bool tableMadeByRun = false;
    // The number in the file of the last line refused (0 when none).
    qint64 lastRefusedLine = 0;
    // A resumed file: the first line this run could send (the lines before it were settled earlier), and the
    // rows of the file earlier runs stored in its table. 0 and 0 for a file read from its start.
    qint64 resumedFromLine = 0;
    qint64 rowsStoredEarlier = 0;
    // SettledEarlier: the outcome the earlier run gave the file.
    std::optional<FileOutcome> earlierOutcome;
    // An in-doubt range settled before this run sent anything, and how.
    struct SettledDoubt
    {
        LineRange lines;
        bool stored = false;
        QString how; // "row count", "told" (the window or --assume-in-doubt)

        bool operator==(const SettledDoubt&) const = default;
    };
    std::optional<SettledDoubt> settledDoubt;
};

// One press of "Start Importing", file by file.
struct RunReport
{
    QDateTime started;
    QString server;
    QString database;
    // The port of the login the run used, for a resume (a resume signs in as the login of its own moment:
    // neither the user nor the password is kept).
    QString port;
    // A resumed run: the report.json of the run it resumed.
    QString resumedReport;
    QString folder;     // where the report and the refused lines are kept; empty when they could not be written
    QString reportFile; // report.json in the folder, once written whole; empty when it could not be
    QList<FileReport> files;
    double seconds = 0;
    bool cancelled = false;
    // What of the report and the refused lines could not be written, and why: one failure a line.
    QString writeError;

    // The sum of one count over the files, e.g. total(&FileReport::linesRead).
    qint64 total(qint64 FileReport::*count) const;
    qint64 rowsStored() const { return total(&FileReport::rowsStored); }
    qint64 linesRefused() const { return total(&FileReport::linesRefused); }
    qint64 leftOutAsDuplicates() const { return total(&FileReport::leftOutAsDuplicates); }
    qint64 replacedDuplicates() const { return total(&FileReport::replacedDuplicates); }
    // Whether some file was appended under a policy for duplicates (its onDuplicate is set): only such a run's
    // report and end table say the duplicates file by file.
    bool usedDuplicatePolicy() const;
};

// How far a run has come, as the progress panel shows it.
struct RunProgress
{
    enum class Phase { ReadingTypes, Importing, Stopping };

    Phase phase = Phase::Importing;
    int fileNumber = 0;
    int fileCount = 0;
    QString filePath;
    qint64 fileBytesRead = 0;
    qint64 fileBytes = 0;
    qint64 queueBytesRead = 0; // every file of the run, by their sizes
    qint64 queueBytes = 0;
    qint64 rowsStored = 0; // the whole run so far
    qint64 linesRefused = 0;
    qint64 leftOutAsDuplicates = 0; // shown only when some were
    qint64 replacedDuplicates = 0;
    double rowsPerSecond = 0;
    double secondsLeft = -1; // not known yet when negative

    // Files imported side by side: one row for each file in flight, in list order (the file above is the first
    // of them, and the counts are the run's); empty in a run of one file at a time.
    struct FileInFlight
    {
        int fileNumber = 0;
        QString filePath;
        qint64 fileBytesRead = 0;
        qint64 fileBytes = 0;
        Phase phase = Phase::Importing;
    };
    QList<FileInFlight> filesInFlight;
};

// The duplicates a policy counted, as the progress, the summary lines and the panel say them: "left out as
// duplicates: 1,234", "replaced duplicates: 56", both joined by ", ", or empty when there were none.
QString duplicatesText(qint64 leftOut, qint64 replaced);

// A length of time as the progress shows it, rounded to the second: "m:ss", or "h:mm:ss" from an hour on.
QString durationText(double seconds);

} // namespace quarrymark
