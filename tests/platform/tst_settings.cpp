/*
 * Tests SettingsStore, which keeps settings in an INI file under a [Quarrymark] section and sends
 * MyPassword to a SecretStore rather than the file. The tests cover defaults for keys never
 * written, values that round-trip through the file, booleans read from text, moving a clear-text
 * password out of an older file, and an InMemory mode that leaves both the file and the secret
 * store unchanged. Most tests use a MemorySecretStore, whose map the test inspects directly, and a
 * settings file in a fresh QTemporaryDir. The desktop secret-store test runs a separate probe
 * program twice, once to write and once to read, so a value can only survive if it is kept outside
 * the process.
 */
#include "FileFixtures.h"
#include "MemorySecretStore.h"
#include "TestRegistry.h"

#include "platform/Failure.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::MemorySecretStore;
using quarrymark::test::writeFile;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, for example when it does not
// exist, so contains() checks on a missing file are false.
QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ProbeResult
{
    int exitCode;
    QString output;
};

// Starts the probe program whose path is compiled in as QUARRYMARK_SETTINGS_PROBE, with the given
// environment, waits up to 60 seconds, and returns its exit code and its standard output decoded
// as UTF-8.
ProbeResult runProbe(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(QUARRYMARK_SETTINGS_PROBE), arguments);
    probe.waitForFinished(60000);
    return {probe.exitCode(), QString::fromUtf8(probe.readAllStandardOutput())};
}

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultsOfKeysNeverWritten_data()
    {
        // The key is stored as an int and cast back to SettingKey in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("Option1") << int(SettingKey::Option1) << "1";
        QTest::newRow("Option2") << int(SettingKey::Option2) << "0";
        QTest::newRow("Option5") << int(SettingKey::Option5) << "1";
        QTest::newRow("Check2") << int(SettingKey::Check2) << "0";
        QTest::newRow("Text2") << int(SettingKey::Text2) << "NewTable[counter]";
        QTest::newRow("Text3") << int(SettingKey::Text3) << ":";
        // The MyServer default is this machine's host name, so the expected value is worked out at
        // run time.
        QTest::newRow("MyServer") << int(SettingKey::MyServer) << QSysInfo::machineHostName();
        QTest::newRow("MyUser") << int(SettingKey::MyUser) << "";
        QTest::newRow("MyPassword") << int(SettingKey::MyPassword) << "";
        QTest::newRow("MyPort") << int(SettingKey::MyPort) << "3306";
        QTest::newRow("Extension") << int(SettingKey::Extension) << "txt";
        QTest::newRow("LastFolder") << int(SettingKey::LastFolder) << "";
        // Boolean defaults read as text are spelled "False".
        QTest::newRow("Snapshot") << int(SettingKey::Snapshot) << "False";
        QTest::newRow("QuotedFields") << int(SettingKey::QuotedFields) << "False";
        // The text layout's options: the plain reading, in the words of their flags.
        QTest::newRow("SkipLines") << int(SettingKey::SkipLines) << "0";
        QTest::newRow("HeaderLines") << int(SettingKey::HeaderLines) << "1";
        QTest::newRow("FooterLines") << int(SettingKey::FooterLines) << "0";
        QTest::newRow("QuoteChar") << int(SettingKey::QuoteChar) << "none";
        QTest::newRow("EscapeChar") << int(SettingKey::EscapeChar) << "none";
        QTest::newRow("LineEnd") << int(SettingKey::LineEnd) << "lf";
        QTest::newRow("Encoding") << int(SettingKey::Encoding) << "auto";
        QTest::newRow("NullText") << int(SettingKey::NullText) << "none";
        QTest::newRow("RepairNames") << int(SettingKey::RepairNames) << "False";
        QTest::newRow("DetectLayout") << int(SettingKey::DetectLayout) << "False";
        QTest::newRow("MatchColumnsByName") << int(SettingKey::MatchColumnsByName) << "False";
        QTest::newRow("IgnoreExtraColumns") << int(SettingKey::IgnoreExtraColumns) << "False";
        QTest::newRow("AllOrNothing") << int(SettingKey::AllOrNothing) << "False";
    }

    void defaultsOfKeysNeverWritten()
    {
        QFETCH(int, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        MemorySecretStore secrets;
        // The settings file is never written here, so every read falls back to the key's default.
        SettingsStore store(dir.filePath(QStringLiteral("settings.ini")), &secrets);
        QCOMPARE(store.readText(SettingKey(key)), value);
        // A default that is read is not a stored value, so contains stays false.
        QVERIFY(!store.contains(SettingKey(key)));
    }

    void valuesRoundTripThroughTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        MemorySecretStore secrets;
        {
            // The store lives in its own block and is destroyed before the file is read and
            // reopened.
            SettingsStore store(path, &secrets);
            // writeBool stores True and writeInt stores 1, which the raw file check below looks
            // for.
            store.writeBool(SettingKey::Option2, true);
            store.writeInt(SettingKey::Check2, 1);
            // Brackets, a semicolon and quotes must come back unchanged after the round trip
            // through the INI file.
            store.writeText(SettingKey::Text2, QStringLiteral("Sales [counter]; \"x\""));
            // Writing an empty QString stores an empty value; it does not remove the key.
            store.writeText(SettingKey::MyServer, QString());
        }
        // Written at once: the file holds the values before the store goes away.
        const QByteArray text = fileContents(path);
        QVERIFY2(text.contains("[Quarrymark]") && text.contains("Option2=True") && text.contains("Check2=1"),
                 text.constData());

        SettingsStore reopened(path, &secrets);
        QCOMPARE(reopened.readBool(SettingKey::Option2), true);
        QCOMPARE(reopened.readInt(SettingKey::Check2), 1);
        QCOMPARE(reopened.readText(SettingKey::Text2), QStringLiteral("Sales [counter]; \"x\""));
        // A stored empty text is a stored value: the host-name default does not come back.
        QCOMPARE(reopened.readText(SettingKey::MyServer), QString());
        QVERIFY(reopened.contains(SettingKey::MyServer));
    }

    void booleansFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Words match in any case, and for numbers 0 reads as false and any other number, such as
        // 1 or -1, as true; any other word throws a Failure naming the setting and the text it
        // holds.
        QTest::newRow("True") << "True"
                              << "true";
        QTest::newRow("false any case") << "fALSE"
                                        << "false";
        QTest::newRow("1") << "1"
                           << "true";
        QTest::newRow("0") << "0"
                           << "false";
        QTest::newRow("-1") << "-1"
                            << "true";
        QTest::newRow("word") << "yes"
                              << "Type mismatch: the setting Option1 holds \"yes\".";
    }

    void booleansFromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QTemporaryDir dir;
        // No secret store is given, since only Option1 is touched.
        SettingsStore store(dir.filePath(QStringLiteral("settings.ini")), nullptr);
        // writeText on a boolean key stores the raw text, which readBool then has to interpret.
        store.writeText(SettingKey::Option1, text);
        QString actual;
        try {
            // A Failure is turned into its description, so the error row is compared as a string
            // like the others.
            actual = store.readBool(SettingKey::Option1) ? QStringLiteral("true") : QStringLiteral("false");
        } catch (const Failure& failure) {
            actual = failure.description();
        }
        QCOMPARE(actual, result);
    }

    void passwordNeverReachesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        MemorySecretStore secrets;
        SettingsStore store(path, &secrets);
        store.writeText(SettingKey::MyPassword, QStringLiteral("s3cret-pw"));
        QCOMPARE(store.readText(SettingKey::MyPassword), QStringLiteral("s3cret-pw"));
        // The secret is stored under the key's name, MyPassword.
        QCOMPARE(secrets.secrets.value(QStringLiteral("MyPassword")), QStringLiteral("s3cret-pw"));
        QVERIFY(!fileContents(path).contains("s3cret-pw"));
    }

    void clearTextPasswordMovesToTheSecretStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        // The file holds the password in clear text, as the store must be able to read from an
        // older file.
        writeFile(path, "[Quarrymark]\nMyPassword=old-clear\nMyUser=u\n");
        MemorySecretStore secrets;
        SettingsStore store(path, &secrets);
        // Reading the clear-text password returns it and moves it: the secret store gains it and
        // the file loses it, while MyUser stays readable from the file.
        QCOMPARE(store.readText(SettingKey::MyPassword), QStringLiteral("old-clear"));
        QCOMPARE(secrets.secrets.value(QStringLiteral("MyPassword")), QStringLiteral("old-clear"));
        QVERIFY(!fileContents(path).contains("old-clear"));
        QCOMPARE(store.readText(SettingKey::MyUser), QStringLiteral("u"));
    }

    // A store whose writes stay in memory follows the file, reads its own writes back, and leaves the file and
    // the secret store exactly as they were: a clear-text password included, which only a writing store moves.
    void inMemoryStoreNeverChangesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        const QByteArray stored = "[Quarrymark]\nMyPassword=old-clear\nOption2=True\n";
        writeFile(path, stored);
        MemorySecretStore secrets;
        {
            // InMemory keeps writes in this object only; reads still start from the file.
            SettingsStore store(path, &secrets, SettingsWrites::InMemory);
            QCOMPARE(store.readText(SettingKey::MyPassword), QStringLiteral("old-clear"));
            store.writeBool(SettingKey::Option2, false);
            store.writeText(SettingKey::Text2, QStringLiteral("Kept[counter]"));
            store.writeText(SettingKey::MyPassword, QStringLiteral("new-pw"));
            QCOMPARE(store.readBool(SettingKey::Option2), false);
            QCOMPARE(store.readText(SettingKey::Text2), QStringLiteral("Kept[counter]"));
            QCOMPARE(store.readText(SettingKey::MyPassword), QStringLiteral("new-pw"));
            QVERIFY(store.contains(SettingKey::Text2));
        }
        // The file is byte-for-byte as it was, and the secret store was never written, even though
        // the clear-text password was read.
        QCOMPARE(fileContents(path), stored);
        QVERIFY(secrets.secrets.isEmpty());

        // Without a file, none is made.
        const QString absent = dir.filePath(QStringLiteral("absent.ini"));
        // A temporary store is written to and destroyed within this one statement, and still no
        // file appears.
        SettingsStore(absent, &secrets, SettingsWrites::InMemory).writeInt(SettingKey::Check2, 1);
        QVERIFY(!QFile::exists(absent));
    }

    // The desktop's secret store, in separate processes: kept across runs inside the test's keyring session,
    // and simply not kept where no secret store can be reached.
    void desktopSecretStore_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("readBack");
        // The password holds semicolon, equals and closing-brace characters, which are special in
        // connection-string syntax.
        QTest::newRow("keyring session") << true << "pw;with=odd}chars";
        QTest::newRow("no secret store") << false << "";
    }

    void desktopSecretStore()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, readBack);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The reachable row needs a session bus; without one it is skipped rather than failed.
        if (reachable && !environment.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
            QSKIP("No D-Bus session: run the tests through scripts/test.");
        // The unreachable row points the session bus variable at a path with no bus, so the probe
        // cannot reach a secret store; both runs must still exit 0 and the read returns empty
        // text.
        if (!reachable)
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=/nonexistent/quarrymark-bus"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        const QString password = QStringLiteral("pw;with=odd}chars");
        QCOMPARE(
            runProbe({path, QStringLiteral("write"), QStringLiteral("MyPassword"), password}, environment).exitCode, 0);
        // The read runs in a fresh process, so only a store kept outside the process can return
        // the value.
        const ProbeResult read = runProbe({path, QStringLiteral("read"), QStringLiteral("MyPassword")}, environment);
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(read.output, readBack);
        // In neither row does the password reach the settings file, even when no secret store is
        // reachable.
        QVERIFY(!fileContents(path).contains("odd}chars"));
    }
};

QUARRYMARK_TEST(SettingsTest)
#include "tst_settings.moc"
