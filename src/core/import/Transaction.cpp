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
    return run(kCommit);
}

TransactionAnswer Transaction::rollBack()
{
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
        return {!askInTransaction(m_connection)};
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
