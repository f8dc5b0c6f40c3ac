/*
 * Tests the connection layer: parsing of connection strings into server, user, password, database
 * and port, and how a Connection reports failures when it opens, runs statements and is used after
 * closing. Each data-driven slot pairs with its _data function, which fills rows that QFETCH reads
 * back one row per run. The opening and statement tests need a live server, taken from
 * TestServer::fromEnvironment and TestDatabase. failureOf turns a thrown Failure into its
 * description, so every expected error is checked as a plain string comparison.
 */
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"

#include <QElapsedTimer>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::TestDatabase;
using quarrymark::test::TestServer;

namespace {

// Runs action and returns the description of the Failure it throws, or the fixed text "(no
// failure)" when it returns normally, so a missing failure shows up as a QCOMPARE mismatch.
// Exceptions of other types are not caught and leave the test.
QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure.description();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

class ConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        // parse() rebuilds a list in this same order from the parsed settings, so each row is
        // checked with one comparison.
        QTest::addColumn<QStringList>("values"); // server, user, password, database, port
        QTest::newRow("plain") << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=db1;USER=reader;PASSWORD=;DATABASE=shop;"
                                  "PORT=3306;"
                               << QStringList{"db1", "reader", "", "shop", "3306"};
        QTest::newRow("all empty") << "DRIVER={MySQL ODBC 5.1 Driver};SERVER=;USER=;PASSWORD=;DATABASE=;PORT=;"
                                   << QStringList{"", "", "", "", ""};
        // A braced value runs to its closing brace, so the semicolon and PORT=1 inside it become
        // password text; the later PORT=3306 supplies the port.
        QTest::newRow("braced value holding a key")
            << "SERVER=h;PASSWORD={x;PORT=1;};DATABASE=d;PORT=3306;" << QStringList{"h", "", "x;PORT=1;", "d", "3306"};
        // Inside braces "}}" stands for a single "}", so {a}}b} reads as a}b; keys absent from the
        // text, here all but USER and PORT, come back empty.
        QTest::newRow("doubled closing brace") << "USER={a}}b};PORT=1;" << QStringList{"", "a}b", "", "", "1"};
        QTest::newRow("outer spaces kept in braces") << "USER={ u };" << QStringList{"", " u ", "", "", ""};
        // Lower-case keys and the uid and pwd aliases fill user and password, and the last pair is
        // read without a trailing semicolon.
        QTest::newRow("keys in any case, aliases")
            << "server=s;uid=u;pwd=p;database=d;port=7" << QStringList{"s", "u", "p", "d", "7"};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        const ConnectionSettings parsed = parseConnectionString(text);
        QCOMPARE((QStringList{parsed.server, parsed.user, parsed.password, parsed.database, parsed.port}), values);
    }

    void malformedStringFails()
    {
        // An opening brace with no closing brace makes parsing throw, rather than taking the rest
        // of the text as the value.
        QCOMPARE(failureOf([] { parseConnectionString(QStringLiteral("PASSWORD={abc;")); }),
                 QStringLiteral("Invalid connection string: a \"{\" is never closed."));
    }

    void failedOpeningCarriesTheClientMessage_data()
    {
        // The wrong-password row uses the live server's real host, port and user, so the refusal
        // comes from that server's login check.
        const TestServer server = TestServer::fromEnvironment();
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("wrong password") << QStringLiteral("SERVER=%1;PORT=%2;USER=%3;PASSWORD=wrong-%4;")
                                               .arg(server.host, server.port, server.user, server.password)
                                        << QStringLiteral("Access denied for user '%1'").arg(server.user);
        QTest::newRow("closed port") << QStringLiteral("SERVER=127.0.0.1;PORT=1;USER=x;PASSWORD=y;")
                                     << QStringLiteral("Can't connect to server on '127.0.0.1'");
        QTest::newRow("unknown host") << QStringLiteral("SERVER=no-such-host.invalid;PORT=3306;USER=x;")
                                      << QStringLiteral("Unknown server host 'no-such-host.invalid'");
        QTest::newRow("port not a number")
            << QStringLiteral("SERVER=127.0.0.1;PORT=abc;USER=x;") << QStringLiteral("Invalid port number: \"abc\".");
    }

    void failedOpeningCarriesTheClientMessage()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, messageStart);
        Connection connection;
        const QString message = failureOf([&] { connection.open(connectionString); });
        // Only the start of the message is compared, so any text after the prefix goes unchecked;
        // the full message is printed when the check fails.
        QVERIFY2(message.startsWith(messageStart), qPrintable(message));
        // A failed open leaves the connection closed.
        QVERIFY(!connection.isOpen());
    }

    void refusedStatementCarriesTheServerMessage()
    {
        TestDatabase database;
        Connection connection;
        connection.open(database.connectionString());
        // The duplicate column makes the server refuse the statement, and the server's own text
        // becomes the Failure description.
        QCOMPARE(failureOf([&] { connection.execute(QStringLiteral("CREATE TABLE t(a TEXT, a TEXT)")); }),
                 QStringLiteral("Duplicate column name 'a'"));
        // The connection stays usable after a refused statement.
        connection.execute(QStringLiteral("CREATE TABLE t(a TEXT, b TEXT, c TEXT)"));
        // The row holds a string, a NULL and an empty string, so the read-back can show that NULL
        // and empty stay distinct.
        connection.execute(QStringLiteral("INSERT INTO t VALUES('x', NULL, '')"));
        QCOMPARE(connection.columnCount(QStringLiteral("SELECT * FROM `t`")), 3);
        // NULL comes back as an invalid QVariant and the empty string as an empty QString.
        QCOMPARE(connection.rows(QStringLiteral("SELECT * FROM t")),
                 (QList<QVariantList>{{QStringLiteral("x"), QVariant(), QStringLiteral("")}}));
        // The server names the missing table with the database as a prefix, so the expected text
        // is built from database.name().
        QCOMPARE(failureOf([&] { connection.columnCount(QStringLiteral("SELECT * FROM `missing`")); }),
                 QStringLiteral("Table '%1.missing' doesn't exist").arg(database.name()));
        // After close, any statement fails with a fixed message instead of reaching the server.
        connection.close();
        QCOMPARE(failureOf([&] { connection.execute(QStringLiteral("SELECT 1")); }),
                 QStringLiteral("Operation is not allowed when the connection is closed."));
    }

    // A wait without a statement (before a line is sent again) lets the window's events run as a wait for the
    // server does, and lasts at least as long as asked.
    void pauseRunsTheWaitHook()
    {
        Connection connection;
        int calls = 0;
        connection.setWaitHook([&] { ++calls; });
        QElapsedTimer clock;
        clock.start();
        connection.pause(std::chrono::milliseconds(30));
        // pause lasts at least the requested 30 ms, and the hook must have run at least once while
        // it waited.
        QVERIFY(clock.elapsed() >= 30);
        QVERIFY2(calls >= 1, qPrintable(QString::number(calls)));
    }
};

QUARRYMARK_TEST(ConnectionTest)
#include "tst_connection.moc"
