#include "AllOrNothing.h"

#include "RowTravel.h"
#include "ServerSession.h"
#include "SqlText.h"
#include "platform/Connection.h"
#include "platform/Failure.h"
#include "platform/StepGuard.h"

namespace quarrymark {

AllOrNothingFile::AllOrNothingFile(RunTally& run, FileReport& file, RefusedLinesFormat format, Setup setup)
    : FileOutcomes(run, setup.lineLabel, file, std::move(format)), m_run(run), m_file(file), m_setup(std::move(setup))
{
    m_file.allOrNothing = true;
}

void AllOrNothingFile::refuseFile(const QString& description, const QString& reason)
{
    FailureRecord record;
    record.description = description;
    record.filePath = m_file.path;
    m_run.guard.report(m_setup.lineLabel, std::move(record));
    m_file.outcome = FileOutcome::NotWhole;
    m_file.reason = reason;
}

bool AllOrNothingFile::begin(Connection& connection)
{
    try {
        startManualCommits(connection);
        if (m_setup.checksOff)
            switchKeyChecksOff(connection);
    } catch (const Failure& failure) {
        // Not a guard: the file's own report says what it means, with the server's words.
        refuseFile(QStringLiteral("The file %1 cannot be imported all or nothing: its session could not be set "
                                  "for one transaction (%2). Nothing was sent for it.")
                       .arg(m_file.path, failure.description()),
                   QStringLiteral("not sent: the session could not be set for one transaction"));
        return false;
    }
    return true;
}

bool AllOrNothingFile::fits(const RowTravel& travel, const WholeFileSize& size, Connection& connection)
{
    if (!travel.tuning.transactional) {
        refuseFile(QStringLiteral("The file %1 cannot be imported all or nothing: the table %2 has no transactions "
                                  "(its engine stores every row at once). Nothing was sent for it.")
                       .arg(m_file.path, m_setup.tableName),
                   QStringLiteral("not sent: the table has no transactions"));
        return false;
    }
    std::optional<WriteSetLimits> limits;
    try {
        limits = askWriteSetLimits(connection);
    } catch (const Failure&) {
        // Not a guard: a server that cannot say is taken to be no cluster node; a cluster that refuses the
        // transaction at its COMMIT rolls the file back all the same.
    }
    if (!limits)
        return true;
    if (limits->maxRows > 0 && size.lines > limits->maxRows) {
        refuseFile(QStringLiteral("The file %1 has %2 lines, more than the cluster takes in one transaction "
                                  "(wsrep_max_ws_rows is %3): it cannot be imported all or nothing. Nothing was "
                                  "sent for it.")
                       .arg(m_file.path)
                       .arg(size.lines)
                       .arg(limits->maxRows),
                   QStringLiteral("not sent: more lines than wsrep_max_ws_rows (%1)").arg(limits->maxRows));
        return false;
    }
    if (limits->maxBytes > 0 && size.bytes > limits->maxBytes) {
        refuseFile(QStringLiteral("The file %1 has %2 bytes, more than the cluster takes in one transaction "
                                  "(wsrep_max_ws_size is %3): it cannot be imported all or nothing. Nothing was "
                                  "sent for it.")
                       .arg(m_file.path)
                       .arg(size.bytes)
                       .arg(limits->maxBytes),
                   QStringLiteral("not sent: more bytes than wsrep_max_ws_size (%1)").arg(limits->maxBytes));
        return false;
    }
    return true;
}

void AllOrNothingFile::lineRefused(const PendingLine& line, FailureRecord record)
{
    if (m_firstRefused == 0)
        m_firstRefused = line.number;
    FileOutcomes::lineRefused(line, std::move(record));
}

void AllOrNothingFile::sendFailed(FailureRecord record)
{
    // Nothing of the file is stored once it is rolled back: the report's lines say so, from the file's first
    // line sent on, rather than what the batches had kept.
    const auto nothingStored = [this](LostConnectionLines& lines) {
        qint64 first = m_file.firstStoredLine;
        const auto consider = [&first](qint64 line) {
            if (line > 0 && (first == 0 || line < first))
                first = line;
        };
        if (lines.inDoubt)
            consider(lines.inDoubt->first);
        consider(lines.notStoredFrom);
        lines = LostConnectionLines{0, std::nullopt, first};
    };
    if (m_sendingEnded.isEmpty()) {
        if (record.lostConnection)
            m_sendingEnded = {RollbackCause::ConnectionLost, QStringLiteral("rolled back: the connection was lost")};
        else if (record.writesRefused)
            m_sendingEnded = {RollbackCause::WritesRefused,
                              QStringLiteral("rolled back: the server refused every write")};
        else
            m_sendingEnded = {RollbackCause::ServerError, QStringLiteral("rolled back: %1").arg(record.description)};
    }
    if (record.lostConnection) {
        m_connectionLost = true;
        nothingStored(*record.lostConnection);
    }
    if (record.writesRefused)
        nothingStored(*record.writesRefused);
    FileOutcomes::sendFailed(std::move(record));
}

AllOrNothingFile::NotKept AllOrNothingFile::whyNotKept() const
{
    if (m_firstRefused > 0)
        return {RollbackCause::LineRefused, QStringLiteral("rolled back: line %1 refused").arg(m_firstRefused)};
    if (!m_sendingEnded.isEmpty())
        return m_sendingEnded;
    if (!m_transaction.undone().isEmpty())
        return {RollbackCause::ServerUndid,
                QStringLiteral("rolled back: the server undid the transaction (%1)").arg(m_transaction.undone())};
    return {};
}

bool AllOrNothingFile::dropUnsent(Connection& connection)
{
    if (!m_setup.tableMadeHere)
        return false;
    m_file.tableDropped = dropTable(connection);
    return m_file.tableDropped;
}

bool AllOrNothingFile::finish(Connection& connection, const NotKept& stopped)
{
    NotKept why = whyNotKept();
    if (why.isEmpty())
        why = stopped;
    if (!why.isEmpty())
        return rollBack(connection, why);

    // The file's one COMMIT.
    const StatementsOutcome committed = Transaction(connection, true).commit();
    if (!committed.refused) {
        restoreChecks(connection);
        return false;
    }
    FailureRecord record;
    record.description = committed.error;
    record.errorCode = committed.errorCode;
    record.filePath = m_file.path;
    if (committed.connectionLost) {
        // The server may have kept the whole file, or nothing of it: the table stays as it is.
        LostConnectionLines lines;
        if (m_file.firstStoredLine > 0)
            lines.inDoubt = LineRange{m_file.firstStoredLine, m_file.lastStoredLine};
        record.lostConnection = lines;
        m_file.lostConnection = lines;
        // Rows count as stored once committed: these are in doubt, as the range says, and none is known stored.
        forgetStoredRows();
        m_file.outcome = FileOutcome::InDoubt;
        m_file.reason = QStringLiteral("in doubt: the COMMIT was sent and never answered; the table is kept");
        m_run.guard.report(m_setup.lineLabel, std::move(record));
        return false;
    }
    m_run.guard.report(m_setup.lineLabel, std::move(record));
    return rollBack(connection, {RollbackCause::CommitRefused,
                                 QStringLiteral("rolled back: the COMMIT was refused (%1)").arg(committed.error)});
}

bool AllOrNothingFile::rollBack(Connection& connection, const NotKept& why)
{
    if (!m_connectionLost && !connection.lostConnection()) {
        // A ROLLBACK that fails leaves the transaction to the server, which undoes it as the connection closes.
        Transaction(connection, true).rollBack();
        restoreChecks(connection);
    }
    forgetStoredRows();
    // Nothing of the file was left out either. (A file in doubt keeps its duplicates file: it may be stored.)
    m_run.log.forgetDuplicates(m_file);
    m_file.outcome = FileOutcome::RolledBack;
    m_file.reason = why.reason;
    m_file.rollbackCause = why.cause;
    if (!m_setup.tableMadeHere)
        return false;
    m_file.tableDropped = dropTable(connection);
    if (!m_file.tableDropped)
        m_file.reason += QStringLiteral("; the table could not be dropped");
    return m_file.tableDropped;
}

void AllOrNothingFile::forgetStoredRows()
{
    m_run.rowsStored -= m_file.rowsStored;
    m_run.leftOutAsDuplicates -= m_file.leftOutAsDuplicates;
    m_run.replacedDuplicates -= m_file.replacedDuplicates;
    m_file.rowsStored = 0;
    m_file.leftOutAsDuplicates = 0;
    m_file.replacedDuplicates = 0;
    m_file.rowsByInsert = 0;
    m_file.rowsByBulkLoad = 0;
    m_file.rowsByBoundInsert = 0;
    m_file.firstStoredLine = 0;
    m_file.lastStoredLine = 0;
}

void AllOrNothingFile::restoreChecks(Connection& connection)
{
    if (!m_setup.checksOff)
        return;
    try {
        restoreKeyChecks(connection);
    } catch (const Failure&) {
        // Not a guard: the session ends with the file; a setting it cannot take back goes with it.
    }
}

bool AllOrNothingFile::dropTable(Connection& connection)
{
    const QString drop = buildDropTable(m_setup.tableName);
    if (!m_connectionLost && !connection.lostConnection()) {
        try {
            connection.execute(drop);
            return true;
        } catch (const Failure&) {
            // Not a guard: a connection of its own tries once more, and that one reports.
        }
    }
    return m_run.guard.step(m_setup.lineLabel, [&] { m_setup.openConnection()->execute(drop); });
}

} // namespace quarrymark
