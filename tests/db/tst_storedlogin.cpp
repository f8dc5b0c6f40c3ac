/*
 * Tests StoredLogin, which reads and writes the five login fields through a SettingsStore kept in
 * an ini file, while the password goes to a MemorySecretStore. init runs before each test, so
 * every test starts with a new directory, no file and no secrets. The checks compare the file's
 * raw text, which fixes the group, the key names, their sorted order and the quoting, and shows
 * the password never reaches the file.
 */
#include "MemorySecretStore.h"
#include "TestRegistry.h"

#include "db/StoredLogin.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QHash>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::MemorySecretStore;

namespace {

// An absent or unreadable file reads as empty text, which is how a test sees that nothing was
// written.
QString fileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

class StoredLoginTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Replacing the pointer destroys the previous test's directory together with its settings
        // file.
        m_dir = std::make_unique<QTemporaryDir>();
        m_secrets = std::make_unique<MemorySecretStore>();
        m_store = std::make_unique<SettingsStore>(settingsPath(), m_secrets.get());
    }

    void freshStoreGivesTheDefaults()
    {
        const StoredLogin values(*m_store);
        // With no key written, the server defaults to this machine's host name and the port to
        // 3306, and the rest stay empty.
        QCOMPARE(values.readAll(), (ConnectionSettings{QSysInfo::machineHostName(), "", "", "", "3306"}));
        // Reading writes nothing.
        QCOMPARE(fileText(settingsPath()), QString());
    }

    void writesOneKeyPerChange()
    {
        StoredLogin values(*m_store);
        values.write(LoginField::Database, QStringLiteral("s"));
        values.write(LoginField::Database, QStringLiteral("shop"));
        // Only the last of two writes to the same key is kept.
        QCOMPARE(fileText(settingsPath()), QStringLiteral("[Quarrymark]\nMyDatabase=shop\n"));

        values.write(LoginField::Server, QStringLiteral(" db1 "));
        values.write(LoginField::Port, QStringLiteral("abc"));
        // Keys come out sorted by name, not in the order written, and the value with outer spaces
        // is quoted.
        QCOMPARE(fileText(settingsPath()),
                 QStringLiteral("[Quarrymark]\nMyDatabase=shop\nMyPort=abc\nMyServer=\" db1 \"\n"));
    }

    // A stored empty text is a value of its own: the default comes back only for a key never written.
    void clearedValuesStayEmptyAfterARestart()
    {
        {
            // The inner block ends this StoredLogin before the store is opened again from the same
            // file.
            StoredLogin values(*m_store);
            for (LoginField field : kLoginFields)
                values.write(field, QString());
        }
        SettingsStore reopened(settingsPath(), m_secrets.get());
        QCOMPARE(StoredLogin(reopened).readAll(), ConnectionSettings{});
    }

    void passwordGoesToTheSecretStore()
    {
        StoredLogin values(*m_store);
        values.write(LoginField::User, QStringLiteral("reader"));
        values.write(LoginField::Password, QStringLiteral("s3cret;PORT=1;"));

        // Only MyUser reaches the file, and the password lives in the secret store alone.
        QCOMPARE(fileText(settingsPath()), QStringLiteral("[Quarrymark]\nMyUser=reader\n"));
        QCOMPARE(m_secrets->secrets, (QHash<QString, QString>{{"MyPassword", "s3cret;PORT=1;"}}));
        SettingsStore reopened(settingsPath(), m_secrets.get());
        QCOMPARE(StoredLogin(reopened).read(LoginField::Password), QStringLiteral("s3cret;PORT=1;"));
    }

    void keysOfTheFields()
    {
        QStringList names;
        for (LoginField field : kLoginFields)
            names << settingName(loginKey(field));
        // The names follow the order of kLoginFields: server, user, password, database and port.
        QCOMPARE(names, QStringList({"MyServer", "MyUser", "MyPassword", "MyDatabase", "MyPort"}));
    }

private:
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("settings.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<SettingsStore> m_store;
};

QUARRYMARK_TEST(StoredLoginTest)
#include "tst_storedlogin.moc"
