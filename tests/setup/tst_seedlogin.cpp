/*
 * Drives the login-seeding program through a table of stored settings and command lines:
 * --configured, --is-server <host> <port> and --follow-port <old> <new>. Each row writes its
 * values straight into a fresh user's settings file through SettingsStore, with no secret store,
 * and then runs the program. The test checks the exit code, then opens the file again and checks
 * whether MyPort is stored and what it holds. In the rows, 0 means yes or done, 1 means no, and 3
 * means a wrong command line.
 */
#include "SetupProgram.h"
#include "TestRegistry.h"

#include "platform/SettingsStore.h"

#include <QTest>

using namespace quarrymark;
using quarrymark::test::SetupUser;

using StoredValues = QList<std::pair<SettingKey, QString>>;

// The questions scripts/run asks the seeding program about the stored login, and the port it moves.
class SeedLoginTest : public QObject
{
    Q_OBJECT

private slots:
    void answersAboutTheStoredLogin_data()
    {
        QTest::addColumn<StoredValues>("stored");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("portAfter"); // "-" when no port is stored

        // sandbox stores both server and port; portOnly stores a port with no server.
        const StoredValues sandbox{{SettingKey::MyServer, "127.0.0.1"}, {SettingKey::MyPort, "3307"}};
        const StoredValues portOnly{{SettingKey::MyPort, "3307"}};
        QTest::newRow("configured, nothing stored") << StoredValues{} << QStringList{"--configured"} << 1 << "-";
        QTest::newRow("configured, a server stored") << sandbox << QStringList{"--configured"} << 0 << "3307";
        QTest::newRow("is the sandbox") << sandbox << QStringList{"--is-server", "127.0.0.1", "3307"} << 0 << "3307";
        QTest::newRow("another port") << sandbox << QStringList{"--is-server", "127.0.0.1", "3308"} << 1 << "3307";
        QTest::newRow("another server") << sandbox << QStringList{"--is-server", "db.example", "3307"} << 1 << "3307";
        // A matching port is not enough: with no server stored the answer is still 1.
        QTest::newRow("no server stored") << portOnly << QStringList{"--is-server", "127.0.0.1", "3307"} << 1 << "3307";
        // A stored server whose port was never written reads as the default port, which is not a stored one.
        QTest::newRow("no port stored") << StoredValues{{SettingKey::MyServer, "127.0.0.1"}}
                                        << QStringList{"--is-server", "127.0.0.1", "3306"} << 1 << "-";
        // The stored 3307 equals the first argument, so it is rewritten to 41234.
        QTest::newRow("the port follows the sandbox")
            << sandbox << QStringList{"--follow-port", "3307", "41234"} << 0 << "41234";
        // The stored 3306 differs from 3307, so it is left as it was.
        QTest::newRow("a port of another server stays") << StoredValues{{SettingKey::MyPort, "3306"}}
                                                        << QStringList{"--follow-port", "3307", "41234"} << 0 << "3306";
        // With no port stored, following a port must not create one; the key stays absent.
        QTest::newRow("no port is invented")
            << StoredValues{} << QStringList{"--follow-port", "3307", "41234"} << 0 << "-";
        // A missing port argument gives 3, and the stored port is untouched.
        QTest::newRow("wrong command line") << sandbox << QStringList{"--is-server", "127.0.0.1"} << 3 << "3307";
    }

    void answersAboutTheStoredLogin()
    {
        QFETCH(StoredValues, stored);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, portAfter);

        SetupUser user;
        QVERIFY(user.isValid());
        {
            SettingsStore settings(user.settingsFile(), nullptr);
            for (const auto& [key, value] : stored)
                settings.writeText(key, value);
        }
        QCOMPARE(user.run(QStringLiteral(QUARRYMARK_SEED_LOGIN), arguments).exitCode, exitCode);
        const SettingsStore settings(user.settingsFile(), nullptr);
        // contains() tells a port never written apart from one that reads as the default; "-"
        // stands for absent.
        QCOMPARE(settings.contains(SettingKey::MyPort) ? settings.readText(SettingKey::MyPort) : QStringLiteral("-"),
                 portAfter);
    }
};

QUARRYMARK_TEST(SeedLoginTest)
#include "tst_seedlogin.moc"
