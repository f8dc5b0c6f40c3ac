#include "ServerSession.h"

#include "SqlText.h"
#include "platform/Connection.h"

namespace quarrymark {

qsizetype askMaxAllowedPacket(Connection& connection)
{
    return connection.firstColumn(QLatin1String(kMaxAllowedPacketQuery)).value(0).toLongLong();
}

qsizetype longestStatement(qsizetype maxAllowedPacket)
{
    // A statement travels as one packet with the command's byte before it, and the server refuses a packet
    // that reaches its limit: the longest text it takes is two bytes short of max_allowed_packet.
    return maxAllowedPacket - 2;
}

bool askInTransaction(Connection& connection)
{
    return connection.firstColumn(QLatin1String(kInTransactionQuery)).value(0) == u"1";
}

QString askServerVersion(Connection& connection)
{
    return connection.firstColumn(QLatin1String(kServerVersionQuery)).value(0);
}

void startManualCommits(Connection& connection)
{
    connection.execute(QLatin1String(kManualCommits));
}

void switchKeyChecksOff(Connection& connection)
{
    connection.execute(QLatin1String(kChecksOff));
}

void restoreKeyChecks(Connection& connection)
{
    connection.execute(QLatin1String(kChecksBack));
}

std::optional<WriteSetLimits> askWriteSetLimits(Connection& connection)
{
    const QList<QVariantList> rows = connection.rows(QLatin1String(kWriteSetLimitsQuery));
    if (rows.size() != 1 || rows.at(0).size() != 2 || rows.at(0).at(0).isNull())
        return std::nullopt;
    return WriteSetLimits{rows.at(0).at(0).toLongLong(), rows.at(0).at(1).toLongLong()};
}

} // namespace quarrymark
