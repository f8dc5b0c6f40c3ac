/*
 * The terminal side of the import run: it turns the run's progress, messages, questions,
 * column-name prompts, failure reports and final report into lines on standard error. A progress
 * line, drawn without a line end and redrawn in place, is wiped before any other line is written,
 * so no text lands after a half-drawn progress line. m_currentFile, set by each showProgress,
 * names the file that later messages and error reports are about. Once showRunReport stores the
 * report, messages count as the run's end message and error reports stop naming the current file.
 * Questions always get No, column names come only from the setup's list, and Ctrl+C is read from
 * the process-wide interrupt flag.
 */
#include "TerminalUserInterface.h"

#include "Terminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace quarrymark::cli {
namespace {

constexpr auto kProgramName = "quarrymark-import";

// Line breaks inside a text (the server's words, a message of several paragraphs) become one space, so that
// every report stays one line.
QString oneLine(const QString& text)
{
    // Any run of CR and LF becomes one space: "a\r\n\r\nb" gives "a b", and trimmed() then drops
    // any space left at either end.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString result = text;
    result.replace(breaks, QStringLiteral(" "));
    return result.trimmed();
}

QString counted(qint64 count, const char* one, const char* many)
{
    // Only a count of exactly 1 takes the singular: counted(1, "row", "rows") gives "1 row",
    // counted(0, "row", "rows") gives "0 rows".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// "#3:" at the end of a column-name prompt: the column the answer names.
int promptedColumn(const QString& prompt)
{
    // The number must follow '#' and be followed by ':' and only whitespace to the end: "Name for
    // column #3: " gives 3. Any other prompt gives 0, which matches no name.
    static const QRegularExpression number(QStringLiteral("#(\\d+):\\s*$"));
    const QRegularExpressionMatch match = number.match(prompt);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

TerminalUserInterface::TerminalUserInterface(Setup setup) : m_setup(std::move(setup)) {}

TerminalUserInterface::~TerminalUserInterface()
{
    // A progress line still on screen is wiped, so whatever the program writes after this object
    // is gone starts on a clean line.
    clearProgress();
}

void TerminalUserInterface::line(const QString& text)
{
    // Every line goes through here, so the progress line, which has no line end, is erased first
    // and the text does not mix with it.
    clearProgress();
    writeStandardError(text + u'\n');
}

void TerminalUserInterface::note(const QString& text, bool important)
{
    // Only notes passed with important set to false are dropped under quiet; the others are always
    // written.
    if (!important && m_setup.quiet)
        return;
    line(QLatin1String(kProgramName) + QStringLiteral(": ") + text);
}

void TerminalUserInterface::clearProgress()
{
    if (!m_progressShown)
        return;
    // "\r" moves to the line's start and ESC [K erases to its end, leaving the cursor at the start
    // of an empty line.
    writeStandardError(QStringLiteral("\r\x1b[K"));
    m_progressShown = false;
}

QString TerminalUserInterface::shownPath(const QString& path) const
{
    // A path that was not among the given files is shown as it is.
    return m_setup.givenNames.value(path, path);
}

void TerminalUserInterface::message(const QString& text, const QString& detail)
{
    // After the run's report only its end message comes, which quiet leaves out with the summary.
    const bool endMessage = m_report.has_value();
    if (endMessage && m_setup.quiet)
        return;
    QString shown = oneLine(text);
    if (!detail.isEmpty())
        shown += QStringLiteral(" (") + oneLine(detail) + u')';
    // A message about the file the run is on names it first.
    if (!endMessage && !m_currentFile.isEmpty())
        shown = shownPath(m_currentFile) + QStringLiteral(": ") + shown;
    line(shown);
}

bool TerminalUserInterface::question(const QString& text)
{
    // Every question is answered No at once, so the run never waits on input; the note tells what
    // was assumed.
    note(oneLine(text) + QStringLiteral(" No (nobody is asked)."));
    return false;
}

QString TerminalUserInterface::askText(const QString& prompt, const QString& /*title*/,
                                       const QString& /*defaultAnswer*/)
{
    // Column numbers start at 1: "#3:" takes names[2]. An empty name in the list counts as no
    // name.
    const int column = promptedColumn(prompt);
    const QStringList names = m_setup.columnNames.value_or(QStringList());
    if (column >= 1 && column <= names.size() && !names.at(column - 1).isEmpty())
        return names.at(column - 1);
    // An empty answer, as a person who typed nothing would give: the file is skipped.
    const QString file = m_currentFile.isEmpty() ? QLatin1String(kProgramName) : shownPath(m_currentFile);
    // With --names a,b and prompt "#3:", 3 > 2 gives "no name for column #3 (--names gives 2
    // names)"; with "#2:" and an empty second name, the other wording is used.
    if (column > names.size())
        line(QStringLiteral("%1: no name for column #%2 (--names gives %3): the file is skipped")
                 .arg(file)
                 .arg(column)
                 .arg(counted(names.size(), "name", "names")));
    else
        line(QStringLiteral("%1: the name for column #%2 is empty: the file is skipped").arg(file).arg(column));
    return {};
}

ErrorReportAnswer TerminalUserInterface::reportError(const FailureRecord& record)
{
    // runImportCommand's exitStatus reads this count: any report shown makes the run end with
    // kSomethingNotStored.
    ++m_reportsShown;
    QString where;
    // The record's own file comes first. The current file is used only while no run report has
    // been shown yet; after that the program's name is given.
    if (!record.filePath.isEmpty())
        where = shownPath(record.filePath);
    else if (!m_currentFile.isEmpty() && !m_report)
        where = shownPath(m_currentFile);
    else
        where = QLatin1String(kProgramName);
    // A known line number is added as "file:42".
    if (record.lineNumber > 0)
        where += u':' + QString::number(record.lineNumber);
    line(QStringLiteral("%1: %2 [in %3.%4 at line %5]")
             .arg(where, oneLine(record.description), record.location.program, record.location.place)
             .arg(record.lineLabel));
    return ErrorReportAnswer::Seen;
}

void TerminalUserInterface::showProgress(const RunProgress& progress)
{
    // Set even when nothing is drawn, so messages under quiet or off a terminal still name their
    // file.
    m_currentFile = progress.filePath;
    if (!m_setup.progressLine || m_setup.quiet)
        return;
    QString text = QStringLiteral("[file %1/%2] ").arg(progress.fileNumber).arg(progress.fileCount);
    switch (progress.phase) {
    case RunProgress::Phase::ReadingTypes:
        text += QStringLiteral("reading the column types");
        break;
    case RunProgress::Phase::Stopping:
        text += QStringLiteral("stopping: settling the batch in flight");
        break;
    case RunProgress::Phase::Importing:
        text += counted(progress.rowsStored, "row", "rows");
        if (progress.linesRefused > 0)
            text += QStringLiteral(", %1 refused").arg(progress.linesRefused);
        if (const QString duplicates = duplicatesText(progress.leftOutAsDuplicates, progress.replacedDuplicates);
            !duplicates.isEmpty())
            text += QStringLiteral(", ") + duplicates;
        // Adding 0.5 before the cast rounds to nearest for a non-negative rate: 12.5 rows/s is
        // shown as 13.
        text += QStringLiteral(", %1 rows/s").arg(qint64(progress.rowsPerSecond + 0.5));
        // A negative secondsLeft means no estimate, and the part is left out.
        if (progress.secondsLeft >= 0)
            text += QStringLiteral(", %1 left").arg(durationText(progress.secondsLeft));
        break;
    }
    text += QStringLiteral("  ") + shownPath(progress.filePath);
    // One screen line, or the next redraw would leave the wrapped part behind.
    text.truncate(std::max(1, standardErrorColumns() - 1));
    writeStandardError(u'\r' + text + QStringLiteral("\x1b[K"));
    m_progressShown = true;
}

QString TerminalUserInterface::fileSummary(const FileReport& file) const
{
    const QString path = shownPath(file.path);
    switch (file.outcome) {
    case FileOutcome::Imported: {
        QString text = file.createMode ? QStringLiteral("%1: %2 stored in the new table %3")
                                       : QStringLiteral("%1: %2 appended to %3");
        text = text.arg(path, counted(file.rowsStored, "row", "rows"), file.table);
        if (file.linesRefused > 0)
            text += QStringLiteral(", %1").arg(counted(file.linesRefused, "line refused", "lines refused"));
        if (file.linesSkipped > 0)
            text += QStringLiteral(", %1 (fewer than two fields)")
                        .arg(counted(file.linesSkipped, "line left out", "lines left out"));
        if (const QString duplicates = duplicatesText(file.leftOutAsDuplicates, file.replacedDuplicates);
            !duplicates.isEmpty())
            text += QStringLiteral(", ") + duplicates;
        // Seconds with one decimal: 3.14159 is shown as "3.1 s".
        return text + QStringLiteral(" (%1 s)").arg(file.seconds, 0, 'f', 1);
    }
    case FileOutcome::NameTaken:
        return QStringLiteral("%1: skipped: the table name %2 is taken").arg(path, file.table);
    case FileOutcome::NoTableName:
        return QStringLiteral("%1: skipped: the table-name pattern is empty").arg(path);
    case FileOutcome::CouldNotConnect:
        return QStringLiteral("%1: skipped: no connection could be opened").arg(path);
    case FileOutcome::FileUnreadable:
        return QStringLiteral("%1: skipped: the file could not be read").arg(path);
    case FileOutcome::NotText:
        return QStringLiteral("%1: skipped: not a text file").arg(path);
    case FileOutcome::FileDamaged:
        return QStringLiteral("%1: the compressed file is damaged: %2 stored")
            .arg(path, counted(file.rowsStored, "row", "rows"));
    case FileOutcome::NeedsTooMuchMemory:
        return QStringLiteral("%1: skipped: it would need too much memory to decompress").arg(path);
    case FileOutcome::SeveralFiles:
        return QStringLiteral("%1: skipped: the archive holds several files").arg(path);
    case FileOutcome::EmptyFile:
        return QStringLiteral("%1: nothing sent: the file is empty").arg(path);
    case FileOutcome::NamesCancelled:
        return QStringLiteral("%1: skipped: a column name was missing or empty").arg(path);
    case FileOutcome::TableRefused:
        return QStringLiteral("%1: nothing stored: the table %2 could not be created").arg(path, file.table);
    case FileOutcome::ColumnCountDiffers:
        return QStringLiteral("%1: nothing stored: %2 has another number of columns").arg(path, file.table);
    case FileOutcome::ColumnNamesDiffer:
        return QStringLiteral("%1: nothing stored: its column names do not fit %2").arg(path, file.table);
    case FileOutcome::ConnectionLost: {
        QString text =
            QStringLiteral("%1: the connection was lost: %2 stored").arg(path, counted(file.rowsStored, "row", "rows"));
        // The unfinished-lines clauses are added only when the report carries the lost-connection
        // detail; otherwise only the stored count is given.
        if (file.lostConnection)
            text += unfinishedLinesText(*file.lostConnection, UnfinishedBecause::ConnectionLost,
                                        UnfinishedLinesForm::Clauses);
        return text;
    }
    case FileOutcome::ServerRefusedWrites: {
        QString text = QStringLiteral("%1: the server refused every write: %2 stored")
                           .arg(path, counted(file.rowsStored, "row", "rows"));
        if (file.writesRefused)
            text += unfinishedLinesText(*file.writesRefused, UnfinishedBecause::WritesRefused,
                                        UnfinishedLinesForm::Clauses);
        return text;
    }
    case FileOutcome::Cancelled: {
        QString text = QStringLiteral("%1: stopped: %2 stored").arg(path, counted(file.rowsStored, "row", "rows"));
        // A firstStoredLine of 0 means no stored range is known, so only the count is given.
        if (file.firstStoredLine > 0)
            text += QStringLiteral(" (lines %1 to %2)").arg(file.firstStoredLine).arg(file.lastStoredLine);
        return text;
    }
    case FileOutcome::RolledBack:
    case FileOutcome::InDoubt:
    case FileOutcome::NotWhole:
        // These outcomes carry their own wording in file.reason.
        return QStringLiteral("%1: %2").arg(path, file.reason);
    case FileOutcome::SettledEarlier:
        return QStringLiteral("%1: not touched: the run resumed had settled it").arg(path);
    case FileOutcome::NotStarted:
        break;
    }
    // NotStarted, and any outcome that leaves the switch, ends here as "not started".
    return QStringLiteral("%1: not started").arg(path);
}

void TerminalUserInterface::showRunReport(const RunReport& report)
{
    // Stored first: from here message() treats text as the end message, reportError stops naming
    // the current file, and exitStatus reads it through runReport().
    m_report = report;
    clearProgress();
    if (!m_setup.quiet) {
        for (const FileReport& file : report.files) {
            QString text = fileSummary(file);
            // An imported file's line names them among its counts; a file that ended early says them after.
            if (const QString duplicates = duplicatesText(file.leftOutAsDuplicates, file.replacedDuplicates);
                file.outcome != FileOutcome::Imported && !duplicates.isEmpty())
                text += QStringLiteral("; ") + duplicates;
            if (!file.hint.isEmpty())
                text += QStringLiteral("; ") + file.hint;
            if (!file.refusedLinesError.isEmpty())
                text += QStringLiteral("; the refused lines could not be written: ") + file.refusedLinesError;
            else if (!file.refusedLinesFile.isEmpty() && !report.folder.isEmpty())
                text += QStringLiteral("; refused lines in ") + QDir(report.folder).filePath(file.refusedLinesFile);
            if (!file.duplicatesError.isEmpty())
                text += QStringLiteral("; the duplicates could not be written: ") + file.duplicatesError;
            else if (!file.duplicatesFile.isEmpty() && !report.folder.isEmpty())
                text += QStringLiteral("; duplicates in ") + QDir(report.folder).filePath(file.duplicatesFile);
            line(text);
        }
        if (!report.reportFile.isEmpty())
            note(QStringLiteral("run report in %1").arg(report.reportFile));
    }
    // These notes are outside the quiet block above; writeError holds one failure per line, and
    // empty pieces are skipped.
    for (const QString& failure : report.writeError.split(u'\n', Qt::SkipEmptyParts))
        note(QStringLiteral("not everything could be written: ") + failure);
    if (report.cancelled)
        note(QStringLiteral("stopped by Ctrl+C: the batch in flight was settled, nothing more was sent; %1 in all")
                 .arg(counted(report.rowsStored(), "row stored", "rows stored")));
}

void TerminalUserInterface::showLayouts(const RunReport& report)
{
    if (m_setup.quiet)
        return;
    for (const FileReport& file : report.files) {
        // Only files whose layout was found carry one; each is shown as the flags that would give
        // it.
        if (file.layout)
            line(shownPath(file.path) + QStringLiteral(": ") + file.layout->flags);
    }
}

bool TerminalUserInterface::cancelRequested() const
{
    // Reads the flag that the SIGINT handler sets; the run polls it rather than being told.
    return interrupted();
}

void TerminalUserInterface::processPendingEvents()
{
    QCoreApplication::processEvents();
    // m_interruptSeen makes the note appear once, at the first call after the first Ctrl+C, not at
    // every later call.
    if (interrupted() && !m_interruptSeen) {
        m_interruptSeen = true;
        note(QStringLiteral("stopping after the batch in flight (Ctrl+C again ends at once)"), false);
    }
}

} // namespace quarrymark::cli
