#pragma once

#include <QByteArray>

#include <vector>

namespace quarrymark {

class Connection;
class StepGuard;
struct StatementsOutcome;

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
};

// Sends the INSERT statements of one file in batches, each in a transaction of its own, while the next
// batch is being prepared. The outcome is the one of sending every statement alone: a refused line is
// reported with its own message, in line order, the lines before it stay and the lines after it are sent.
// When the connection is lost, that is reported once and the rest of the file is dropped.
class InsertSender
{
public:
    // insertPrefix: the text every statement starts with ("INSERT INTO `name` VALUES"); multiRow: whether
    // the table takes several lines in one statement with the same outcome (a transactional engine, no
    // auto-increment column, no trigger).
    InsertSender(Connection& connection, StepGuard& guard, int lineLabel, QByteArray insertPrefix, bool multiRow,
                 const SendTuning& tuning);

    void add(QByteArray statement);
    // Sends what is left and waits for it.
    void finish();
    bool connectionLost() const { return m_connectionLost; }

private:
    struct Batch
    {
        std::vector<QByteArray> statements;
        qsizetype bytes = 0;
        bool multiRow = false;

        std::vector<std::size_t> allLines() const;
    };

    bool isFull(const Batch& batch, qsizetype nextBytes) const;
    void dispatch();
    void settle();
    // Sends the batch's statements one statement each (several to a text) and deals with their outcome.
    void sendSingly(const Batch& batch, bool alreadySent);
    // Reports a refused line; false when the line, sent again alone, went in after all.
    bool reportRefusal(const QByteArray& statement, const StatementsOutcome& outcome);
    // Whether the server undid the whole transaction (a deadlock; a lock-wait time-out where the server
    // is set up so), taking the uncommitted lines with it.
    bool wholeTransactionUndone(const StatementsOutcome& outcome, const std::vector<std::size_t>& uncommitted);
    QByteArray singleStatementsText(const Batch& batch, const std::vector<std::size_t>& lines) const;
    QByteArray multiRowText(const Batch& batch) const;
    void reportLost(const QString& error);

    Connection& m_connection;
    StepGuard& m_guard;
    int m_lineLabel;
    QByteArray m_prefix;
    bool m_multiRow;
    SendTuning m_tuning;
    Batch m_building;
    Batch m_inFlight;
    bool m_hasInFlight = false;
    bool m_connectionLost = false;
};

} // namespace quarrymark
