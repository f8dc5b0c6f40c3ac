#include "Transaction.h"

#include "ServerSession.h"
#include "SqlText.h"
#include "platform/Failure.h"
#include "platform/ServerErrors.h"

namespace quarrymark {

StatementsOutcome Transaction::run(const char* statement)
{
    m_connection.sendStatements(QByteArray(statement));
    return m_connection.readStatementsOutcome();
}

StatementsOutcome Transaction::commit()
{
    if (!m_wholeFile)
        return run(kCommit);
    const StatementsOutcome outcome = run(kKeepSavepoint);
    if (!outcome.refused)
        m_wholeFile->noteSavepoint();
    return outcome;
}

TransactionAnswer Transaction::rollBack()
{
    if (m_wholeFile && m_wholeFile->hasSavepoint()) {
        const StatementsOutcome outcome = run(kRollbackToSavepoint);
        if (!outcome.refused)
            return {true};
        if (outcome.connectionLost)
            return {false, outcome};
        // The savepoint is gone with the transaction the server undid: the batch is undone, and so is what the
        // file had kept.
        m_wholeFile->noteUndone(outcome.error);
        return {true};
    }
    const StatementsOutcome outcome = run(kRollback);
    if (!outcome.refused)
        return {true};
    if (!outcome.connectionLost) {
        // A node cut off from its cluster refuses even the ROLLBACK, and ends the transaction all the same.
        TransactionAnswer looked = lookForUndone();
        if (looked.undone || looked.failure)
            return looked;
    }
    // Otherwise nothing more can be done on this connection (a node told to reject clients' statements keeps
    // the transaction open, refusing its ROLLBACK).
    return {false, outcome, !outcome.connectionLost && servererror::refusesWrites(outcome.errorCode, outcome.error)};
}

TransactionAnswer Transaction::lookForUndone()
{
    if (!m_transactional)
        return {};
    try {
        const bool undone = !askInTransaction(m_connection);
        if (undone && m_wholeFile && m_wholeFile->hasSavepoint())
            m_wholeFile->noteUndone({});
        return {undone};
    } catch (const Failure& failure) {
        // Not a guard: the question failed. When the connection went, that is the news; otherwise the rows are
        // taken to be where they were.
        if (!m_connection.lostConnection())
            return {};
        StatementsOutcome lost;
        lost.refused = true;
        lost.connectionLost = true;
        lost.error = failure.description();
        lost.errorCode = failure.errorCode();
        return {false, lost};
    }
}

} // namespace quarrymark
