#pragma once

#include "OnDuplicate.h"
#include "Transaction.h"
#include "platform/ErrorReport.h"

#include <QByteArray>

#include <algorithm>

#include <vector>

namespace quarrymark {

// How the rows of a file travel to the server.
struct SendTuning
{
    // One statement per line, each waited for: the plain way, kept as the yardstick the batched way is
    // held to.
    bool lineByLine = false;
    // Several lines as one multi-row statement where the table allows it.
    bool multiRow = true;
    int maxLinesPerBatch = 2000;
    qsizetype maxBatchBytes = 1 << 20;
    // Whether the table's rows wait for COMMIT (and may be undone with their transaction); known per table.
    bool transactional = true;
    // Rows the server is sure to take go to a table made in this run by LOAD DATA LOCAL, in chunks of at most
    // this many lines or bytes, each a transaction of its own.
    bool bulkLoad = true;
    int bulkLoadChunkLines = 20000;
    qsizetype bulkLoadChunkBytes = 2 << 20;
    // A file that goes all or nothing into a table this run made: the session's unique and foreign key checks
    // off for its one transaction (the table has no key for them to check). Measured slower than with them on
    // (scripts/bench, all_or_nothing_key_checks_off_vs_load_data_ratio=), so off by default.
    bool wholeFileChecksOff = false;
};

// One data line on its way: its number in the file, its INSERT and its text as read.
struct PendingLine
{
    qint64 number = 0;
    // Its whole INSERT: the sender's prefix, the row "(...)" and ";". A line sent alone goes as it is, never
    // copied: a long line's statement is held once.
    QByteArray statement;
    QByteArray text; // UTF-8, as the reports quote it
    QByteArray raw;  // the bytes as they stand in the file
};

// Which way a stored line travelled.
enum class StoredBy { Insert, BoundInsert, BulkLoad };

// What the sender learns about the lines of a file, as it learns it: which are stored (committed), which
// the server refused, and the failures that are not about one line.
class SendOutcomes
{
public:
    virtual ~SendOutcomes() = default;

    virtual void lineStored(qint64 lineNumber, StoredBy by) = 0;
    // With a policy for duplicates, once the line's transaction is committed: the table already held its key,
    // and the line was left out (the row stayed as it was), or its row was replaced by the line (it is stored
    // too: lineStored is not called for it).
    virtual void lineLeftOutAsDuplicate(const PendingLine& line) = 0;
    virtual void lineReplacedDuplicate(qint64 lineNumber) = 0;
    // The record carries the server's words and the line; its location and label are the run's to give.
    virtual void lineRefused(const PendingLine& line, FailureRecord record) = 0;
    // A failure that is not one line's (a refused COMMIT), or the end of the file's sending: the connection
    // went away (record.lostConnection), or the server refused every write (record.writesRefused).
    virtual void sendFailed(FailureRecord record) = 0;
    // Whether the person asked the run to stop: a wait before a line is sent again ends there.
    virtual bool stopRequested() const { return false; }
};

// Sends the INSERT statements of one file in batches, each in a transaction of its own, while the next
// batch is being prepared. The outcome is the one of sending every statement alone: a refused line is
// reported with its own message, in line order, the lines before it stay and the lines after it are sent.
// When the connection is lost, or the server refuses every write (a table or disk full, read-only, ...), that
// is reported once, with which lines are stored, and the rest of the file is dropped. A lost conflict is sent
// again after a short wait, during which the connection's wait hook runs; a stop asked for meanwhile ends the
// file there, the lines not committed left unstored.
class InsertSender
{
public:
    // insertPrefix: the text every statement starts with ("INSERT INTO `name` VALUES"); maxAllowedPacket: the
    // server's packet limit. The tuning says whether the table takes several lines in one statement with the
    // same outcome (multiRow: a transactional engine, no trigger, a strict SQL mode). With a policy for
    // duplicates, each statement ends in ON DUPLICATE KEY UPDATE and the tuning sends single-row statements:
    // the rows each one changed tell the line's fate.
    // wholeFile: the file goes in one transaction, which the batches end at savepoints of (see Transaction).
    InsertSender(Connection& connection, SendOutcomes& outcomes, QString filePath, QByteArray insertPrefix,
                 qsizetype maxAllowedPacket, const SendTuning& tuning,
                 DuplicatePolicy onDuplicate = DuplicatePolicy::Report, FileTransaction* wholeFile = nullptr);

