#pragma once

#include "InsertSender.h"
#include "RunLog.h"
#include "platform/RunReport.h"

namespace quarrymark {

class StepGuard;

// What the files of a run share as their lines are sent: the run's counts for the progress, its refused-lines
// log, its error reports, and whether the person asked to see no more refused lines.
struct RunTally
{
    RunTally(RunLog& runLog, StepGuard& runGuard) : log(runLog), guard(runGuard) {}

    // Whether the run is to stop at this point: the person cancelled it, or the program is ending.
    bool stopping() const;

    RunLog& log;
    StepGuard& guard;
    qint64 rowsStored = 0;
    qint64 linesRefused = 0;
    qint64 leftOutAsDuplicates = 0;
    qint64 replacedDuplicates = 0;
    bool hideRefusals = false;
};

// Where one file's sending reports: every refused line with its own error report, in line order, unless the
// person asked to see no more of them; each refused line also goes to the run's refused-lines files, and
// every line's fate to the file's counts and the run's.
class FileOutcomes : public SendOutcomes
{
public:
    FileOutcomes(RunTally& run, int lineLabel, FileReport& file, RefusedLinesFormat format)
        : m_run(run), m_lineLabel(lineLabel), m_file(file), m_format(std::move(format))
    {
    }

    void lineStored(qint64 lineNumber, StoredBy by) override;
    void lineRefused(const PendingLine& line, FailureRecord record) override;
    // A duplicate left out goes beside the refused lines, to the file's duplicates file.
    void lineLeftOutAsDuplicate(const PendingLine& line) override;
    void lineReplacedDuplicate(qint64 lineNumber) override;
    void sendFailed(FailureRecord record) override;
    bool stopRequested() const override;

private:
    RunTally& m_run;
    int m_lineLabel;
    FileReport& m_file;
    RefusedLinesFormat m_format;
};

} // namespace quarrymark
