#include "ConnectionCheck.h"

#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"

namespace quarrymark {

bool OpenCheckConnection(const ConnectionSettings& settings)
{
    // The check is a yes or no: why the connection did not open is not its business.
    try {
        Connection connection;
        connection.open(BuildConnectionString(settings));
        return true;
    } catch (const Failure&) {
        return false;
    }
}

} // namespace quarrymark
