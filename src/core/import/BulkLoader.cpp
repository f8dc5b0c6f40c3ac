#include "BulkLoader.h"

#include "InsertSender.h"
#include "SqlText.h"
#include "platform/Failure.h"
#include "platform/ServerErrors.h"

#include <QRandomGenerator>

namespace quarrymark {

namespace {

// What the request of a prepared INSERT run over many rows adds to each value at most: a mark for NULL and
// the value's length, which takes up to nine bytes.
constexpr qsizetype kBoundValueOverhead = 10;
// And to the request as a whole: the command, the statement's number, flags, and two bytes per column type.
constexpr qsizetype kBoundRequestOverhead = 16;

} // namespace

BulkLoader::BulkLoader(Connection& connection, SendOutcomes& outcomes, InsertSender& sender,
                       const InsertStatementBuilder& builder, BulkLoadTarget target)
    : m_connection(connection), m_outcomes(outcomes), m_sender(sender), m_builder(builder),
      // A bulk load goes only into a table with transactions: a chunk whose proof fails is undone.
      m_transaction(connection, true, sender.wholeFile()),
      // A name nobody else would choose: the callbacks serve the rows under this name only.
      m_fileName("quarrymark-rows-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)),
      m_valueCount(target.valueCount), m_columnLimits(std::move(target.columnLimits)),
      m_maxStatementBytes(target.maxStatementBytes), m_chunkLines(target.chunkLines), m_chunkBytes(target.chunkBytes),
      m_boundRoom(target.maxStatementBytes - kBoundRequestOverhead - 2 * qsizetype(target.valueCount)),
      m_carrier(target.carrier == BulkCarrier::BoundRows ? carrierAfterLocalData() : target.carrier),
      m_chunkCarrier(m_carrier)
{
    m_statement = buildLoadData(target.tableName, m_fileName, target.columnNames);
    m_boundStatement = buildBoundInsert(target.tableName, target.valueCount, target.columnNames);
    m_boundRows.columns = target.valueCount;
}

BulkLoader::~BulkLoader()
{
    // The prepared INSERT is the table's own; a chunk still on its way would be read as its answer.
    if (!m_inFlight)
        m_connection.releaseBoundStatement();
}

BulkCarrier BulkLoader::carrierAfterLocalData() const
{
    try {
        return m_connection.takesBoundRows() ? BulkCarrier::BoundRows : BulkCarrier::None;
    } catch (const Failure&) {
        return BulkCarrier::None; // Not a guard: without an open connection nothing goes this way.
    }
}

qsizetype BulkLoader::boundRowBytes(const FileLine& record) const
{
    // The values are pieces of the record's text (or of its fields), double quotes dropped or not.
    const qsizetype bytes = record.fieldsRead ? record.values.size() : record.text.size();
    return bytes + kBoundValueOverhead * m_valueCount;
}

int BulkLoader::rampShift() const
{
    // A sixteenth, then a quarter of the size, then the whole: the first chunk is built in a moment, and each
    // one is built while the server reads the one before, which takes the server longer than building takes
    // us. Later chunks are whole, so that fewer COMMITs (each a wait for the server's log) go.
    constexpr int kRampedChunks = 2;
    return 2 * std::max(0, kRampedChunks - m_chunksStarted);
}

qsizetype BulkLoader::chunkLineLimit() const
{
    return std::max<qsizetype>(1, qsizetype(m_chunkLines) >> rampShift());
}

qsizetype BulkLoader::chunkByteLimit() const
{
    return std::max<qsizetype>(1, m_chunkBytes >> rampShift());
}

qsizetype BulkLoader::chunkSize() const
{
    return m_chunkCarrier == BulkCarrier::BoundRows ? m_boundBytes : m_chunk.size();
}

void BulkLoader::encode(BulkCarrier carrier, const FileLine& record, QByteArray& chunk, BoundRows& rows) const
{
    if (carrier == BulkCarrier::BoundRows)
        appendBoundRow(rows, m_values);
    else
        appendLoadRow(chunk, m_values, record.fieldsRead ? QByteArrayView(record.values) : QByteArrayView(record.text));
}

bool BulkLoader::fits(const FileLine& record) const
{
    bool fits = true;
    // The most bytes the line's INSERT can have: every byte of a value escaped, apostrophes and commas.
    qsizetype statementBound = m_builder.prefix().size() + 3;
    for (std::size_t m = 0; m < m_values.size(); ++m) {
        const SentValue& value = m_values[m];
        const qint64 limit = m_columnLimits.value(qsizetype(m), -1);
        // Double quotes that the INSERT drops make a value shorter, never longer.
        if (!value.null && limit >= 0 && value.text.size() > limit)
            fits = false;
        statementBound += value.null ? 5 : 2 * value.text.size() + 3;
    }
    if (fits && statementBound > m_maxStatementBytes)
        fits = m_builder.statementSize(record) <= m_maxStatementBytes;
    return fits;
}

bool BulkLoader::add(const FileLine& record)
{
    if (m_carrier == BulkCarrier::None || m_ended)
        return false;
    // The request of a prepared INSERT is one packet, held to the server's limit like a statement.
    if (m_carrier == BulkCarrier::BoundRows && boundRowBytes(record) > m_boundRoom)
        return false;
    m_builder.gatherSentValues(record, m_values);
    if (!fits(record))
        return false;
    if (m_records.empty()) {
        // The lines that went by INSERT before this one are settled first, so that lines keep their order.
        if (!m_inFlight)
            m_sender.flush();
        m_chunkCarrier = m_carrier;
        // The chunk grows to about its limit: room made once spares copying it as it grows.
        constexpr qsizetype kMostReserved = 64 << 20;
        constexpr qsizetype kSlack = 64 << 10;
        constexpr qsizetype kMostReservedRecords = 1 << 16;
        const qsizetype expectedBytes = std::min(chunkByteLimit(), kMostReserved) + kSlack;
        if (m_chunkCarrier == BulkCarrier::LocalData)
            m_chunk.reserve(expectedBytes);
        m_records.reserve(std::min(chunkLineLimit(), kMostReservedRecords), expectedBytes);
    }
    if (m_chunkCarrier == BulkCarrier::BoundRows) {
        const qsizetype bytes = boundRowBytes(record);
        if (!m_records.empty() && m_boundBytes + bytes > m_boundRoom) {
            settle();
            send();
            m_chunkCarrier = m_carrier;
            // Settling may have sent other lines again, gathering their values in place of this one's.
            m_builder.gatherSentValues(record, m_values);
        }
        m_boundBytes += bytes;
    }
    encode(m_chunkCarrier, record, m_chunk, m_boundRows);
    m_records.append(record);
    if (chunkSize() >= chunkByteLimit() || m_records.size() >= chunkLineLimit()) {
        settle();
        send();
        return true;
    }
    // The chunk on its way is fed to the server as fast as it reads, a few lines at a time.
    constexpr int kLinesPerAdvance = 64;
    if (m_inFlight && ++m_sinceAdvance >= kLinesPerAdvance) {
        m_sinceAdvance = 0;
        m_connection.advance();
    }
    return true;
}

void BulkLoader::abandon()
{
    settle();
    m_records = {};
    m_chunk.clear();
    m_boundRows.clear();
    m_boundBytes = 0;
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
    ChunkLines records = std::move(m_records);
    m_records = {};
    QByteArray chunk = std::move(m_chunk);
    m_chunk = {};
    BoundRows rows = std::move(m_boundRows);
    m_boundRows.clear();
    m_boundBytes = 0;
    if (m_chunkCarrier != m_carrier || m_carrier == BulkCarrier::None) {
        // The server refused the carrier this chunk was built for while it was being built.
        sendLines(records);
        return;
    }
    if (m_ended || m_sender.ended())
        return;
    start(std::move(records), std::move(chunk), std::move(rows), m_carrier);
}

void BulkLoader::start(ChunkLines records, QByteArray chunk, BoundRows rows, BulkCarrier carrier)
{
    m_sentRecords = std::move(records);
    m_sentChunk = std::move(chunk);
    m_sentBoundRows = std::move(rows);
    m_sentCarrier = carrier;
    m_inFlight = true;
    ++m_chunksStarted;
    m_sinceAdvance = 0;
    if (carrier == BulkCarrier::BoundRows)
        m_connection.startBoundRows(m_boundStatement, m_sentBoundRows);
    else
        m_connection.startLocalData(m_statement, m_fileName, m_sentChunk);
}

void BulkLoader::sendLines(const ChunkLines& records)
{
    if (m_ended || m_sender.ended())
        return;
    if (m_carrier == BulkCarrier::None)
        sendByInsert(records);
    else
        sendAgain(records);
}

void BulkLoader::sendAgain(const ChunkLines& records)
{
    const BulkCarrier carrier = m_carrier;
    const qsizetype limit = carrier == BulkCarrier::BoundRows ? std::min(m_chunkBytes, m_boundRoom) : m_chunkBytes;
    ChunkLines piece;
    QByteArray chunk;
    BoundRows rows{m_valueCount, {}, {}, {}};
    qsizetype size = 0;
    const auto go = [&] {
        if (!piece.empty()) {
            start(std::move(piece), std::move(chunk), std::move(rows), carrier);
            settle();
        }
        piece = {};
        chunk = {};
        rows.clear();
        size = 0;
    };
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (m_carrier != carrier || m_ended || m_sender.ended()) {
            // Refused on the way too: the rest go as the server now allows.
            sendLines(records.from(i));
            return;
        }
        const FileLine record = records.at(i);
        const qsizetype bytes = carrier == BulkCarrier::BoundRows ? boundRowBytes(record) : 0;
        if (carrier == BulkCarrier::BoundRows && bytes > m_boundRoom) {
            go();
            ChunkLines alone;
            alone.append(record);
            sendByInsert(alone);
            continue;
        }
        if (!piece.empty() && (size + bytes > limit || piece.size() >= m_chunkLines))
            go();
        const qsizetype before = chunk.size();
        m_builder.gatherSentValues(record, m_values);
        encode(carrier, record, chunk, rows);
        size += carrier == BulkCarrier::BoundRows ? bytes : chunk.size() - before;
        piece.append(record);
    }
    go();
}

void BulkLoader::settle()
{
    if (!m_inFlight)
        return;
    m_inFlight = false;
    const BulkCarrier carrier = m_sentCarrier;
    const StatementsOutcome outcome =
        carrier == BulkCarrier::BoundRows ? m_connection.finishBoundRows() : m_connection.finishLocalData();
    const ChunkLines records = std::move(m_sentRecords);
    m_sentRecords = {};
    m_sentChunk = {};
    m_sentBoundRows = {};

    const qint64 first = records.number(0);
    const qint64 last = records.number(records.size() - 1);
    if (outcome.connectionLost) {
        // The server undoes a transaction whose connection went: nothing of the chunk is stored.
        m_ended = true;
        m_sender.endFile(outcome, first, last, InsertSender::FileEnd::ConnectionLost);
        return;
    }
    if (outcome.refused) {
        const bool carrierRefused = carrier == BulkCarrier::BoundRows
                                        ? servererror::refusesBoundRows(outcome.errorCode, outcome.error)
                                        : servererror::refusesLocalData(outcome.errorCode);
        if (carrierRefused && m_carrier == carrier)
            m_carrier = carrier == BulkCarrier::LocalData ? carrierAfterLocalData() : BulkCarrier::None;
        // Nothing of a refused statement stays; the lines go again, by the carrier the server takes or by
        // INSERT, whose refusals are the server's own reports (a server that refuses every write, or a cluster
        // node not ready, ends the file there as it does for INSERTs).
        if (!rollBack())
            return;
        if (carrierRefused)
            sendLines(records);
        else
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
    const StatementsOutcome committed = m_transaction.commit();
    if (committed.refused) {
        if (committed.connectionLost) {
            // The COMMIT went unanswered: the server may or may not have kept the chunk.
            m_ended = true;
            m_sender.endFile(committed, first, last, InsertSender::FileEnd::InDoubt);
            return;
        }
        // The COMMIT was refused (a lost conflict on a cluster, say): nothing stays, the lines go again.
        if (!rollBack())
            return;
        sendByInsert(records);
        return;
    }
    const StoredBy by = carrier == BulkCarrier::BoundRows ? StoredBy::BoundInsert : StoredBy::BulkLoad;
    for (qsizetype i = 0; i < records.size(); ++i)
        m_outcomes.lineStored(records.number(i), by);
    m_sender.noteStoredThrough(last);
}

bool BulkLoader::rollBack()
{
    const TransactionAnswer answer = m_transaction.rollBack();
    if (answer.undone)
        return true;
    // The lines not committed are said to be not stored.
    m_ended = true;
    const qint64 firstNotStored = m_sender.storedThrough() + 1;
    m_sender.endFile(*answer.failure, firstNotStored, firstNotStored,
                     answer.writesRefused ? InsertSender::FileEnd::WritesRefused
                                          : InsertSender::FileEnd::ConnectionLost);
    return false;
}

void BulkLoader::sendByInsert(const ChunkLines& records)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        FileLine record = records.at(i);
        QByteArray statement = m_builder.takeStatement(record);
        m_sender.add(PendingLine{record.number, std::move(statement), std::move(record.text), std::move(record.raw)});
    }
    m_sender.flush();
}

} // namespace quarrymark
