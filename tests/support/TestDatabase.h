#pragma once

#include "platform/Connection.h"
#include "platform/ConnectionSettings.h"

#include <QString>
#include <QStringList>

namespace quarrymark::test {

// The sandbox server the test run started (scripts/mariadb-sandbox), read from the environment:
// QUARRYMARK_TEST_HOST, _PORT, _USER, _PASSWORD.
struct TestServer
{
    QString host;
    QString port;
    QString user;
    QString password;

    static TestServer fromEnvironment();
    bool isConfigured() const { return !host.isEmpty(); }
    QString connectionString(const QString& database) const;
};

// The five connection values that reach a database on the test server.
inline ConnectionSettings settingsFor(const TestServer& server, const QString& database)
{
    return {server.host, server.user, server.password, database, server.port};
}

// A database of its own for one test, dropped again at the end.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    const QString& name() const { return m_name; }
    const TestServer& server() const { return m_server; }
    QString connectionString() const { return m_server.connectionString(m_name); }
    ConnectionSettings connectionSettings() const { return settingsFor(m_server, m_name); }
    // A connection to this database, for setting up and for asserting what the server holds.
    Connection& connection() { return m_connection; }
    // An empty table of one TEXT column for each name.
    void createTables(const QStringList& names);

private:
    TestServer m_server;
    QString m_name;
    Connection m_connection;
};

// Changes a server-wide setting for one test and puts it back afterwards.
class GlobalSetting
{
public:
    GlobalSetting(const QString& name, const QString& value);
    ~GlobalSetting();
    GlobalSetting(const GlobalSetting&) = delete;
    GlobalSetting& operator=(const GlobalSetting&) = delete;

private:
    // Numbers go as numbers, other values as text.
    void set(const QString& value);

    QString m_name;
    QString m_previous;
    Connection m_admin;
};

} // namespace quarrymark::test
