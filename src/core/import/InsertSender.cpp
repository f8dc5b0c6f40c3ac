#include "InsertSender.h"

#include "platform/Connection.h"
#include "platform/Failure.h"
#include "platform/TextDecoding.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>

namespace quarrymark {
namespace {

const QByteArray kCommit("COMMIT");

// Server error numbers the sender treats apart.
constexpr unsigned int kParseError = 1064;
constexpr unsigned int kPacketTooLarge = 1153;

// Refusals that say nothing about the line: the transaction lost a conflict with another one (a deadlock; on
// a cluster, a certification failure) or the server could not commit for a moment (a cluster changing its
// members). Such a line is sent again, as line-by-line sending on one server would have stored it; each round
// of a conflict lets one side through, so a line that still loses after this many tries is reported.
constexpr int kConflictRetries = 30;

// A cluster node cut off from the cluster's majority (a partition, or on its way out while shutting down)
// refuses every new write, and every COMMIT, until it belongs again; it is not the line's fault.
constexpr unsigned int kNodeNotReady = 1047;

bool isConflict(unsigned int errorCode)
{
    constexpr unsigned int kDeadlock = 1213;
    constexpr unsigned int kErrorDuringCommit = 1180;
    // A cluster node aborting a statement while it loads the table's trigger reports the trigger's body as
    // broken ("Query was empty"); a trigger that is really broken is reported once the retries are spent.
    constexpr unsigned int kTriggerAbortedWhileLoading = 1711;
    return errorCode == kDeadlock || errorCode == kErrorDuringCommit || errorCode == kTriggerAbortedWhileLoading ||
           errorCode == kNodeNotReady;
}

// A refusal of the node rather than of the lines: once it outlasts the tries, no line would fare better, so
// the file ends there with one report, as when the connection goes.
bool nodeRefusesWrites(unsigned int errorCode)
{
    return errorCode == kNodeNotReady;
}

std::vector<std::size_t> allOf(std::size_t count)
{
    std::vector<std::size_t> lines(count);
    std::iota(lines.begin(), lines.end(), std::size_t(0));
    return lines;
}

QString lineStart(const QByteArray& text)
{
    return utf8TextStart(text, FailureRecord::kLineStartLength);
}

} // namespace

InsertSender::InsertSender(Connection& connection, SendOutcomes& outcomes, QString filePath, QByteArray insertPrefix,
                           bool multiRow, qsizetype maxAllowedPacket, const SendTuning& tuning)
    : m_connection(connection), m_outcomes(outcomes), m_filePath(std::move(filePath)),
      m_prefix(std::move(insertPrefix)), m_multiRow(multiRow && tuning.multiRow), m_maxAllowedPacket(maxAllowedPacket),
      m_maxStatementBytes(longestStatement(maxAllowedPacket)), m_tuning(tuning)
{
    m_tuning.maxBatchBytes = std::min(m_tuning.maxBatchBytes, m_maxStatementBytes);
}

FailureRecord InsertSender::lineRecord(const PendingLine& line, const QString& description,
                                       unsigned int errorCode) const
{
    FailureRecord record;
    record.description = description;
    record.errorCode = errorCode;
    record.filePath = m_filePath;
    record.lineNumber = line.number;
    record.lineStart = lineStart(line.text);
    return record;
}

FailureRecord InsertSender::tooLongRecord(const PendingLine& line, qsizetype statementBytes) const
{
    return lineRecord(line,
                      QStringLiteral("The statement of line %1 has %2 bytes, more than the server accepts (its "
                                     "max_allowed_packet is %3 bytes).")
                          .arg(line.number)
                          .arg(statementBytes)
                          .arg(m_maxAllowedPacket),
                      kPacketTooLarge);
}

void InsertSender::add(PendingLine line)
{
    if (m_connectionLost)
        return;
    const qsizetype bytes = line.statement.size();
    if (m_tuning.lineByLine || bytes > m_maxStatementBytes) {
        // Sent (or refused) on its own, after everything before it has been settled, so reports keep their order.
        if (!m_building.lines.empty())
            dispatch();
        settle();
        if (!m_connectionLost)
            sendAlone(std::move(line));
        return;
    }
    if (isFull(m_building, bytes))
        dispatch();
    m_building.bytes += bytes;
    m_building.lines.push_back(std::move(line));
}

void InsertSender::sendAlone(PendingLine line)
{
    if (line.statement.size() > m_maxStatementBytes) {
        // The server would drop the connection on such a statement; it is refused here instead.
        m_outcomes.lineRefused(line, tooLongRecord(line, line.statement.size()));
        return;
    }
    // Line by line, the session commits every statement by itself.
    m_connection.sendStatements(line.statement);
    const StatementsOutcome outcome = m_connection.readStatementsOutcome();
    if (!outcome.refused) {
        m_outcomes.lineStored(line.number, StoredBy::Insert);
        m_storedThrough = line.number;
    } else if (outcome.connectionLost) {
        // A statement that commits itself may have been stored before the answer was lost.
        reportLost(outcome, line.number, line.number, true);
    } else {
        m_outcomes.lineRefused(line, lineRecord(line, outcome.error, outcome.errorCode));
    }
}

bool InsertSender::isFull(const Batch& batch, qsizetype nextBytes) const
{
    if (batch.lines.empty())
        return false;
    // A multi-row text carries the prefix once; a text of single statements carries it every time, which the
    // byte count already holds: both stay within the limit.
    return int(batch.lines.size()) >= m_tuning.maxLinesPerBatch || batch.bytes + nextBytes > m_tuning.maxBatchBytes;
}

void InsertSender::finish()
{
    m_finishing = true;
    flush();
}

void InsertSender::flush()
{
    if (!m_building.lines.empty())
        dispatch();
    settle();
}

void InsertSender::abandon()
{
    m_building = {};
    settle();
}

// Waits for the batch in flight, then sends the one just prepared: the server works on a batch while the
// next one is being built.
void InsertSender::dispatch()
{
    settle();
    if (m_connectionLost) {
        m_building = {};
        return;
    }
    m_inFlight = std::move(m_building);
    m_building = {};
    m_inFlight.multiRow = m_multiRow && m_inFlight.lines.size() > 1;
    m_connection.sendStatements(m_inFlight.multiRow ? multiRowText(m_inFlight)
                                                    : singleStatementsText(m_inFlight, allOf(m_inFlight.lines.size())));
    m_hasInFlight = true;
}

void InsertSender::settle()
{
    if (!m_hasInFlight)
        return;
    m_hasInFlight = false;
    const Batch batch = std::move(m_inFlight);
    m_inFlight = {};
    if (!batch.multiRow) {
        sendSingly(batch, true);
        return;
    }
    const Indexes all = allOf(batch.lines.size());
    int attempts = 0;
    for (;;) {
        const StatementsOutcome outcome = m_connection.readStatementsOutcome();
        if (outcome.connectionLost) {
            reportLost(outcome, batch.lines.front().number, batch.lines.back().number, false);
            return;
        }
        if (outcome.refused) {
            if (!isConflict(outcome.errorCode) || ++attempts > kConflictRetries) {
                if (nodeRefusesWrites(outcome.errorCode)) {
                    reportLost(outcome, batch.lines.front().number, batch.lines.back().number, false);
                    return;
                }
                // The server undid the whole statement; sending the lines one by one finds each refused line
                // and its own message. They start a new transaction: the batch's one held nothing else, and a
                // Galera node was seen to replicate the undone statement's rows with the transaction that went
                // on after it, which the other nodes could not apply (duplicate keys): they voted it out.
                if (!rollBack(batch, 0))
                    return;
                sendSingly(batch, false);
                return;
            }
            // A lost conflict: the same statement goes again, in a transaction surely new.
            if (!rollBack(batch, 0))
                return;
            waitBeforeRetry(attempts);
        } else {
            bool rolledBack = false;
            if (commit(batch, all, rolledBack, attempts)) {
                stored(batch, all);
                return;
            }
            if (!rolledBack || m_connectionLost)
                return;
        }
        m_connection.sendStatements(multiRowText(batch));
    }
}

void InsertSender::sendSingly(const Batch& batch, bool alreadySent)
{
    Indexes pending = allOf(batch.lines.size());
    // Lines that went in since the batch's transaction began, not yet committed.
    Indexes uncommitted;
    // Tries per line of the batch, and per batch for its COMMIT.
    std::vector<int> retries(batch.lines.size(), 0);
    int commitRetries = 0;
    for (;;) {
        if (!pending.empty()) {
            if (!alreadySent)
                m_connection.sendStatements(singleStatementsText(batch, pending));
            alreadySent = false;
            const StatementsOutcome outcome = m_connection.readStatementsOutcome();
            if (outcome.connectionLost) {
                const std::size_t first = uncommitted.empty() ? pending.front() : uncommitted.front();
                reportLost(outcome, batch.lines[first].number, batch.lines.back().number, false);
                return;
            }
            if (outcome.refused) {
                // The server ran the statements before the refused one and stopped there.
                const std::size_t ran = std::min(std::size_t(outcome.succeeded), pending.size());
                uncommitted.insert(uncommitted.end(), pending.begin(), pending.begin() + ran);
                const std::size_t refused = pending[ran];
                Indexes rest(pending.begin() + ran + 1, pending.end());
                if (isConflict(outcome.errorCode) && ++retries[refused] <= kConflictRetries) {
                    // Not the line's fault: the transaction is undone for certain, and it goes again with the
                    // lines the transaction held.
                    if (!rollBack(batch, uncommitted.empty() ? refused : uncommitted.front()))
                        return;
                    rest.insert(rest.begin(), refused);
                    std::sort(uncommitted.begin(), uncommitted.end());
                    rest.insert(rest.begin(), uncommitted.begin(), uncommitted.end());
                    uncommitted.clear();
                    waitBeforeRetry(retries[refused]);
                } else if (nodeRefusesWrites(outcome.errorCode)) {
                    const std::size_t first = uncommitted.empty() ? refused : uncommitted.front();
                    if (rollBack(batch, first))
                        reportLost(outcome, batch.lines[first].number, batch.lines.back().number, false);
                    return;
                } else if (!reportRefusal(batch.lines[refused], outcome)) {
                    uncommitted.push_back(refused);
                }
                if (m_connectionLost)
                    return;
                if (!uncommitted.empty() && transactionUndone()) {
                    // Sent alone, each of these lines would have stayed: they go again.
                    std::sort(uncommitted.begin(), uncommitted.end());
                    rest.insert(rest.begin(), uncommitted.begin(), uncommitted.end());
                    uncommitted.clear();
                }
                if (m_connectionLost)
                    return;
                pending = std::move(rest);
                continue;
            }
            uncommitted.insert(uncommitted.end(), pending.begin(), pending.end());
            pending.clear();
        }
        if (uncommitted.empty())
            return;
        bool rolledBack = false;
        if (commit(batch, uncommitted, rolledBack, commitRetries)) {
            stored(batch, uncommitted);
            return;
        }
        if (!rolledBack || m_connectionLost)
            return;
        pending = std::move(uncommitted);
        uncommitted.clear();
    }
}

bool InsertSender::rollBack(const Batch& batch, std::size_t firstUncommitted)
{
    m_connection.sendStatements(QByteArrayLiteral("ROLLBACK"));
    const StatementsOutcome outcome = m_connection.readStatementsOutcome();
    if (!outcome.refused)
        return true;
    // A node cut off from its cluster refuses even the ROLLBACK, and ends the transaction all the same.
    if (!outcome.connectionLost && transactionUndone())
        return true;
    // Otherwise nothing more can be done on this connection: the lines not committed are said to be so.
    reportLost(outcome, batch.lines[firstUncommitted].number, batch.lines.back().number, false);
    return false;
}

void InsertSender::waitBeforeRetry(int attempt)
{
    // A cluster that is changing its members, or a hot row, calms down within moments; a wait of its own
    // length keeps two importers from colliding again in step.
    const int slices = std::min(attempt, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(slices * (5 + QRandomGenerator::global()->bounded(20))));
}

bool InsertSender::commit(const Batch& batch, const Indexes& uncommitted, bool& rolledBack, int& attempts)
{
    {
        m_connection.sendStatements(kCommit);
        const StatementsOutcome outcome = m_connection.readStatementsOutcome();
        if (!outcome.refused)
            return true;
        if (outcome.connectionLost) {
            const std::size_t first = *std::min_element(uncommitted.begin(), uncommitted.end());
            reportLost(outcome, batch.lines[first].number, batch.lines.back().number, true);
            return false;
        }
        // A lost conflict undoes the transaction; the ROLLBACK makes sure of it whatever the server says.
        rolledBack = isConflict(outcome.errorCode)
                         ? rollBack(batch, *std::min_element(uncommitted.begin(), uncommitted.end()))
                         : transactionUndone();
        if (m_connectionLost)
            return false;
        if (rolledBack && ++attempts <= kConflictRetries) {
            waitBeforeRetry(attempts);
            return false; // the caller sends the lines again
        }
        if (rolledBack && nodeRefusesWrites(outcome.errorCode)) {
            const std::size_t first = *std::min_element(uncommitted.begin(), uncommitted.end());
            reportLost(outcome, batch.lines[first].number, batch.lines.back().number, false);
            rolledBack = false;
            return false;
        }
        FailureRecord record;
        record.description = outcome.error;
        record.errorCode = outcome.errorCode;
        record.filePath = m_filePath;
        m_outcomes.sendFailed(record);
        rolledBack = false;
        return false;
    }
}

bool InsertSender::reportRefusal(const PendingLine& line, const StatementsOutcome& outcome)
{
    if (outcome.errorCode != kParseError) {
        m_outcomes.lineRefused(line, lineRecord(line, outcome.error, outcome.errorCode));
        return true;
    }
    // A parse error quotes the text from where it stopped, which here runs on into the next lines: the
    // statement alone gets the message it gets when sent alone.
    m_connection.sendStatements(line.statement);
    const StatementsOutcome alone = m_connection.readStatementsOutcome();
    if (!alone.refused)
        return false;
    if (alone.connectionLost) {
        reportLost(alone, line.number, line.number, false);
        return true;
    }
    m_outcomes.lineRefused(line, lineRecord(line, alone.error, alone.errorCode));
    return true;
}

bool InsertSender::transactionUndone()
{
    // Rows of a table without transactions are stored the moment their statement runs.
    if (!m_tuning.transactional)
        return false;
    try {
        return !m_connection.inTransaction();
    } catch (const Failure& failure) {
        // The question itself failed: when the connection went, that is the news; otherwise the lines are
        // taken to be where they were.
        if (m_connection.lostConnection()) {
            StatementsOutcome outcome;
            outcome.refused = true;
            outcome.connectionLost = true;
            outcome.error = failure.description();
            outcome.errorCode = failure.errorCode();
            reportLost(outcome, m_storedThrough + 1, m_storedThrough + 1, false);
        }
        return false;
    }
}

void InsertSender::stored(const Batch& batch, const Indexes& lines)
{
    Indexes ordered = lines;
    std::sort(ordered.begin(), ordered.end());
    for (const std::size_t i : ordered) {
        m_outcomes.lineStored(batch.lines[i].number, StoredBy::Insert);
        m_storedThrough = std::max(m_storedThrough, batch.lines[i].number);
    }
}

QByteArray InsertSender::singleStatementsText(const Batch& batch, const Indexes& lines) const
{
    // One line (a long one is always alone in its batch) goes as its own statement, shared rather than copied.
    if (lines.size() == 1)
        return batch.lines[lines.front()].statement;
    QByteArray text;
    text.reserve(batch.bytes);
    for (const std::size_t i : lines)
        text += batch.lines[i].statement;
    return text;
}

QByteArray InsertSender::multiRowText(const Batch& batch) const
{
    QByteArray text;
    text.reserve(batch.bytes);
    text += m_prefix;
    for (std::size_t i = 0; i < batch.lines.size(); ++i) {
        if (i > 0)
            text += ',';
        // The row: the statement without its prefix and its ";".
        const QByteArray& statement = batch.lines[i].statement;
        text += QByteArrayView(statement).sliced(m_prefix.size(), statement.size() - m_prefix.size() - 1);
    }
    text += ';';
    return text;
}

void InsertSender::reportLost(const StatementsOutcome& outcome, qint64 firstUnsettled, qint64 lastOfBatch, bool inDoubt)
{
    if (m_connectionLost)
        return;
    m_connectionLost = true;
    LostConnectionLines lines;
    lines.storedThrough = m_storedThrough;
    qint64 notStoredFrom = firstUnsettled;
    if (inDoubt) {
        lines.inDoubt = LineRange{firstUnsettled, lastOfBatch};
        notStoredFrom = lastOfBatch + 1;
    }
    // Once every line was handed over, nothing lies beyond the last one.
    const bool laterLines = !m_building.lines.empty() || !m_finishing;
    lines.notStoredFrom = (notStoredFrom <= lastOfBatch || laterLines) ? notStoredFrom : 0;
    m_building = {};

    FailureRecord record;
    record.description = outcome.error;
    record.errorCode = outcome.errorCode;
    record.filePath = m_filePath;
    record.lostConnection = lines;
    m_outcomes.sendFailed(record);
}

} // namespace quarrymark
