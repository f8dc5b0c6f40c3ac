#pragma once

#include "ChunkLines.h"
#include "FileLine.h"
#include "SqlText.h"
#include "Transaction.h"
#include "platform/Connection.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace quarrymark {

class InsertSender;
class InsertStatementBuilder;
class SendOutcomes;

// How a bulk loader's chunks travel: as LOAD DATA LOCAL INFILE fed from memory; where the server takes no
// local data, as one prepared INSERT run over all the chunk's rows in one exchange; or not at all, once the
// server takes neither (every line then goes by INSERT).
enum class BulkCarrier { LocalData, BoundRows, None };

// Where a bulk loader's rows go, how a record gives them, and how big its chunks grow.
struct BulkLoadTarget
{
    QString tableName;
    // The separator a line is cut at, and the values a row has.
    QString separator;
    int valueCount = 0;
    // The columns the rows fill, where the statements name them (then valueCount is their number); empty: the
    // table's own, in its order.
    QStringList columnNames;
    // The most bytes a value of each column holds, in the order of the values; -1 for a column whose values are
    // not text.
    QList<qint64> columnLimits;
    // The longest statement the server accepts: a record whose INSERT would be longer is left to the INSERT way,
    // which refuses it.
    qsizetype maxStatementBytes = 0;
    // A chunk goes once it holds this many lines or bytes.
    int chunkLines = 0;
    qsizetype chunkBytes = 0;
    // How chunks travel at first (the run's choice, once the server refused another).
    BulkCarrier carrier = BulkCarrier::LocalData;
};

// Sends the rows of a new table that the server is sure to take - every value fits its column - as LOAD DATA
// LOCAL INFILE statements fed from memory (or the carrier that replaces it), a chunk at a time, each chunk a
// transaction. The proof is checked after every chunk: no warning and one row per line, or the chunk is
// rolled back and its lines go by INSERT after all, so the rows and reports never depend on which way a line
// travelled. A full chunk goes while the next one is being built; it is settled before anything else is sent
// on the connection.
class BulkLoader
{
public:
    // Lines that go the INSERT way after all go through the sender and its builder.
    BulkLoader(Connection& connection, SendOutcomes& outcomes, InsertSender& sender,
               const InsertStatementBuilder& builder, BulkLoadTarget target);
    ~BulkLoader();
    BulkLoader(const BulkLoader&) = delete;
    BulkLoader& operator=(const BulkLoader&) = delete;

    // Takes the record when every value fits its column as it stands, so that the server must store it, and
    // its INSERT would not be refused for its size either (a bulk load has no such limit; the INSERT has). A
    // full chunk goes at once, after the one before it is settled. Lines the sender holds were read before
    // this one: they are settled before the loader sends anything. False: the record is left as it was, to
    // go the INSERT way.
    bool add(const FileLine& record);
    // Sends the chunk being built and settles every chunk sent.
    void flush();
    // Settles the chunk on its way and drops the lines not yet sent.
    void abandon();

    bool hasLines() const { return !m_records.empty() || m_inFlight; }
    // How the chunks go now: the server that will not run LOAD DATA LOCAL (switched off on its side or on
    // ours) gets the rows bound to a prepared INSERT, and a server that takes neither gets nothing more from
    // the loader; nothing was lost by asking.
    BulkCarrier carrier() const { return m_carrier; }
    // Whether nothing more goes: the connection went, or the server refused every write (reported by the sender).
    bool ended() const { return m_ended; }

private:
    // Starts the chunk being built on its way (the one before it must be settled).
    void send();
    // Starts a chunk on its way by the given carrier.
    void start(ChunkLines records, QByteArray chunk, BoundRows rows, BulkCarrier carrier);
    // Sends lines in chunks of the carrier now in use, each settled before the next (lines of a chunk built for
    // a carrier the server has since refused, say).
    void sendLines(const ChunkLines& records);
    void sendAgain(const ChunkLines& records);
    // Whether the record, its values gathered in m_values, is one the loader takes (see add).
    bool fits(const FileLine& record) const;
    // Adds a record, its values gathered in m_values, to a chunk in the carrier's form.
    void encode(BulkCarrier carrier, const FileLine& record, QByteArray& chunk, BoundRows& rows) const;
    // Waits for the chunk on its way and keeps it (COMMIT) or sends its lines by INSERT after all.
    void settle();
    // Hands the chunk's lines to the INSERT path, in order, and settles them there.
    void sendByInsert(const ChunkLines& records);
    // Undoes the chunk's transaction; false when even that failed (reported: the file ends).
    bool rollBack();
    // Where the server takes no local data: the carrier to use instead, if the server has one.
    BulkCarrier carrierAfterLocalData() const;
    // The most bytes a record's values take in the request of the prepared INSERT, its own bytes and the
    // length and NULL marks the request adds to every value.
    qsizetype boundRowBytes(const FileLine& record) const;
    // The size the chunk being built has in its carrier's terms.
    qsizetype chunkSize() const;
    // The limits of the chunk being built: the first chunks are smaller, so that the server starts at once.
    qsizetype chunkLineLimit() const;
    qsizetype chunkByteLimit() const;
    int rampShift() const;

    Connection& m_connection;
    SendOutcomes& m_outcomes;
    InsertSender& m_sender;
    const InsertStatementBuilder& m_builder;
    Transaction m_transaction;
    QByteArray m_statement;
    QByteArray m_boundStatement;
    QByteArray m_fileName;
    int m_valueCount;
    QList<qint64> m_columnLimits;
    qsizetype m_maxStatementBytes;
    int m_chunkLines;
    qsizetype m_chunkBytes;
    // The most bytes a prepared INSERT's request may carry: the server takes no packet over its limit.
    qsizetype m_boundRoom;
    BulkCarrier m_carrier;
    ChunkLines m_records;
    // The values of the record at hand, gathered once for the check and the chunk.
    SentValues m_values;
    // The chunk being built, in its carrier's form.
    QByteArray m_chunk;
    BoundRows m_boundRows;
    qsizetype m_boundBytes = 0;
    BulkCarrier m_chunkCarrier;
    // The chunk on its way: its lines and its data, which the connection reads until it is settled.
    ChunkLines m_sentRecords;
    QByteArray m_sentChunk;
    BoundRows m_sentBoundRows;
    BulkCarrier m_sentCarrier = BulkCarrier::None;
    bool m_inFlight = false;
    int m_sinceAdvance = 0;
    int m_chunksStarted = 0;
    bool m_ended = false;
};

} // namespace quarrymark
