#include "InsertSender.h"

#include "SqlText.h"
#include "platform/Connection.h"
#include "platform/Failure.h"
#include "platform/StepGuard.h"

#include <algorithm>
#include <numeric>

namespace quarrymark {
namespace {

const QByteArray kCommit("COMMIT");

// Server error numbers the sender treats apart.
constexpr unsigned int kParseError = 1064;
constexpr unsigned int kLockWaitTimeout = 1205;
constexpr unsigned int kDeadlock = 1213;

} // namespace

std::vector<std::size_t> InsertSender::Batch::allLines() const
{
    std::vector<std::size_t> lines(statements.size());
    std::iota(lines.begin(), lines.end(), std::size_t(0));
    return lines;
}

InsertSender::InsertSender(Connection& connection, StepGuard& guard, int lineLabel, QByteArray insertPrefix,
                           bool multiRow, const SendTuning& tuning)
    : m_connection(connection), m_guard(guard), m_lineLabel(lineLabel), m_prefix(std::move(insertPrefix)),
      m_multiRow(multiRow && tuning.multiRow), m_tuning(tuning)
{
}

void InsertSender::add(QByteArray statement)
{
    if (m_connectionLost)
        return;
    if (m_tuning.lineByLine) {
        if (!m_guard.step(m_lineLabel, [&] { m_connection.execute(QString::fromUtf8(statement)); }))
            m_connectionLost = m_connection.lostConnection(); // reported once, above
        return;
    }
    if (isFull(m_building, statement.size()))
        dispatch();
    m_building.bytes += statement.size();
    m_building.statements.push_back(std::move(statement));
}

bool InsertSender::isFull(const Batch& batch, qsizetype nextBytes) const
{
    if (batch.statements.empty())
        return false;
    return int(batch.statements.size()) >= m_tuning.maxLinesPerBatch ||
           batch.bytes + nextBytes > m_tuning.maxBatchBytes;
}

void InsertSender::finish()
{
    if (!m_building.statements.empty())
        dispatch();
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
    m_inFlight.multiRow = m_multiRow && m_inFlight.statements.size() > 1;
    m_connection.sendStatements(m_inFlight.multiRow ? multiRowText(m_inFlight)
                                                    : singleStatementsText(m_inFlight, m_inFlight.allLines()));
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
    const StatementsOutcome outcome = m_connection.readStatementsOutcome();
    if (!outcome.refused)
        return;
    if (outcome.connectionLost) {
        reportLost(outcome.error);
        return;
    }
    if (outcome.succeeded == 0) {
        // The server undid the whole statement; sending the lines one by one finds each refused line and
        // its own message.
        sendSingly(batch, false);
        return;
    }
    // The rows went in but the commit did not.
    m_guard.reportFailure(m_lineLabel, outcome.error);
}

void InsertSender::sendSingly(const Batch& batch, bool alreadySent)
{
    std::vector<std::size_t> pending = batch.allLines();
    // Lines that went in since the batch's transaction began, not yet committed.
    std::vector<std::size_t> uncommitted;
    for (;;) {
        if (!alreadySent)
            m_connection.sendStatements(singleStatementsText(batch, pending));
        alreadySent = false;
        const StatementsOutcome outcome = m_connection.readStatementsOutcome();
        if (!outcome.refused)
            return;
        if (outcome.connectionLost) {
            reportLost(outcome.error);
            return;
        }
        // The server ran the statements before the refused one and stopped there.
        const std::size_t ran = std::min(std::size_t(outcome.succeeded), pending.size());
        uncommitted.insert(uncommitted.end(), pending.begin(), pending.begin() + ran);
        if (ran == pending.size()) {
            m_guard.reportFailure(m_lineLabel, outcome.error); // the commit itself was refused
            return;
        }
        const std::size_t refused = pending[ran];
        std::vector<std::size_t> rest(pending.begin() + ran + 1, pending.end());
        if (!reportRefusal(batch.statements[refused], outcome))
            uncommitted.push_back(refused);
        if (wholeTransactionUndone(outcome, uncommitted)) {
            // Sent alone, each of these lines would have stayed: they go again.
            rest.insert(rest.begin(), uncommitted.begin(), uncommitted.end());
            uncommitted.clear();
        }
        pending = std::move(rest);
    }
}

bool InsertSender::reportRefusal(const QByteArray& statement, const StatementsOutcome& outcome)
{
    if (outcome.errorCode != kParseError) {
        m_guard.reportFailure(m_lineLabel, outcome.error);
        return true;
    }
    // A parse error quotes the text from where it stopped, which here runs on into the next lines and our
    // COMMIT: the statement alone gets the message it gets when sent alone.
    return !m_guard.step(m_lineLabel, [&] { m_connection.execute(QString::fromUtf8(statement)); });
}

bool InsertSender::wholeTransactionUndone(const StatementsOutcome& outcome, const std::vector<std::size_t>& uncommitted)
{
    if (uncommitted.empty() || (outcome.errorCode != kDeadlock && outcome.errorCode != kLockWaitTimeout))
        return false;
    try {
        return !m_connection.inTransaction();
    } catch (const Failure&) {
        return false;
    }
}

QByteArray InsertSender::singleStatementsText(const Batch& batch, const std::vector<std::size_t>& lines) const
{
    QByteArray text;
    text.reserve(batch.bytes + kCommit.size());
    for (const std::size_t i : lines)
        text += batch.statements[i];
    text += kCommit;
    return text;
}

QByteArray InsertSender::multiRowText(const Batch& batch) const
{
    QByteArray text;
    text.reserve(batch.bytes + kCommit.size() + 1);
    text += m_prefix;
    for (std::size_t i = 0; i < batch.statements.size(); ++i) {
        if (i > 0)
            text += ',';
        // Each statement is the prefix, "(values)" and ";": its middle is one row.
        const QByteArray& statement = batch.statements[i];
        text += QByteArrayView(statement).sliced(m_prefix.size(), statement.size() - m_prefix.size() - 1);
    }
    text += ';';
    text += kCommit;
    return text;
}

void InsertSender::reportLost(const QString& error)
{
    // Every later statement would fail the same way: one report is enough.
    m_guard.reportFailure(m_lineLabel, error);
    m_connectionLost = true;
}

} // namespace quarrymark
