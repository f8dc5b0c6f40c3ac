#pragma once

#include <QString>

#include <optional>

namespace quarrymark {

// Where a failure happened, as the error report names it: a program prefix and the place inside it.
struct ErrorLocation
{
    QString program;
    QString place;

    // Locations inside the windows and their modules: "Tabloom2021/08/31." + place.
    static ErrorLocation handler(const QString& place);
    // The folder scan reports under a prefix of its own.
    static ErrorLocation folderScan();

    bool operator==(const ErrorLocation&) const = default;
};

inline constexpr auto kSupportAddress = "support@quarrymark.example";

// The text of the common error report: description, location and line label, and whom to tell.
QString buildErrorReportText(const QString& description, const ErrorLocation& location, int lineLabel);

inline constexpr auto kErrorReportCaption = "Application Error";

// Lines of a file, by their numbers in the file (the first line is 1). last == 0 means "to the end of the
// file".
struct LineRange
{
    qint64 first = 0;
    qint64 last = 0;

    bool operator==(const LineRange&) const = default;
};

// What became of a file's lines when sending them ended in the middle: the connection went away, or the
// server refused every write (then nothing is in doubt).
struct LostConnectionLines
{
    // Committed: every line up to here is stored, except the lines reported refused (none when 0).
    qint64 storedThrough = 0;
    // A batch whose COMMIT was sent but never answered: the server may or may not have kept it.
    std::optional<LineRange> inDoubt;
    // Not stored, from this line on to the end of the file: never sent, or sent but not committed before the
    // connection went (the server undoes such a transaction). 0 when no line is left.
    qint64 notStoredFrom = 0;

    bool operator==(const LostConnectionLines&) const = default;
};

// Why a file's sending ended in the middle.
enum class UnfinishedBecause { ConnectionLost, WritesRefused };

// The ways the stored, in-doubt and not-stored lines of such a file are told.
enum class UnfinishedLinesForm {
    Detail,  // sentences a line, with why the lines not stored are not (an error report's detail)
    Brief,   // short sentences a line, figures grouped in thousands (the progress panel's end table)
    Clauses, // clauses of one line, each after ", " (the command line's summary of a file)
};

// What became of the lines of a file whose sending ended in the middle, as a person reads it.
QString unfinishedLinesText(const LostConnectionLines& lines, UnfinishedBecause why, UnfinishedLinesForm form);

// One failure, with everything known about it. The error report shows its description, location and line
// label exactly as they always read; the rest is the detail a person needs to act on it, shown beside the
// report and kept in the run report.
struct FailureRecord
{
    QString description{};      // the server's or the client library's own words, or ours
    unsigned int errorCode = 0; // their number for it; 0 when there is none
    ErrorLocation location{};
    int lineLabel = 0;

    // Where a line of a file is involved.
    QString filePath{};
    qint64 lineNumber = 0; // the line's number in the file; 0 when no line is involved
    QString lineStart{};   // its first kLineStartLength characters
    std::optional<LostConnectionLines> lostConnection{};
    // The server refused every write for a reason of its own (a table or disk full, out of memory, read-only,
    // a cluster node not ready): the file ended there, and these are its stored and not stored lines.
    std::optional<LostConnectionLines> writesRefused{};

    static constexpr qsizetype kLineStartLength = 200;

    // The common error report's text.
    QString reportText() const { return buildErrorReportText(description, location, lineLabel); }
    // Everything beyond the report's text, in a few plain lines; empty when there is nothing more to say.
    QString detailText() const;
    // Whether a line of a file was refused (the reports a person may choose to stop seeing for the run).
    bool isLineRefusal() const { return lineNumber > 0 && !lostConnection && !writesRefused; }

    bool operator==(const FailureRecord&) const = default;
};

} // namespace quarrymark
