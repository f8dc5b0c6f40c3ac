#pragma once

#include "BulkLoader.h"
#include "InsertSender.h"
#include "SqlText.h"

#include <QString>

#include <optional>

namespace quarrymark {

class Connection;

// The table a file's rows go to, as the choice of how they travel needs it.
struct RowDestination
{
    QString tableName;
    int valueCount = 0;
    QString separator;
    // Made by this run: no key, trigger or default of its own can see how its rows arrive.
    bool madeHere = false;
    // Each line's statement says what a duplicate key does, and the rows it changed tell what it did: only a
    // single-row statement tells that of one line.
    bool singleRowStatements = false;
    // The columns the rows fill where the statements name them (valueCount is then their number), and the most
    // bytes a value of each holds (-1: not text), as read with the table's columns; empty: the table's own.
    QStringList columnNames;
    QList<qint64> columnLimits;
};

// How one file's rows travel: the tuning its table allows, the server's packet limit and, where rows may go by
// bulk load, what the loader sends into.
struct RowTravel
{
    SendTuning tuning;
    qsizetype maxAllowedPacket = 0;
    std::optional<BulkLoadTarget> bulkLoad;
};

// Chooses how a file's rows travel, once its table is prepared: the run's tuning as far as the table and the
// session allow it (a session that takes batches is switched to the import's own COMMITs), and the carrier the
// run's bulk loads now use. What the server cannot be asked falls back to the way that is always right.
RowTravel chooseRowTravel(Connection& connection, const RowDestination& destination, const SendTuning& runTuning,
                          BulkCarrier carrier);

// How the server reads a backslash in a string literal on this connection.
BackslashMode backslashMode(const Connection& connection);

} // namespace quarrymark
