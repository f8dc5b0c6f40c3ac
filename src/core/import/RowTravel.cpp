#include "RowTravel.h"

#include "ServerSession.h"
#include "platform/Connection.h"
#include "platform/Failure.h"

namespace quarrymark {
namespace {

// What the sender needs to know of a table.
struct TableTraits
{
    // Whether several lines may go as one statement with the outcome of sending them one by one: the server
    // must undo a refused statement whole (a transactional engine), no trigger may see the difference, and the
    // SQL mode must be strict (outside it a multi-row statement takes, with a warning, values that a single-row
    // statement refuses).
    bool takesMultiRowInserts = false;
    // Whether rows stay uncommitted until COMMIT (and may be undone with their transaction).
    bool transactional = false;
    // Whether the table has an auto-increment column. The server never gives back the values an undone
    // statement took: a multi-row statement or a chunk undone for one refused line would move the counter
    // for the lines around it, and with it the ids made later and the lines an id of the file collides with.
    bool autoIncrement = false;
};

TableTraits readTableTraits(Connection& connection, const QString& table)
{
    TableTraits traits;
    try {
        const QList<QVariantList> rows = connection.rows(buildInsertTraitsQuery(table, backslashMode(connection)));
        if (rows.size() != 1)
            return traits;
        const QVariantList& row = rows.at(0);
        const QString sqlMode = row.value(2).toString();
        traits.transactional = row.value(3).toString() == u"YES";
        traits.autoIncrement = row.value(4).toString() != u"0";
        traits.takesMultiRowInserts =
            row.value(0).toString().compare(u"InnoDB", Qt::CaseInsensitive) == 0 && row.value(1).toString() == u"0" &&
            (sqlMode.contains(u"STRICT_TRANS_TABLES") || sqlMode.contains(u"STRICT_ALL_TABLES"));
    } catch (const Failure&) {
        // A table whose traits cannot be read gets one statement per line, the way that is always right.
    }
    return traits;
}

SendTuning tuningFor(Connection& connection, const RowDestination& destination, const SendTuning& runTuning,
                     BulkCarrier carrier)
{
    SendTuning tuning = runTuning;
    // A bulk load is proven a chunk at a time inside a transaction; a session that commits every statement by
    // itself could not undo a chunk whose proof failed.
    tuning.bulkLoad = false;
    if (tuning.lineByLine)
        return tuning;
    // Each batch is a transaction of its own, committed by the sender. Where the session will not take
    // that, the lines go one by one, as they always could: no report, the data still goes in.
    try {
        startManualCommits(connection);
    } catch (const Failure&) {
        tuning.lineByLine = true;
        return tuning;
    }
    const TableTraits traits = readTableTraits(connection, destination.tableName);
    // Into a table with an auto-increment column every line goes as a statement of its own (still many to a
    // text, in the batch's transaction): the server undoes a refused one alone, and its counter moves exactly
    // as it does line by line.
    tuning.multiRow = tuning.multiRow && destination.valueCount > 0 && traits.takesMultiRowInserts &&
                      !traits.autoIncrement && !destination.singleRowStatements;
    tuning.transactional = traits.transactional;
    // Bulk loading is proven per chunk and undone when the proof fails, which needs transactions. A table
    // this run made has no key, trigger or default that could see the difference. An existing table may have
    // them: a key, a type, a NOT NULL or a check that an INSERT would trip over leaves a warning or a missing
    // row in a bulk load, so the proof sends such a chunk the INSERT way; only a trigger could act unseen, so
    // a table with one gets INSERTs (as it gets one statement per line). The INSERT drops double quotes from
    // the table's name: such a name goes elsewhere, the INSERT way.
    tuning.bulkLoad = runTuning.bulkLoad && carrier != BulkCarrier::None && traits.transactional &&
                      (destination.madeHere || traits.takesMultiRowInserts) && !traits.autoIncrement &&
                      destination.valueCount > 0 && !destination.tableName.contains(u'"') &&
                      !destination.singleRowStatements;
    return tuning;
}

qsizetype packetLimit(Connection& connection)
{
    // A text longer than the server accepts would be refused and end the connection. When the limit cannot
    // be learnt, the server's default is assumed; a line longer than that is the server's to refuse.
    try {
        return askMaxAllowedPacket(connection);
    } catch (const Failure&) {
        // Keeps the default limit; the statements themselves will tell whether the session works.
        return 1 << 24;
    }
}

// What the bulk loader of a file whose rows may go that way sends into, else nothing.
std::optional<BulkLoadTarget> bulkLoadTargetFor(Connection& connection, const RowDestination& destination,
                                                const RowTravel& travel, BulkCarrier carrier)
{
    if (!travel.tuning.bulkLoad)
        return std::nullopt;
    BulkLoadTarget target;
    if (!destination.columnNames.isEmpty()) {
        target.columnNames = destination.columnNames;
        target.columnLimits = destination.columnLimits;
    } else {
        try {
            for (const QVariantList& row :
                 connection.rows(buildColumnLimitsQuery(destination.tableName, backslashMode(connection))))
                target.columnLimits.append(row.value(0).isNull() ? -1 : row.value(0).toLongLong());
        } catch (const Failure&) {
            // Without the columns known, every line goes the INSERT way, which is always right.
            return std::nullopt;
        }
    }
    // A table with another number of columns refuses every INSERT of the file: those reports come the usual way.
    if (target.columnLimits.size() != destination.valueCount)
        return std::nullopt;
    target.tableName = destination.tableName;
    target.separator = destination.separator;
    target.valueCount = destination.valueCount;
    target.maxStatementBytes = longestStatement(travel.maxAllowedPacket);
    target.chunkLines = travel.tuning.bulkLoadChunkLines;
    target.chunkBytes = travel.tuning.bulkLoadChunkBytes;
    target.carrier = carrier;
    return target;
}

} // namespace

BackslashMode backslashMode(const Connection& connection)
{
    return connection.backslashEscapes() ? BackslashMode::Escapes : BackslashMode::Literal;
}

RowTravel chooseRowTravel(Connection& connection, const RowDestination& destination, const SendTuning& runTuning,
                          BulkCarrier carrier)
{
    RowTravel travel;
    travel.tuning = tuningFor(connection, destination, runTuning, carrier);
    travel.maxAllowedPacket = packetLimit(connection);
    travel.bulkLoad = bulkLoadTargetFor(connection, destination, travel, carrier);
    return travel;
}

} // namespace quarrymark
