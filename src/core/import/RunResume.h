#pragma once

#include "ImportRun.h"
#include "InsertSender.h"
#include "TableColumns.h"
#include "platform/RunReport.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quarrymark {

class Connection;
class UserInterface;
struct ErrorLocation;

// Resuming a stopped run from its report.json: every file the run did not finish goes on with the options,
// tables and server the report records, from its first line not stored, so that its table ends up holding
// exactly the rows one uninterrupted run would have stored. Before anything is sent:
//   - every file that goes on must be the one the run read: the same size and SHA-256 of its bytes on disk;
//   - every table that goes on must still be there with the columns the run saw;
//   - a batch whose COMMIT was sent and never answered (an in-doubt range) is settled: for a table the run
//     made, by its number of rows (which holds every earlier row of the file, and the range or not); for an
//     append table, which others may write to, by the person's answer.
// The resumed run writes a run folder and report of its own, which name the report resumed.

// What a resume does with an in-doubt range in an append table.
enum class InDoubtAnswer {
    Ask,       // the window: the person is asked
    Stored,    // taken as stored: the file goes on after the range
    NotStored, // taken as not stored: the range is sent again
    Refuse,    // the command line without --assume-in-doubt: nothing is resumed
};

// How a resume ended.
struct ResumeEnd
{
    enum class Status {
        Ran,          // the resumed run ran (its report says how it went)
        NothingToDo,  // every file of the run was settled
        Refused,      // a check failed; the person was told why, and nothing was sent
        InDoubtAsked, // an append table's in-doubt range needs an answer (InDoubtAnswer::Refuse); nothing sent
    };
    Status status = Status::Refused;
    // Refused or InDoubtAsked: what stopped it, in a sentence or two.
    QString message;
};

// Resumes the run whose report.json is at reportPath. The files, options, tables, server, port and database
// are the report's; the user and password are those of `login` (the report keeps no login). The table list,
// the runs folder and the test hooks are the context's.
ResumeEnd ResumeRun(const QString& reportPath, ImportRunContext& context, UserInterface& ui, InDoubtAnswer inDoubt,
                    const SendTuning& tuning = {});

// The options a file was read with, as its report entry keeps them (`options`), and back. Fields the reader
// does not know are passed over; a field missing keeps its default.
// The append table is named there too (the options know it by its place in the table list).
QJsonObject fileOptionsJson(const ImportOptions& options, const QString& appendTable);
ImportOptions fileOptionsFromJson(const QJsonObject& object);

// A report.json as a RunReport: fields it does not know are passed over, and a file whose outcome it does
// not know is read with none (unknownOutcome). Empty, with the reason in `error`, when it cannot be read.
struct RecordedRun
{
    RunReport report;
    QList<bool> unknownOutcome; // one per file
};
std::optional<RecordedRun> readRunReport(const QString& path, QString& error);

// The names and types of the table's columns, in order, as the report keeps them. Throws Failure when the server
// cannot be asked.
QList<ReportedColumn> reportedColumns(Connection& connection, const QString& table);
// The same of columns already read.
QList<ReportedColumn> reportedColumns(const QList<TableColumn>& read);
// The same for the run report, where a failure only leaves them out (a later resume then checks nothing of
// them).
QList<ReportedColumn> tableColumnsForReport(Connection& connection, const QString& table);

// A resumed file's entry in the new run's report before the file starts: what a later resume needs of it,
// taken from the run resumed.
FileReport startOfResumedFile(const ResumedFile& resumed);

// Whether a resume of the run would go on with some file: one the run did not finish (cancelled, not started,
// cut by a lost connection or by a server refusing writes, or without a connection), its report written.
bool canResume(const RunReport& report);

// The report.json of the newest run in the runs folder; empty when there is none.
QString newestRunReport(const QString& runsFolder);

} // namespace quarrymark
