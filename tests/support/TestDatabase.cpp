/*
 * Reads the test server from the environment and gives each TestDatabase a freshly named utf8mb4
 * database, dropped again in its destructor. GlobalSetting opens a connection of its own,
 * remembers a server-wide value and restores it when it is destroyed.
 */
#include "TestDatabase.h"

#include "platform/Failure.h"

#include <QRandomGenerator>

namespace quarrymark::test {

TestServer TestServer::fromEnvironment()
{
    return {qEnvironmentVariable("QUARRYMARK_TEST_HOST"), qEnvironmentVariable("QUARRYMARK_TEST_PORT"),
            qEnvironmentVariable("QUARRYMARK_TEST_USER"), qEnvironmentVariable("QUARRYMARK_TEST_PASSWORD")};
}

QString TestServer::connectionString(const QString& database) const
{
    return QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};SERVER=%1;USER=%2;PASSWORD=%3;DATABASE=%4;PORT=%5;")
        .arg(host, user, password, database, port);
}

TestDatabase::TestDatabase() : m_server(TestServer::fromEnvironment())
{
    if (!m_server.isConfigured())
        throw Failure(QStringLiteral("No test server: run the tests through scripts/test, which starts one."));
    // 64 random bits as 16 hexadecimal digits, zero-padded, so that every name has the same length
    // and two tests almost never share one.
    m_name = QStringLiteral("qmtest_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    // Connects with no database, since this one does not exist yet; USE selects it once it is
    // made.
    m_connection.open(m_server.connectionString(QString()));
    m_connection.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(m_name));
    m_connection.execute(QStringLiteral("USE `%1`").arg(m_name));
}

TestDatabase::~TestDatabase()
{
    try {
        // Failures are caught so that the destructor never throws.
        m_connection.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
    } catch (const Failure&) {
        // The server may already be gone (a test that stops it); nothing to clean then.
    }
}

void TestDatabase::createTables(const QStringList& names)
{
    for (const QString& name : names)
        m_connection.execute(QStringLiteral("CREATE TABLE `%1` (a TEXT)").arg(name));
}

GlobalSetting::GlobalSetting(const QString& name, const QString& value) : m_name(name)
{
    m_admin.open(TestServer::fromEnvironment().connectionString(QString()));
    // The old value is kept as text, the first column of the first row.
    m_previous = m_admin.firstColumn(QStringLiteral("SELECT @@GLOBAL.%1").arg(name)).value(0);
    set(value);
}

GlobalSetting::~GlobalSetting()
{
    try {
        set(m_previous);
    } catch (const Failure&) {
        // The server is gone: there is nothing left to put back.
    }
}

void GlobalSetting::set(const QString& value)
{
    // "100" is sent as SET GLOBAL name = 100, while "ON" is sent as 'ON'.
    bool number = false;
    value.toLongLong(&number);
    m_admin.execute(QStringLiteral("SET GLOBAL %1 = %2").arg(m_name, number ? value : u'\'' + value + u'\''));
}

} // namespace quarrymark::test
