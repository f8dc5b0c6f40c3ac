#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <utility>

// Gives a first run the login values of the local sandbox server, so that "Next >" works at once, and answers
// scripts/run's questions about the stored login (so that no script reads or edits the settings file itself).
//
//   quarrymark-seed-login --configured           exit 0 when a server is already stored, 1 when none is
//   quarrymark-seed-login --is-server HOST PORT  exit 0 when the stored server is HOST and the stored port PORT,
//                                                1 otherwise
//   quarrymark-seed-login --follow-port OLD NEW  stores the port NEW when the stored port is OLD (the sandbox had
//                                                to move); exit 0
//   quarrymark-seed-login                        seeds MyServer, MyPort, MyUser and MyDatabase from
//                                                QUARRYMARK_SANDBOX_HOST, _PORT, _USER and _DATABASE where they
//                                                were never written, and the password, read from standard input,
//                                                into the desktop's secret store. Exit 2 when no secret store can
//                                                keep it (the caller then tells the person); it never goes to the
//                                                settings file.
// A wrong command line exits with 3.
namespace {

using namespace quarrymark;

bool stores(const SettingsStore& settings, SettingKey key, const QString& value)
{
    return settings.contains(key) && settings.readText(key) == value;
}

int seed()
{
    QTextStream out(stdout);
    KeychainSecretStore secrets;
    SettingsStore settings(&secrets);
    const QString user = qEnvironmentVariable("QUARRYMARK_SANDBOX_USER");
    const bool userWasOurs = !settings.contains(SettingKey::MyUser) || settings.readText(SettingKey::MyUser) == user;
    const std::pair<SettingKey, const char*> seeds[] = {{SettingKey::MyServer, "QUARRYMARK_SANDBOX_HOST"},
                                                        {SettingKey::MyPort, "QUARRYMARK_SANDBOX_PORT"},
                                                        {SettingKey::MyUser, "QUARRYMARK_SANDBOX_USER"},
                                                        {SettingKey::MyDatabase, "QUARRYMARK_SANDBOX_DATABASE"}};
    for (const auto& [key, variable] : seeds) {
        if (!settings.contains(key)) {
            settings.writeText(key, qEnvironmentVariable(variable));
            out << "Stored " << settingName(key) << "\n";
        }
    }

    const QString password = QTextStream(stdin).readLine();
    if (!userWasOurs || password.isEmpty())
        return 0;
    if (secrets.read(settingName(SettingKey::MyPassword)) == password)
        return 0;
    if (!secrets.write(settingName(SettingKey::MyPassword), password))
        return 2;
    out << "Stored the password in the desktop's secret store\n";
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return seed();

    // The questions need no secret: the store reads the settings file only.
    SettingsStore settings(nullptr);
    if (args == QStringList{QStringLiteral("--configured")})
        return settings.contains(SettingKey::MyServer) ? 0 : 1;
    if (args.size() == 3 && args.at(0) == u"--is-server")
        return stores(settings, SettingKey::MyServer, args.at(1)) && stores(settings, SettingKey::MyPort, args.at(2))
                   ? 0
                   : 1;
    if (args.size() == 3 && args.at(0) == u"--follow-port") {
        if (stores(settings, SettingKey::MyPort, args.at(1)) && args.at(1) != args.at(2)) {
            settings.writeText(SettingKey::MyPort, args.at(2));
            QTextStream(stdout) << "Stored " << settingName(SettingKey::MyPort) << "\n";
        }
        return 0;
    }
    QTextStream(stderr) << "usage: quarrymark-seed-login [--configured | --is-server HOST PORT | "
                           "--follow-port OLD NEW]\n";
    return 3;
}
