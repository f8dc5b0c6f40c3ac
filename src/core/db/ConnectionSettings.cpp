/*
 * Turns the five connection values into a connection string and checks whether it opens. Each
 * value goes through connectionValue, which wraps it in braces only when needsBraces finds a
 * character that could end or start a key. OpenCheckConnection builds the string the same way and
 * turns a Failure into false.
 */
#include "ConnectionSettings.h"

#include "platform/Connection.h"
#include "platform/Failure.h"

namespace quarrymark {
namespace {

bool needsBraces(const QString& value)
{
    if (value.isEmpty())
        return false;
    return value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(u'=') ||
           value.front().isSpace() || value.back().isSpace();
}

QString connectionValue(const QString& value)
{
    if (!needsBraces(value))
        return value;
    QString doubled = value;
    // Doubling comes before wrapping, so only the value's own braces are doubled: a;b} becomes
    // {a;b}}}.
    doubled.replace(u'}', QStringLiteral("}}"));
    return u'{' + doubled + u'}';
}

} // namespace

QString BuildConnectionString(const ConnectionSettings& settings)
{
    return QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};") + QStringLiteral("SERVER=") +
           connectionValue(settings.server) + u';' + QStringLiteral("USER=") + connectionValue(settings.user) +
           u';' + QStringLiteral("PASSWORD=") + connectionValue(settings.password) + u';' +
           QStringLiteral("DATABASE=") + connectionValue(settings.database) + u';' + QStringLiteral("PORT=") +
           connectionValue(settings.port) + u';';
}

bool OpenCheckConnection(const ConnectionSettings& settings)
{
    try {
        Connection connection;
        connection.open(BuildConnectionString(settings));
        return true;
    } catch (const Failure&) {
        // Only Failure is caught here; any other exception reaches the caller.
        return false;
    }
}

} // namespace quarrymark