    void add(PendingLine line);
    // Sends what is left and waits for it.
    void finish();
    // Sends every line added so far and waits for their outcome, so that a report made next comes after
    // theirs; more lines may follow.
    void flush();
    // Stops: the batch in flight is settled, the lines not yet sent are dropped.
    void abandon();
    // Whether nothing more goes for this file: the connection went, the server refused every write, or a stop
    // was asked for while a line waited to be sent again (then cancelled() too).
    bool ended() const { return m_ended; }
    bool cancelled() const { return m_cancelled; }
    // The file's one transaction, when it goes all or nothing; the bulk loader's chunks end inside it too.
    FileTransaction* wholeFile() const { return m_wholeFile; }

    // Lines stored another way (a bulk load) count for what a lost connection's report says is stored.
    void noteStoredThrough(qint64 lineNumber) { m_storedThrough = std::max(m_storedThrough, lineNumber); }
    qint64 storedThrough() const { return m_storedThrough; }

    // Why the file's sending ends: the connection went (the lines on their way with their COMMIT in doubt, or
    // surely not stored), or the server refused every write.
    enum class FileEnd { ConnectionLost, InDoubt, WritesRefused };
    // Reports once that the file ends while the lines from firstUnsettled on were not yet known to be stored
    // (in doubt up to lastInDoubt, or else lastOfBatch, when their COMMIT had been sent), and drops the lines
    // not yet sent. Another way of sending (a bulk load) ends the file through here too.
    void endFile(const StatementsOutcome& outcome, qint64 firstUnsettled, qint64 lastOfBatch, FileEnd why,
                 qint64 lastInDoubt = 0);

private:
    struct Batch
    {
        std::vector<PendingLine> lines;
        qsizetype bytes = 0;
        bool multiRow = false;
    };
    using Indexes = std::vector<std::size_t>;
    struct SinglyProgress;
    // What came of a COMMIT: the lines are stored, they are to go again (the transaction was undone by a lost
    // conflict), or neither (reported, or the file ended).
    enum class Commit { Stored, SendAgain, Failed };

    void sendAlone(PendingLine line);
    bool isFull(const Batch& batch, qsizetype nextBytes) const;
    void dispatch();
    void settle();
    // Sends the batch's lines one statement each (several to a text) and deals with their outcome.
    void sendSingly(const Batch& batch, bool alreadySent);
    // Deals with the refusal of one of the lines sent singly; false when the batch ends there.
    bool settleRefusal(const Batch& batch, SinglyProgress& progress, const StatementsOutcome& outcome);
    // Keeps the rows changed by each of the first `ran` pending lines, which went in.
    static void noteRan(SinglyProgress& progress, const StatementsOutcome& outcome, std::size_t ran);
    // Commits what went in; attempts counts the batch's tries.
    Commit commit(const Batch& batch, const Indexes& uncommitted, int& attempts);
    // Reports a refused line; false when the line, sent again alone, went in after all (the rows it changed
    // then in affectedAlone).
    bool reportRefusal(const PendingLine& line, const StatementsOutcome& outcome, quint64& affectedAlone);
    // Whether the server undid the whole transaction, taking the uncommitted lines with it.
    bool transactionUndone();
    // Undoes the batch's open transaction; false when even that failed (the connection went, or the server
    // refuses writes: reported).
    bool rollBack(const Batch& batch, std::size_t firstUncommitted);
    // Waits before the attempt'th try of a lost conflict; false when a stop was asked for (the file ends).
    bool waitBeforeRetry(int attempt);
    // The server refused every write, at the line `refused` of the batch: the lines before it that went in
    // are committed if the server lets them be, and the file ends with one report.
    void endRefusedWrites(const Batch& batch, const SinglyProgress& progress, std::size_t refused,
                          const StatementsOutcome& outcome);
    // The lines are committed: each is told as stored or, by the rows its statement changed (when known),
    // as a duplicate left out or replaced.
    void stored(const Batch& batch, const Indexes& lines, const std::vector<quint64>* affected = nullptr);
    void settled(const PendingLine& line, quint64 affectedRows);
    QByteArray singleStatementsText(const Batch& batch, const Indexes& lines) const;
    QByteArray multiRowText(const Batch& batch) const;
    FailureRecord lineRecord(const PendingLine& line, const QString& description, unsigned int errorCode) const;
    FailureRecord tooLongRecord(const PendingLine& line, qsizetype statementBytes) const;

    Connection& m_connection;
    SendOutcomes& m_outcomes;
    FileTransaction* m_wholeFile;
    Transaction m_transaction;
    QString m_filePath;
    QByteArray m_prefix;
    qsizetype m_maxAllowedPacket;
    qsizetype m_maxStatementBytes;
    SendTuning m_tuning;
    DuplicatePolicy m_onDuplicate;
    Batch m_building;
    Batch m_inFlight;
    bool m_hasInFlight = false;
    bool m_ended = false;
    bool m_cancelled = false;
    bool m_finishing = false;
    qint64 m_storedThrough = 0;
};

} // namespace quarrymark
