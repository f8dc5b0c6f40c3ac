#include "InsertSender.h"

#include "ServerSession.h"
#include "SqlText.h"
#include "platform/Connection.h"
#include "platform/ServerErrors.h"
#include "platform/TextDecoding.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <numeric>

namespace quarrymark {
namespace {

// Refusals that say nothing about the line (servererror::isRetried): the transaction lost a conflict with
// another one, or a cluster node could not take it for a moment. Such a line is sent again, as line-by-line
// sending on one server would have stored it; each round of a conflict lets one side through, so a line that
// still loses after this many tries is reported.
constexpr int kConflictRetries = 30;

bool isRetried(const StatementsOutcome& outcome)
{
    return servererror::isRetried(outcome.errorCode, outcome.error);
}

// A refusal of the server rather than of the lines: a node not ready that outlasts the tries, or a table or
// disk full, out of memory, read-only. No line would fare better, so the file ends there with one report, as
// when the connection goes.
bool serverRefusesWrites(const StatementsOutcome& outcome)
{
    return servererror::refusesWrites(outcome.errorCode, outcome.error);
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

// Where the lines of a batch sent one statement each stand: those still to go (again), those gone in since the
// batch's transaction began but not committed, and the tries of each line and of the batch's COMMIT.
struct InsertSender::SinglyProgress
{
    explicit SinglyProgress(std::size_t count) : pending(allOf(count)), retries(count, 0), affected(count, 1) {}

    // The first line not yet known to be stored.
    std::size_t firstUnsettled() const { return uncommitted.empty() ? pending.front() : uncommitted.front(); }
    // The first `ran` pending lines went in and the next was refused: it is taken out and given back, and the
    // lines after it are pending.
    std::size_t takeRefused(std::size_t ran)
    {
        uncommitted.insert(uncommitted.end(), pending.begin(), pending.begin() + ran);
        const std::size_t refused = pending[ran];
        pending.erase(pending.begin(), pending.begin() + ran + 1);
        return refused;
    }
    // Every pending line went in.
    void allWentIn()
    {
        uncommitted.insert(uncommitted.end(), pending.begin(), pending.end());
        pending.clear();
    }
    // The lines that went in are undone with their transaction: they go again, in line order, first.
    void sendUncommittedAgain()
    {
        std::sort(uncommitted.begin(), uncommitted.end());
        pending.insert(pending.begin(), uncommitted.begin(), uncommitted.end());
        uncommitted.clear();
    }

    Indexes pending;
    Indexes uncommitted;
    std::vector<int> retries;
    // The rows each line's statement changed when it last went in (a line sent again overwrites its figure,
    // so that an undone try is never counted).
    std::vector<quint64> affected;
    int commitRetries = 0;
};

InsertSender::InsertSender(Connection& connection, SendOutcomes& outcomes, QString filePath, QByteArray insertPrefix,
                           qsizetype maxAllowedPacket, const SendTuning& tuning, DuplicatePolicy onDuplicate,
                           FileTransaction* wholeFile)
    : m_connection(connection), m_outcomes(outcomes), m_wholeFile(wholeFile),
      m_transaction(connection, tuning.transactional, wholeFile), m_filePath(std::move(filePath)),
      m_prefix(std::move(insertPrefix)), m_maxAllowedPacket(maxAllowedPacket),
      m_maxStatementBytes(longestStatement(maxAllowedPacket)), m_tuning(tuning), m_onDuplicate(onDuplicate)
{
    m_tuning.maxBatchBytes = std::min(m_tuning.maxBatchBytes, m_maxStatementBytes);
    // A multi-row statement tells only the rows all its lines changed together, and its text would lose the
    // statements' ends.
    if (m_onDuplicate != DuplicatePolicy::Report)
        m_tuning.multiRow = false;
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
                      servererror::kPacketTooLarge);
}

void InsertSender::add(PendingLine line)
{
    if (m_ended)
        return;
    const qsizetype bytes = line.statement.size();
    if (m_tuning.lineByLine || bytes > m_maxStatementBytes) {
        // Sent (or refused) on its own, after everything before it has been settled, so reports keep their order.
        if (!m_building.lines.empty())
            dispatch();
        settle();
        if (!m_ended)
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
        settled(line, outcome.affectedRows);
    } else if (outcome.connectionLost) {
        // A statement that commits itself may have been stored before the answer was lost.
        endFile(outcome, line.number, line.number, FileEnd::InDoubt);
    } else if (serverRefusesWrites(outcome)) {
        endFile(outcome, line.number, line.number, FileEnd::WritesRefused);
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
    if (m_ended) {
        m_building = {};
        return;
    }
    m_inFlight = std::move(m_building);
    m_building = {};
    m_inFlight.multiRow = m_tuning.multiRow && m_inFlight.lines.size() > 1;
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
            endFile(outcome, batch.lines.front().number, batch.lines.back().number, FileEnd::ConnectionLost);
            return;
        }
        if (outcome.refused) {
            if (!isRetried(outcome) || ++attempts > kConflictRetries) {
                if (servererror::isNodeNotReady(outcome.errorCode, outcome.error)) {
                    if (rollBack(batch, 0))
                        endFile(outcome, batch.lines.front().number, batch.lines.back().number, FileEnd::WritesRefused);
                    return;
                }
                // The server undid the whole statement; sending the lines one by one finds each refused line
                // and its own message (or, where the server refuses every write, the lines that still went in
                // before it did, as line by line). They start a new transaction: the batch's one held nothing
                // else, and a Galera node was seen to replicate the undone statement's rows with the
                // transaction that went on after it, which the other nodes could not apply (duplicate keys):
                // they voted it out.
                if (!rollBack(batch, 0))
                    return;
                sendSingly(batch, false);
                return;
            }
            // A lost conflict: the same statement goes again, in a transaction surely new.
            if (!rollBack(batch, 0) || !waitBeforeRetry(attempts))
                return;
        } else {
            const Commit committed = commit(batch, all, attempts);
            if (committed == Commit::Stored)
                stored(batch, all);
            if (committed != Commit::SendAgain)
                return;
        }
        m_connection.sendStatements(multiRowText(batch));
    }
}

void InsertSender::sendSingly(const Batch& batch, bool alreadySent)
{
    SinglyProgress progress(batch.lines.size());
    for (;;) {
        if (!progress.pending.empty()) {
            if (!alreadySent)
                m_connection.sendStatements(singleStatementsText(batch, progress.pending));
            alreadySent = false;
            const StatementsOutcome outcome = m_connection.readStatementsOutcome();
            if (outcome.connectionLost) {
                endFile(outcome, batch.lines[progress.firstUnsettled()].number, batch.lines.back().number,
                        FileEnd::ConnectionLost);
                return;
            }
            if (outcome.refused) {
                if (!settleRefusal(batch, progress, outcome))
                    return;
                continue;
            }
            noteRan(progress, outcome, progress.pending.size());
            progress.allWentIn();
        }
        if (progress.uncommitted.empty())
            return;
        const Commit committed = commit(batch, progress.uncommitted, progress.commitRetries);
        if (committed == Commit::Stored)
            stored(batch, progress.uncommitted, &progress.affected);
        if (committed != Commit::SendAgain)
            return;
        progress.sendUncommittedAgain();
    }
}

bool InsertSender::settleRefusal(const Batch& batch, SinglyProgress& progress, const StatementsOutcome& outcome)
{
    // The server ran the statements before the refused one and stopped there.
    const std::size_t ran = std::min(std::size_t(outcome.succeeded), progress.pending.size());
    noteRan(progress, outcome, ran);
    const std::size_t refused = progress.takeRefused(ran);
    if (isRetried(outcome) && ++progress.retries[refused] <= kConflictRetries) {
        // Not the line's fault: the transaction is undone for certain, and it goes again with the lines the
        // transaction held.
        if (!rollBack(batch, progress.uncommitted.empty() ? refused : progress.uncommitted.front()))
            return false;
        progress.pending.insert(progress.pending.begin(), refused);
        progress.sendUncommittedAgain();
        if (!waitBeforeRetry(progress.retries[refused]))
            return false;
    } else if (serverRefusesWrites(outcome)) {
        endRefusedWrites(batch, progress, refused, outcome);
        return false;
    } else if (!reportRefusal(batch.lines[refused], outcome, progress.affected[refused])) {
        progress.uncommitted.push_back(refused);
    }
    if (m_ended)
        return false;
    // Sent alone, each of the lines that went in would have stayed: they go again.
    if (!progress.uncommitted.empty() && transactionUndone())
        progress.sendUncommittedAgain();
    return !m_ended;
}

void InsertSender::noteRan(SinglyProgress& progress, const StatementsOutcome& outcome, std::size_t ran)
{
    const std::size_t known = std::min(ran, outcome.affectedEach.size());
    for (std::size_t i = 0; i < known; ++i)
        progress.affected[progress.pending[i]] = outcome.affectedEach[i];
}

bool InsertSender::rollBack(const Batch& batch, std::size_t firstUncommitted)
{
    const TransactionAnswer answer = m_transaction.rollBack();
    if (answer.undone)
        return true;
    // The lines not committed are said to be not stored.
    endFile(*answer.failure, batch.lines[firstUncommitted].number, batch.lines.back().number,
            answer.writesRefused ? FileEnd::WritesRefused : FileEnd::ConnectionLost);
    return false;
}

bool InsertSender::waitBeforeRetry(int attempt)
{
    // A cluster that is changing its members, or a hot row, calms down within moments; a wait of its own
    // length keeps two importers from colliding again in step. The window goes on meanwhile, and may ask to
    // stop: the lines not committed then stay unstored, and nothing more goes.
    const int slices = std::min(attempt, 10);
    m_connection.pause(std::chrono::milliseconds(slices * (5 + QRandomGenerator::global()->bounded(20))));
    if (!m_outcomes.stopRequested())
        return true;
    m_ended = true;
    m_cancelled = true;
    m_building = {};
    return false;
}

void InsertSender::endRefusedWrites(const Batch& batch, const SinglyProgress& progress, std::size_t refused,
                                    const StatementsOutcome& outcome)
{
    const Indexes& uncommitted = progress.uncommitted;
    std::size_t firstNotStored = refused;
    if (!uncommitted.empty()) {
        // Sent alone, the lines before the refused one would have stayed, if the server took them.
        const std::size_t first = *std::min_element(uncommitted.begin(), uncommitted.end());
        const StatementsOutcome committed = m_transaction.commit();
        if (committed.connectionLost) {
            endFile(committed, batch.lines[first].number, batch.lines.back().number, FileEnd::InDoubt,
                    batch.lines[refused].number - 1);
            return;
        }
        // Rows of a table without transactions are stored the moment their statement runs.
        if (!committed.refused || !m_tuning.transactional) {
            stored(batch, uncommitted, &progress.affected);
        } else {
            if (!rollBack(batch, first))
                return;
            firstNotStored = first;
        }
    }
    endFile(outcome, batch.lines[firstNotStored].number, batch.lines.back().number, FileEnd::WritesRefused);
}

InsertSender::Commit InsertSender::commit(const Batch& batch, const Indexes& uncommitted, int& attempts)
{
    const StatementsOutcome outcome = m_transaction.commit();
    if (!outcome.refused)
        return Commit::Stored;
    const std::size_t first = *std::min_element(uncommitted.begin(), uncommitted.end());
    if (outcome.connectionLost) {
        endFile(outcome, batch.lines[first].number, batch.lines.back().number, FileEnd::InDoubt);
        return Commit::Failed;
    }
    // A lost conflict undoes the transaction; the ROLLBACK makes sure of it whatever the server says.
    const bool rolledBack = isRetried(outcome) ? rollBack(batch, first) : transactionUndone();
    if (m_ended)
        return Commit::Failed;
    const bool everyWriteRefused = servererror::refusesEveryWrite(outcome.errorCode, outcome.error);
    if (rolledBack && !everyWriteRefused && ++attempts <= kConflictRetries)
        return waitBeforeRetry(attempts) ? Commit::SendAgain : Commit::Failed;
    if (serverRefusesWrites(outcome)) {
        // Nothing of the transaction stays: undone by the server, or here.
        if (rolledBack || rollBack(batch, first))
            endFile(outcome, batch.lines[first].number, batch.lines.back().number, FileEnd::WritesRefused);
        return Commit::Failed;
    }
    FailureRecord record;
    record.description = outcome.error;
    record.errorCode = outcome.errorCode;
    record.filePath = m_filePath;
    m_outcomes.sendFailed(record);
    return Commit::Failed;
}

bool InsertSender::reportRefusal(const PendingLine& line, const StatementsOutcome& outcome, quint64& affectedAlone)
{
    if (outcome.errorCode != servererror::kParseError) {
        m_outcomes.lineRefused(line, lineRecord(line, outcome.error, outcome.errorCode));
        return true;
    }
    // A parse error quotes the text from where it stopped, which here runs on into the next lines: the
    // statement alone gets the message it gets when sent alone.
    m_connection.sendStatements(line.statement);
    const StatementsOutcome alone = m_connection.readStatementsOutcome();
    if (!alone.refused) {
        affectedAlone = alone.affectedRows;
        return false;
    }
    if (alone.connectionLost) {
        endFile(alone, line.number, line.number, FileEnd::ConnectionLost);
        return true;
    }
    m_outcomes.lineRefused(line, lineRecord(line, alone.error, alone.errorCode));
    return true;
}

bool InsertSender::transactionUndone()
{
    const TransactionAnswer answer = m_transaction.lookForUndone();
    // The connection went while the server was asked: that is the news.
    if (answer.failure)
        endFile(*answer.failure, m_storedThrough + 1, m_storedThrough + 1, FileEnd::ConnectionLost);
    return answer.undone;
}

void InsertSender::stored(const Batch& batch, const Indexes& lines, const std::vector<quint64>* affected)
{
    Indexes ordered = lines;
    std::sort(ordered.begin(), ordered.end());
    for (const std::size_t i : ordered)
        settled(batch.lines[i], affected ? (*affected)[i] : 1);
}

void InsertSender::settled(const PendingLine& line, quint64 affectedRows)
{
    switch (duplicateEffect(m_onDuplicate, affectedRows)) {
    case DuplicateEffect::Stored:
        m_outcomes.lineStored(line.number, StoredBy::Insert);
        break;
    case DuplicateEffect::LeftOut:
        m_outcomes.lineLeftOutAsDuplicate(line);
        break;
    case DuplicateEffect::Replaced:
        m_outcomes.lineReplacedDuplicate(line.number);
        break;
    }
    // A line left out is settled as surely as a stored one: a lost connection's report counts it as done.
    m_storedThrough = std::max(m_storedThrough, line.number);
}

QByteArray InsertSender::singleStatementsText(const Batch& batch, const Indexes& lines) const
{
    // One line (a long one is always alone in its batch) goes as its own statement, shared rather than copied.
    return joinStatements(
        lines, [&](std::size_t i) -> const QByteArray& { return batch.lines[i].statement; }, batch.bytes);
}

QByteArray InsertSender::multiRowText(const Batch& batch) const
{
    return multiRowInsert(
        m_prefix, batch.lines, [](const PendingLine& line) -> const QByteArray& { return line.statement; },
        batch.bytes);
}

void InsertSender::endFile(const StatementsOutcome& outcome, qint64 firstUnsettled, qint64 lastOfBatch, FileEnd why,
                           qint64 lastInDoubt)
{
    if (m_ended)
        return;
    m_ended = true;
    LostConnectionLines lines;
    lines.storedThrough = m_storedThrough;
    qint64 notStoredFrom = firstUnsettled;
    if (why == FileEnd::InDoubt) {
        const qint64 last = lastInDoubt > 0 ? lastInDoubt : lastOfBatch;
        lines.inDoubt = LineRange{firstUnsettled, last};
        notStoredFrom = last + 1;
    }
    // Once every line was handed over, nothing lies beyond the last one.
    const bool laterLines = !m_building.lines.empty() || !m_finishing;
    lines.notStoredFrom = (notStoredFrom <= lastOfBatch || laterLines) ? notStoredFrom : 0;
    m_building = {};

    FailureRecord record;
    record.description = outcome.error;
    record.errorCode = outcome.errorCode;
    record.filePath = m_filePath;
    if (why == FileEnd::WritesRefused)
        record.writesRefused = lines;
    else
        record.lostConnection = lines;
    m_outcomes.sendFailed(record);
}

} // namespace quarrymark
