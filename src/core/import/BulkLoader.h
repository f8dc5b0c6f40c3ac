#pragma once

#include "FileLine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace quarrymark {

class Connection;
class InsertSender;
class InsertStatementBuilder;
class SendOutcomes;
struct StatementsOutcome;

// Sends the rows of a new table that the server is sure to take - every value fits its column - as LOAD DATA
// LOCAL INFILE statements fed from memory, a chunk at a time, each chunk a transaction. The proof is checked
// after every chunk: no warning and one row per line, or the chunk is rolled back and its lines go by INSERT
// after all, so the rows and reports never depend on which way a line travelled. A full chunk goes while the
// next one is being built; it is settled before anything else is sent on the connection.
class BulkLoader
{
public:
    BulkLoader(Connection& connection, SendOutcomes& outcomes, InsertSender& sender,
               const InsertStatementBuilder& builder, const QString& tableName, const QString& separator,
               int valueCount, QList<qint64> columnLimits, qsizetype maxStatementBytes, int chunkLines,
               qsizetype chunkBytes);

    // Whether every value of the record fits its column as it stands, so that the server must store it, and
    // its INSERT would not be refused for its size either (a bulk load has no such limit; the INSERT has).
    bool takes(const FileLine& record) const;
    // Adds a record the loader takes; a full chunk goes at once, after the one before it is settled.
    void add(FileLine record);
    // Sends the chunk being built and settles every chunk sent.
    void flush();
    // Settles the chunk on its way and drops the lines not yet sent.
    void abandon();

    bool hasLines() const { return !m_records.empty() || m_inFlight; }
    // The server will not run LOAD DATA LOCAL (switched off on its side or on ours): the loader takes nothing
    // more, and nothing was lost by asking.
    bool refused() const { return m_refused; }
    bool connectionLost() const { return m_connectionLost; }

private:
    // Starts the chunk being built on its way (the one before it must be settled).
    void send();
    // Waits for the chunk on its way and keeps it (COMMIT) or sends its lines by INSERT after all.
    void settle();
    // Hands the chunk's lines to the INSERT path, in order, and settles them there.
    void sendByInsert(std::vector<FileLine>& records);
    bool rollBack();
    // Whether the connection still has a transaction open; when it cannot be asked, taken to have one.
    bool inTransaction();

    Connection& m_connection;
    SendOutcomes& m_outcomes;
    InsertSender& m_sender;
    const InsertStatementBuilder& m_builder;
    QByteArray m_statement;
    QByteArray m_fileName;
    QByteArray m_separator;
    int m_valueCount;
    QList<qint64> m_columnLimits;
    qsizetype m_maxStatementBytes;
    int m_chunkLines;
    qsizetype m_chunkBytes;
    std::vector<FileLine> m_records;
    QByteArray m_chunk;
    // The chunk on its way: its lines and its data, which the connection reads until it is settled.
    std::vector<FileLine> m_sentRecords;
    QByteArray m_sentChunk;
    bool m_inFlight = false;
    int m_sinceAdvance = 0;
    bool m_refused = false;
    bool m_connectionLost = false;
};

// Whether the server's answer to LOAD DATA LOCAL says it does not take local data at all.
bool refusesLocalData(unsigned int errorCode);

} // namespace quarrymark
