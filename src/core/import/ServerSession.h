#pragma once

#include <QString>
#include <QtGlobal>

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

} // namespace quarrymark
