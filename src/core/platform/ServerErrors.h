#pragma once

#include <QString>

// The server's refusals that say something other than "this line is refused", each named once with what the
// import does for it. Any other refusal of an INSERT is the line's own: it is reported with the line, and the
// next line follows.
namespace quarrymark::servererror {

// The transaction lost a conflict with another one and was undone: a deadlock or, on a Galera cluster, a
// write-set that failed certification. Its lines are sent again.
inline constexpr unsigned int kDeadlock = 1213;
// Galera: a COMMIT that failed while the cluster changed its members. Sent again.
inline constexpr unsigned int kErrorDuringCommit = 1180;
// Galera: a statement that a replicated transaction aborted while the node loaded the table's trigger is
// reported as the trigger's body being broken ("Unknown trigger has an error in its body"). Sent again; a
// trigger that is really broken is reported once the tries are spent.
inline constexpr unsigned int kTriggerAbortedWhileLoading = 1711;
// Two meanings, told apart by the server's message, never by the number alone:
// - a Galera node not ready for clients ("WSREP has not yet prepared node for application use": cut off from
//   the cluster's majority, on its way out, or told to reject queries). Sent again for a while, since a
//   cluster changing its members settles within moments; when it outlasts the tries the file ends with one
//   report of what is stored (server_refused_writes), and the run goes on with the next file;
// - a server without the command (the prepared INSERT run over many rows, on an older server): the rows go
//   another way for the rest of the run.
inline constexpr unsigned int kUnknownCommand = 1047;

// A server that refuses every write for a reason of its own, whatever the line: the file ends with one report
// of what is stored (server_refused_writes) and the run goes on with the next file.
inline constexpr unsigned int kTableFull = 1114;          // "The table '...' is full" (or its disk)
inline constexpr unsigned int kOutOfMemory = 1041;        // the server is out of memory
inline constexpr unsigned int kOptionPrevents = 1290;     // read_only (an option of the server forbids writes)
inline constexpr unsigned int kReadOnlyMode = 1836;       // a server running in read-only mode
inline constexpr unsigned int kStorageEngineError = 1030; // with errno 28: no space left on the device
inline constexpr unsigned int kErrorOnWrite = 1026;       // writing a file failed; with errno 28: no space left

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

} // namespace quarrymark::servererror
