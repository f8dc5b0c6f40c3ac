#pragma once

#include "FileOutcomes.h"
#include "Transaction.h"

#include <QString>

#include <functional>
#include <memory>

namespace quarrymark {

class Connection;
struct RowTravel;

// A file that goes all or nothing: its rows travel as always (batches, bulk-load chunks), but inside one
// transaction whose batches end at savepoints (FileTransaction), and the file's end commits the whole or rolls
// it back. What the lines meet is reported as always (a refused line has its error report and its place in the
// refused-lines file); the first thing that means the file cannot be kept ends the sending, and the file's
// counts then say that nothing of it is stored.
class AllOrNothingFile : public FileOutcomes
{
public:
    // What the file's end needs beyond the connection: the run's step guard, and a way to open a connection
    // of its own when the file's one went (to drop the table it made).
    struct Setup
    {
        int lineLabel = 0;
        // The table was made by this run for this file (it is dropped again when the file is rolled back).
        bool tableMadeHere = false;
        QString tableName;
        // Whether the key checks of the session are switched off for a table the run made (see SendTuning).
        bool checksOff = false;
        std::function<std::unique_ptr<Connection>()> openConnection;
    };

    AllOrNothingFile(RunTally& run, FileReport& file, RefusedLinesFormat format, Setup setup);

    // Why the file is not kept: its cause as data, and the report's words ("rolled back: cancelled").
    struct NotKept
    {
        RollbackCause cause = RollbackCause::None;
        QString reason;

        bool isEmpty() const { return reason.isEmpty(); }
    };

    // Makes the session hold the file in one transaction; false when the file cannot go so (reported, the
    // file's outcome and reason set): nothing is to be sent for it.
    bool begin(Connection& connection);
    // How big the file's transaction will be, at most: its lines and its bytes.
    struct WholeFileSize
    {
        qint64 lines = 0;
        qint64 bytes = 0;
    };
    // Whether the table the rows go to can hold them in one transaction, once how they travel is chosen (its
    // engine has transactions, and a cluster takes a transaction of the file's size); false as begin.
    bool fits(const RowTravel& travel, const WholeFileSize& size, Connection& connection);

    FileTransaction* transaction() { return &m_transaction; }
    // Whether the file can no longer be kept: a line was refused, the connection went, the server refused
    // every write or undid the transaction. The run stops sending its lines then.
    bool broken() const { return !whyNotKept().isEmpty(); }

    // Once every line is sent (or the sending stopped): commits the file, or rolls it back (and drops the table
    // the run made for it); stopped says why the file's lines were not all sent, when the sending did not say
    // (a cancel, a read that failed), empty when they were. Says whether the table is gone.
    bool finish(Connection& connection, const NotKept& stopped);
    // After begin or fits refused the file: drops the table the run made for it. Says whether it is gone.
    bool dropUnsent(Connection& connection);

    void lineRefused(const PendingLine& line, FailureRecord record) override;
    void sendFailed(FailureRecord record) override;

private:
    NotKept whyNotKept() const;
    // The file is not kept: nothing of it is stored; a table made for it is dropped.
    bool rollBack(Connection& connection, const NotKept& why);
    void forgetStoredRows();
    void restoreChecks(Connection& connection);
    bool dropTable(Connection& connection);
    // Nothing is sent: the report, the outcome and the reason say why.
    void refuseFile(const QString& description, const QString& reason);

    RunTally& m_run;
    FileReport& m_file;
    Setup m_setup;
    FileTransaction m_transaction;
    qint64 m_firstRefused = 0;
    // Why the sending ended, when it did: the connection went, or the server refused every write.
    NotKept m_sendingEnded;
    bool m_connectionLost = false;
};

} // namespace quarrymark
