#pragma once

#include "platform/Connection.h"

#include <optional>

namespace quarrymark {

// What ending or looking at a transaction came to.
struct TransactionAnswer
{
    // After a rollback: the transaction is gone, undone by the ROLLBACK or ended by a server that refused the
    // ROLLBACK all the same (a node cut off from its cluster). After a look: the server undid it by itself.
    bool undone = false;
    // Why it is not, when something failed: the server's or the client library's words, connectionLost set
    // when the connection went. After a look, only a connection that went while it was asked is told.
    std::optional<StatementsOutcome> failure{};
    // After a rollback that failed: the server refuses writes and keeps the transaction open (a node told to
    // reject clients' statements), rather than the connection going.
    bool writesRefused = false;
};

// The one transaction of a file that goes all or nothing, as the batches and chunks inside it see it: each of
// them ends at a savepoint rather than a COMMIT, and the file's end commits or rolls back the whole. Shared by
// the sender and the bulk loader of the file, which send on the same connection.
class FileTransaction
{
public:
    // Whether a savepoint holds what was kept so far (before the first, a rollback undoes everything).
    bool hasSavepoint() const { return m_hasSavepoint; }
    void noteSavepoint() { m_hasSavepoint = true; }
    // The server undid the whole transaction by itself (a deadlock, say): what was kept is gone, so the file
    // cannot be committed any more. Keeps the first reason.
    void noteUndone(const QString& why)
    {
        if (m_undone.isEmpty())
            m_undone = why.isEmpty() ? QStringLiteral("the server undid the transaction") : why;
    }
    const QString& undone() const { return m_undone; }

private:
    bool m_hasSavepoint = false;
    QString m_undone;
};

// The transaction of an import connection whose session leaves every COMMIT to the import
// (startManualCommits): a batch or a chunk goes in it and is then committed or rolled back here. The rows of a
// table without transactions are stored the moment their statement runs, and nothing of them is ever undone.
// Inside a file's one transaction (wholeFile), a commit keeps the batch at a savepoint and a rollback undoes the
// batch alone.
class Transaction
{
public:
    Transaction(Connection& connection, bool transactional, FileTransaction* wholeFile = nullptr)
        : m_connection(connection), m_transactional(transactional), m_wholeFile(wholeFile)
    {
    }

    // Sends COMMIT and waits for its answer.
    StatementsOutcome commit();
    // Undoes the open transaction. When that fails, nothing more can be done on this connection: the lines not
    // committed are not stored, and the server undoes them when the connection closes.
    TransactionAnswer rollBack();
    // Whether the server undid the whole transaction after a refusal, taking the rows not committed with it (a
    // deadlock, a lock-wait time-out where the server is set up so, a cluster's certification failure). When the
    // server cannot be asked, the rows are taken to be where they were.
    TransactionAnswer lookForUndone();

private:
    StatementsOutcome run(const char* statement);

    Connection& m_connection;
    bool m_transactional;
    FileTransaction* m_wholeFile;
};

} // namespace quarrymark
