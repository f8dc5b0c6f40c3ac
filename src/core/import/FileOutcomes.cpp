/*
 * Implements the SendOutcomes callbacks for one file. Each stored, replaced, duplicate or refused
 * line raises both the FileReport's counts and the RunTally shared by every file of the run.
 * Duplicates and refusals are also written to the run log, and refusals and send failures are
 * reported through the run's StepGuard.
 */
#include "FileOutcomes.h"

#include "platform/StepGuard.h"

#include <algorithm>

namespace quarrymark {

bool RunTally::stopping() const
{
    return guard.ui().cancelRequested() || guard.ui().stopRequested();
}

void FileOutcomes::lineStored(qint64 lineNumber, StoredBy by)
{
    ++m_file.rowsStored;
    // Only BulkLoad goes to its own count; any other way counts as by insert, and BoundInsert is
    // counted a second time on its own.
    ++(by == StoredBy::BulkLoad ? m_file.rowsByBulkLoad : m_file.rowsByInsert);
    if (by == StoredBy::BoundInsert)
        ++m_file.rowsByBoundInsert;
    ++m_run.rowsStored;
    // Zero means no line is stored yet; lines may be reported out of order, so the least and
    // greatest are kept.
    if (m_file.firstStoredLine == 0 || lineNumber < m_file.firstStoredLine)
        m_file.firstStoredLine = lineNumber;
    m_file.lastStoredLine = std::max(m_file.lastStoredLine, lineNumber);
}

void FileOutcomes::lineLeftOutAsDuplicate(const PendingLine& line)
{
    ++m_file.leftOutAsDuplicates;
    ++m_run.leftOutAsDuplicates;
    m_run.log.duplicateLine(m_file, m_format, line.raw);
}

void FileOutcomes::lineReplacedDuplicate(qint64 lineNumber)
{
    ++m_file.replacedDuplicates;
    ++m_run.replacedDuplicates;
    // A replaced duplicate also counts as a row stored by insert.
    lineStored(lineNumber, StoredBy::Insert);
}

void FileOutcomes::lineRefused(const PendingLine& line, FailureRecord record)
{
    ++m_file.linesRefused;
    m_file.lastRefusedLine = std::max(m_file.lastRefusedLine, line.number);
    ++m_run.linesRefused;
    m_run.log.refusedLine(m_file, m_format, line.raw, line.number, record.description);
    // The log is written before this check, so hidden refusals still reach the refused-lines
    // files. The flag lives on the RunTally, so one answer hides refusals for every later file.
    if (m_run.hideRefusals)
        return;
    if (m_run.guard.report(m_lineLabel, std::move(record)) == ErrorReportAnswer::HideFurtherRefusals)
        m_run.hideRefusals = true;
}

void FileOutcomes::sendFailed(FailureRecord record)
{
    if (record.lostConnection) {
        m_file.outcome = FileOutcome::ConnectionLost;
        m_file.lostConnection = record.lostConnection;
    }
    // When both flags are set, writesRefused is checked second and decides the outcome.
    if (record.writesRefused) {
        m_file.outcome = FileOutcome::ServerRefusedWrites;
        m_file.writesRefused = record.writesRefused;
    }
    m_run.guard.report(m_lineLabel, std::move(record));
}

bool FileOutcomes::stopRequested() const
{
    return m_run.stopping();
}

} // namespace quarrymark
