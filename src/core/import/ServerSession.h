#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quarrymark {

class Connection;

// What the import asks of its connection's session, and what it sets there. Each throws a Failure when the
// server cannot be asked.

// The server's packet limit (max_allowed_packet); see longestStatement.
qsizetype askMaxAllowedPacket(Connection& connection);
// The longest statement text a server with this packet limit accepts.
qsizetype longestStatement(qsizetype maxAllowedPacket);
// Whether a transaction is open on the session (statements run since the last commit or rollback).
bool askInTransaction(Connection& connection);
// The server's version, as VERSION() gives it ("10.11.6-MariaDB", "8.0.36").
QString askServerVersion(Connection& connection);
// Leaves the end of every transaction to the import's COMMIT (autocommit off).
void startManualCommits(Connection& connection);
// Switches the session's unique and foreign key checks off, keeping their values; restoreKeyChecks sets them
// back.
void switchKeyChecksOff(Connection& connection);
void restoreKeyChecks(Connection& connection);

// The most a Galera cluster takes in one transaction (0: no limit).
struct WriteSetLimits
{
    qint64 maxRows = 0;
    qint64 maxBytes = 0;
};
// The cluster's limits, or nothing where the server is no cluster node.
std::optional<WriteSetLimits> askWriteSetLimits(Connection& connection);

} // namespace quarrymark
