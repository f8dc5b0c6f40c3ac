#pragma once

#include <QString>

// Every error number the import treats apart, each named once here with what the import does for it: the
// server's own numbers, the client library's, and the ones the import gives its own refusals. Any other
// refusal of an INSERT is the line's own: it is reported with the line, and the next line follows.
namespace quarrymark::servererror {

// Sent again after a short wait (isRetried).
// - The transaction lost a conflict with another one and was undone: a deadlock or, on a Galera cluster, a
//   write-set that failed certification.
inline constexpr unsigned int kDeadlock = 1213;
// - Galera: a COMMIT that failed while the cluster changed its members.
inline constexpr unsigned int kErrorDuringCommit = 1180;
// - Galera: a statement that a replicated transaction aborted while the node loaded the table's trigger is
//   reported as the trigger's body being broken ("Unknown trigger has an error in its body"); a trigger that
//   is really broken is reported once the tries are spent.
inline constexpr unsigned int kTriggerAbortedWhileLoading = 1711;
// Two meanings, told apart by the server's message, never by the number alone:
// - a Galera node not ready for clients ("WSREP has not yet prepared node for application use": cut off from
//   the cluster's majority, on its way out, or told to reject queries). Sent again for a while, since a
//   cluster changing its members settles within moments; when it outlasts the tries the file ends with one
//   report of what is stored (server_refused_writes), and the run goes on with the next file;
// - a server without the command (the prepared INSERT run over many rows, on an older server): the rows go
//   another way for the rest of the run (refusesBoundRows).
inline constexpr unsigned int kUnknownCommand = 1047;

// The server refuses every write for a reason of its own, whatever the line (refusesEveryWrite): the file ends
// with one report of what is stored (server_refused_writes) and the run goes on with the next file.
inline constexpr unsigned int kTableFull = 1114;          // "The table '...' is full" (or its disk)
inline constexpr unsigned int kOutOfMemory = 1041;        // the server is out of memory
inline constexpr unsigned int kOptionPrevents = 1290;     // read_only (an option of the server forbids writes)
inline constexpr unsigned int kReadOnlyMode = 1836;       // a server running in read-only mode
inline constexpr unsigned int kStorageEngineError = 1030; // with errno 28: no space left on the device
inline constexpr unsigned int kErrorOnWrite = 1026;       // writing a file failed; with errno 28: no space left

// The connection went away (isConnectionLost): the file ends with one report of what is stored, in doubt and
// not stored, and the run goes on with the next file. The client library's numbers.
inline constexpr unsigned int kServerGone = 2006;
inline constexpr unsigned int kServerLost = 2013;

// The server takes no local data (refusesLocalData): the rows of a bulk load go bound to a prepared INSERT, or
// by INSERT, for the rest of the run.
inline constexpr unsigned int kLocalInfileDisabled = 4166;      // MariaDB: local_infile is off
inline constexpr unsigned int kNotAllowedCommand = 1148;        // older servers
inline constexpr unsigned int kClientLocalFilesDisabled = 3948; // MySQL: local files off on either side
// The client library's refusal; also what the import's own callbacks give a server that asks for any file
// other than the rows being sent.
inline constexpr unsigned int kLocalInfileRejected = 2068;

// The server does not run a prepared INSERT over many rows (refusesBoundRows, with kUnknownCommand): the rows
// of a bulk load go by INSERT for the rest of the run.
inline constexpr unsigned int kNotInPreparedStatements = 1295;
inline constexpr unsigned int kNotImplemented = 2054; // the client library's own refusal
inline constexpr unsigned int kFunctionNotSupported = 5003;

// The line's own refusal, treated apart.
// - A parse error quotes the text from where it stopped, which in a text of several statements runs on into the
//   next lines: the line's statement is sent again alone, for the message it gets when sent alone.
inline constexpr unsigned int kParseError = 1064;

// The import's own refusals, made before anything is sent, under the number the server would give them.
// - A statement longer than the server's packet limit, which the server would answer by dropping the
//   connection: the line (or the CREATE TABLE) is reported refused.
inline constexpr unsigned int kPacketTooLarge = 1153;
// - A first line of more fields than a table may have columns: the CREATE TABLE is reported refused.
inline constexpr unsigned int kTooManyColumns = 1117;

// A Galera node that does not take clients' statements now.
bool isNodeNotReady(unsigned int code, const QString& message);
// A server that does not know the command it was sent.
bool isUnknownCommand(unsigned int code, const QString& message);
// A refusal that is sent again after a short wait: a lost conflict, or a cluster node not ready (yet).
bool isRetried(unsigned int code, const QString& message);
// A condition of the server rather than of the line (a table or disk full, out of memory, read-only): not
// sent again.
bool refusesEveryWrite(unsigned int code, const QString& message);
// Either of the last two: the server refuses writes for a reason of its own, whatever the line.
bool refusesWrites(unsigned int code, const QString& message);
// The connection went away: every later statement would fail alike.
bool isConnectionLost(unsigned int code);
// The answer to LOAD DATA LOCAL says the server does not take local data at all.
bool refusesLocalData(unsigned int code);
// The answer to a prepared INSERT run over many rows says the server does not run such a thing.
bool refusesBoundRows(unsigned int code, const QString& message);

} // namespace quarrymark::servererror
