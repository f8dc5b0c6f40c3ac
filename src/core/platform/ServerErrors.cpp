#include "ServerErrors.h"

#include <QRegularExpression>

namespace quarrymark::servererror {
namespace {

// The server writes an operating system's error as its number and its text in quotes (28 "No space left on
// device"); the rest of the message may be in the server's configured language.
bool saysNoSpaceLeft(const QString& message)
{
    static const QRegularExpression noSpace(QStringLiteral("(^|[^0-9])28 \""));
    return noSpace.match(message).hasMatch();
}

} // namespace

bool isNodeNotReady(unsigned int code, const QString& message)
{
    // Galera's own text, never translated; the server's "Unknown command" for the same number may be.
    return code == kUnknownCommand && message.startsWith(QLatin1String("WSREP"));
}

bool isUnknownCommand(unsigned int code, const QString& message)
{
    return code == kUnknownCommand && !isNodeNotReady(code, message);
}

bool isRetried(unsigned int code, const QString& message)
{
    return code == kDeadlock || code == kErrorDuringCommit || code == kTriggerAbortedWhileLoading ||
           isNodeNotReady(code, message);
}

bool refusesEveryWrite(unsigned int code, const QString& message)
{
    switch (code) {
    case kTableFull:
    case kOutOfMemory:
    case kOptionPrevents:
    case kReadOnlyMode:
        return true;
    case kStorageEngineError:
    case kErrorOnWrite:
        return saysNoSpaceLeft(message);
    default:
        return false;
    }
}

bool refusesWrites(unsigned int code, const QString& message)
{
    return isNodeNotReady(code, message) || refusesEveryWrite(code, message);
}

bool isConnectionLost(unsigned int code)
{
    return code == kServerGone || code == kServerLost;
}

bool refusesLocalData(unsigned int code)
{
    return code == kLocalInfileDisabled || code == kNotAllowedCommand || code == kClientLocalFilesDisabled ||
           code == kLocalInfileRejected;
}

bool refusesBoundRows(unsigned int code, const QString& message)
{
    // A server without the bulk command; the same number from a cluster node that is not ready says nothing
    // about the command.
    return isUnknownCommand(code, message) || code == kNotInPreparedStatements || code == kNotImplemented ||
           code == kFunctionNotSupported;
}

} // namespace quarrymark::servererror
