/*
 * Tests that BuildConnectionString writes the five connection values into a driver string, that
 * values holding ';', '}' or outer spaces come out wrapped in braces with any '}' doubled, and
 * that parseConnectionString reads every such string back to the same settings. Against a live
 * test database it also checks two things. OpenCheckConnection must report whether working or
 * spoiled values log in and leave the server's connected-thread count no higher than before. A
 * password full of connection-string characters must still log in. Each live test makes its own
 * TestDatabase and derives its settings from it through settingsFor.
 */
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "db/ConnectionCheck.h"
#include "platform/ConnectionString.h"

#include <QRandomGenerator>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quarrymark;
using quarrymark::test::settingsFor;
using quarrymark::test::TestDatabase;

// Declared before the first QFETCH or addColumn of these types, or an optimised build refuses it.
Q_DECLARE_METATYPE(quarrymark::ConnectionSettings)

namespace {

// A port on 127.0.0.1 that nothing listens on: one the system just handed out and took back.
QString closedPort()
{
    const int socketHandle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, and getsockname then reads back which one it
    // chose.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    ::bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socketHandle, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socketHandle);
    // After close the port is free again, so unless something takes it meanwhile, a connection to
    // it is refused.
    return QString::number(ntohs(address.sin_port));
}

int connectedThreads(Connection& connection)
{
    // The status query gives one row of name and count, so the count is the second column of the
    // first row.
    return connection.rows(QStringLiteral("SHOW STATUS LIKE 'Threads_connected'")).value(0).value(1).toInt();
}

} // namespace

class ConnectionSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void connectionString_data()
    {
        QTest::addColumn<ConnectionSettings>("settings");
        QTest::addColumn<QString>("expected");

        // Empty settings still write every key, each with nothing after its '='.
        QTest::newRow("all empty") << ConnectionSettings{}
                                   << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=;USER=;PASSWORD=;DATABASE=;PORT=;";
        QTest::newRow("plain values")
            << ConnectionSettings{"db1", "reader", "", "shop", "3306"}
            << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=db1;USER=reader;PASSWORD=;DATABASE=shop;PORT=3306;";
        // The port is written as the text it holds, with no check that it is a number.
        QTest::newRow("port not a number") << ConnectionSettings{"db1", "u", "p", "d", "abc"}
                                           << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=db1;USER=u;PASSWORD=p;"
                                              "DATABASE=d;PORT=abc;";
        // Unbraced, the ';' inside the password would end it and let "PORT=1" read as a key of its
        // own.
        QTest::newRow("key inside a value")
            << ConnectionSettings{"db1", "u", "x;PORT=1;", "d", "3306"}
            << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=db1;USER=u;PASSWORD={x;PORT=1;};DATABASE=d;PORT=3306;";
        // Inside braces a '}' is doubled, so "a}b" becomes "{a}}b}" and cannot end the value
        // early.
        QTest::newRow("closing brace") << ConnectionSettings{"db1", "u", "a}b", "d", "3306"}
                                       << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=db1;USER=u;PASSWORD={a}}b};"
                                          "DATABASE=d;PORT=3306;";
        // Outer spaces are kept by bracing the value, while plain values are written bare.
        QTest::newRow("outer spaces") << ConnectionSettings{" db1 ", "u", "p", "d", "3306"}
                                      << "DRIVER={MySQL ODBC 5.1 Driver};SERVER={ db1 };USER=u;PASSWORD=p;"
                                         "DATABASE=d;PORT=3306;";
    }

    void connectionString()
    {
        QFETCH(ConnectionSettings, settings);
        QFETCH(QString, expected);
        QCOMPARE(BuildConnectionString(settings), expected);
    }

    // Whatever a value holds, the opener reads back exactly the five values and nothing else.
    void noValueSetsAnotherKey_data()
    {
        QTest::addColumn<ConnectionSettings>("settings");

        QTest::newRow("port in the password") << ConnectionSettings{"db1", "u", ";PORT=1;", "d", "3306"};
        QTest::newRow("closing brace") << ConnectionSettings{"db1", "u", "}", "d", "3306"};
        QTest::newRow("braces and port") << ConnectionSettings{"db1", "u", "}};PORT=1;{", "d", "3306"};
        QTest::newRow("braced value") << ConnectionSettings{"{db1}", "u", "p", "d", "3306"};
        QTest::newRow("database in the user") << ConnectionSettings{"db1", "u;DATABASE=mysql", "p", "d", "3306"};
        QTest::newRow("driver in the server") << ConnectionSettings{"x;DRIVER={Other}", "u", "p", "d", "3306"};
        // An '=' alone and a single space as the port check that separators and bare spaces come
        // back unchanged.
        QTest::newRow("equals and spaces") << ConnectionSettings{"db1", " u ", "a=b", "=", " "};
    }

    void noValueSetsAnotherKey()
    {
        QFETCH(ConnectionSettings, settings);
        // The round trip must give back exactly the settings that went in.
        QCOMPARE(parseConnectionString(BuildConnectionString(settings)), settings);
    }

    void openCheckConnection_data()
    {
        // change names the setting to spoil ("port", "password", "all" or empty for none), and
        // opens is the result the check must give.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("opens");

        QTest::newRow("working values") << "" << true;
        QTest::newRow("closed port") << "port" << false;
        QTest::newRow("wrong password") << "password" << false;
        QTest::newRow("all empty") << "all" << false;
    }

    // Silent either way (it has no way to speak), and it never leaves a connection behind.
    void openCheckConnection()
    {
        QFETCH(QString, change);
        QFETCH(bool, opens);

        TestDatabase database;
        ConnectionSettings settings = settingsFor(database.server(), database.name());
        if (change == u"port")
            settings.port = closedPort();
        else if (change == u"password")
            settings.password += QStringLiteral("-wrong");
        else if (change == u"all")
            settings = {};
        // Counted before the check through the test's own connection, which is itself one of the
        // counted threads.
        const int before = connectedThreads(database.connection());

        QCOMPARE(OpenCheckConnection(settings), opens);
        // The server counts a closed connection out a moment after the client has gone. The count is the
        // server's: a session of an earlier test may end meanwhile, so it may fall, but never stay above.
        QTRY_VERIFY_WITH_TIMEOUT(connectedThreads(database.connection()) <= before, 5000);
    }

    // A password that holds ";PORT=1;" and "}" reaches the server whole.
    void passwordWithConnectionStringCharacters()
    {
        TestDatabase database;
        // Eight zero-padded hex digits from a random number keep this user apart from those of
        // other runs.
        const QString user = QStringLiteral("qm_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        const QString password = QStringLiteral("p;PORT=1;}{x}");
        Connection& admin = database.connection();
        // The password holds no single quote, so it fits whole inside the quoted literal.
        admin.execute(
            QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY '%3'").arg(user, database.server().host, password));
        // The user is dropped when the test leaves, whether the check passes or fails.
        const auto dropUser = qScopeGuard(
            [&] { admin.execute(QStringLiteral("DROP USER '%1'@'%2'").arg(user, database.server().host)); });
        // No database is named, so only the login itself is under test.
        ConnectionSettings settings = settingsFor(database.server(), QString());
        settings.user = user;
        settings.password = password;
        QVERIFY(OpenCheckConnection(settings));
    }
};

QUARRYMARK_TEST(ConnectionSettingsTest)
#include "tst_connectionsettings.moc"
