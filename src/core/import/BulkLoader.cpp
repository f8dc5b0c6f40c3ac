#include "BulkLoader.h"

#include "InsertSender.h"
#include "SqlText.h"
#include "platform/Connection.h"
#include "platform/Failure.h"

#include <QRandomGenerator>

namespace quarrymark {

bool refusesLocalData(unsigned int errorCode)
{
    constexpr unsigned int kLocalInfileDisabled = 4166; // MariaDB: local_infile is off
    constexpr unsigned int kNotAllowedCommand = 1148;   // older servers
    constexpr unsigned int kClientLocalFilesDisabled = 3948;
    constexpr unsigned int kLocalInfileRejected = 2068; // the client library's own refusal
    return errorCode == kLocalInfileDisabled || errorCode == kNotAllowedCommand ||
           errorCode == kClientLocalFilesDisabled || errorCode == kLocalInfileRejected;
}

BulkLoader::BulkLoader(Connection& connection, SendOutcomes& outcomes, InsertSender& sender,
                       const InsertStatementBuilder& builder, const QString& tableName, const QString& separator,
                       int valueCount, QList<qint64> columnLimits, qsizetype maxStatementBytes, int chunkLines,
                       qsizetype chunkBytes)
    : m_connection(connection), m_outcomes(outcomes), m_sender(sender), m_builder(builder),
      // A name nobody else would choose: the callbacks serve the rows under this name only.
      m_fileName("quarrymark-rows-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)),
      m_separator(separator.toUtf8()), m_valueCount(valueCount), m_columnLimits(std::move(columnLimits)),
      m_maxStatementBytes(maxStatementBytes), m_chunkLines(chunkLines), m_chunkBytes(chunkBytes)
{
    m_statement = buildLoadData(tableName, m_fileName);
}

bool BulkLoader::takes(const FileLine& record) const
{
    if (m_refused || m_connectionLost)
        return false;
    bool fits = true;
    // The most bytes the line's INSERT can have: every byte of a value escaped, apostrophes and commas.
    qsizetype statementBound = m_builder.prefix().size() + 3;
    forEachSentValue(record, m_separator, m_valueCount, [&](int m, const SentValue& value) {
        const qint64 limit = m_columnLimits.value(m, -1);
        // Double quotes that the INSERT drops make a value shorter, never longer.
        if (!value.null && limit >= 0 && value.text.size() > limit)
            fits = false;
        statementBound += value.null ? 5 : 2 * value.text.size() + 3;
    });
    if (fits && statementBound > m_maxStatementBytes) {
        QByteArray row = m_builder.prefix();
        m_builder.appendRow(record, row);
        fits = row.size() + 1 <= m_maxStatementBytes;
    }
    return fits;
}

void BulkLoader::add(FileLine record)
{
    appendLoadRow(m_chunk, record, m_separator, m_valueCount);
    m_records.push_back(std::move(record));
    if (m_chunk.size() >= m_chunkBytes || qsizetype(m_records.size()) >= m_chunkLines) {
        settle();
        send();
        return;
    }
    // The chunk on its way is fed to the server as fast as it reads, a few lines at a time.
    constexpr int kLinesPerAdvance = 64;
    if (m_inFlight && ++m_sinceAdvance >= kLinesPerAdvance) {
        m_sinceAdvance = 0;
        m_connection.advanceLocalData();
    }
}

void BulkLoader::abandon()
{
    settle();
    m_records.clear();
    m_chunk.clear();
}

void BulkLoader::flush()
{
    settle();
    send();
    settle();
}

void BulkLoader::send()
{
    if (m_records.empty())
        return;
    std::vector<FileLine> records = std::move(m_records);
    m_records = {};
    QByteArray chunk = std::move(m_chunk);
    m_chunk = {};
    if (m_connectionLost || m_sender.connectionLost())
        return;
    if (m_refused) {
        // The server said no to an earlier chunk: the lines built since go the usual way.
        sendByInsert(records);
        return;
    }
    m_sentRecords = std::move(records);
    m_sentChunk = std::move(chunk);
    m_inFlight = true;
    m_sinceAdvance = 0;
    m_connection.startLocalData(m_statement, m_fileName, m_sentChunk);
}

void BulkLoader::settle()
{
    if (!m_inFlight)
        return;
    m_inFlight = false;
    const StatementsOutcome outcome = m_connection.finishLocalData();
    std::vector<FileLine> records = std::move(m_sentRecords);
    m_sentRecords = {};
    m_sentChunk = {};

    const qint64 first = records.front().number;
    const qint64 last = records.back().number;
    if (outcome.connectionLost) {
        // The server undoes a transaction whose connection went: nothing of the chunk is stored.
        m_connectionLost = true;
        m_sender.reportLostConnection(outcome, first, last, false);
        return;
    }
    if (outcome.refused) {
        m_refused = m_refused || refusesLocalData(outcome.errorCode);
        // Nothing of a refused statement stays; the lines go the usual way.
        if (!rollBack())
            return;
        sendByInsert(records);
        return;
    }
    // The proof: a line the server changed, cut or refused leaves a warning, a line it skipped a row missing.
    if (outcome.warnings != 0 || outcome.affectedRows != quint64(records.size())) {
        if (!rollBack())
            return;
        sendByInsert(records);
        return;
    }
    m_connection.sendStatements(QByteArrayLiteral("COMMIT"));
    const StatementsOutcome committed = m_connection.readStatementsOutcome();
    if (committed.refused) {
        if (committed.connectionLost) {
            // The COMMIT went unanswered: the server may or may not have kept the chunk.
            m_connectionLost = true;
            m_sender.reportLostConnection(committed, first, last, true);
            return;
        }
        // The COMMIT was refused (a lost conflict on a cluster, say): nothing stays, the lines go again.
        if (!rollBack())
            return;
        sendByInsert(records);
        return;
    }
    for (const FileLine& record : records)
        m_outcomes.lineStored(PendingLine{record.number, {}, record.text, record.raw}, StoredBy::BulkLoad);
    m_sender.noteStoredThrough(last);
}

bool BulkLoader::rollBack()
{
    m_connection.sendStatements(QByteArrayLiteral("ROLLBACK"));
    const StatementsOutcome outcome = m_connection.readStatementsOutcome();
    if (!outcome.refused)
        return true;
    // A node cut off from its cluster refuses even the ROLLBACK, and ends the transaction all the same.
    if (!outcome.connectionLost && !inTransaction())
        return true;
    // Otherwise nothing more can be done on this connection: the lines not committed are said to be so.
    m_connectionLost = true;
    m_sender.reportLostConnection(outcome, m_sender.storedThrough() + 1, m_sender.storedThrough() + 1, false);
    return false;
}

bool BulkLoader::inTransaction()
{
    try {
        return m_connection.inTransaction();
    } catch (const Failure&) {
        return true; // not known: taken to be still open
    }
}

void BulkLoader::sendByInsert(std::vector<FileLine>& records)
{
    for (FileLine& record : records) {
        QByteArray row;
        m_builder.appendRow(record, row);
        m_sender.add(PendingLine{record.number, std::move(row), std::move(record.text), std::move(record.raw)});
    }
    m_sender.flush();
}

} // namespace quarrymark
