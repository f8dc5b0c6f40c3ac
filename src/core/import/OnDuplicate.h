#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quarrymark {

class Connection;

// What an append does with a line whose key (primary or unique) the table already holds.
enum class DuplicatePolicy {
    Report,  // the server refuses the line and it is reported, as any refused line
    Skip,    // the line is left out and counted; the table's row stays as it was
    Replace, // the table's row takes the line's values, and the line is counted as a replaced duplicate
};

// The words the settings, the command line and the run report use: "report", "skip", "replace".
QString duplicatePolicyName(DuplicatePolicy policy);
// The policy a word names (exactly as written), else nothing.
std::optional<DuplicatePolicy> readDuplicatePolicy(const QString& text);

// What the server did with one single-row INSERT … ON DUPLICATE KEY UPDATE, told by the rows it says it changed:
// 1 a new row, 2 a row changed to the line's values, 0 a row that stayed as it was (a duplicate left out, or one
// whose row already held the line's values).
enum class DuplicateEffect { Stored, LeftOut, Replaced };
DuplicateEffect duplicateEffect(DuplicatePolicy policy, quint64 affectedRows);

// The end that every single-row INSERT into the table carries under the policy (empty for Report): the update
// that ON DUPLICATE KEY UPDATE makes, written for the server this connection reaches. columns are the columns
// the statement fills; empty, the table's (read from the server). Throws a Failure when the server cannot be
// asked.
QByteArray askDuplicateStatementEnd(Connection& connection, const QString& tableName, DuplicatePolicy policy,
                                    const QStringList& columns);

} // namespace quarrymark
