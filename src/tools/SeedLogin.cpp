#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// Gives a first run the login values of the local sandbox server, so that "Next >" works at once.
//
//   quarrymark-seed-login --configured   exit 0 when a server is already stored, 1 when none is
//   quarrymark-seed-login                seeds MyServer, MyPort, MyUser and MyDatabase from
//                                        QUARRYMARK_SANDBOX_HOST, _PORT, _USER and _DATABASE where they
//                                        were never written, and the password, read from standard input,
//                                        into the desktop's secret store. Exit 2 when no secret store can
//                                        keep it (the caller then tells the person); it never goes to the
//                                        settings file.
int main(int argc, char* argv[])
{
    using namespace quarrymark;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    KeychainSecretStore secrets;
    if (argc > 1 && QLatin1String(argv[1]) == QLatin1String("--configured")) {
        SettingsStore settings(nullptr);
        return settings.contains(SettingKey::MyServer) ? 0 : 1;
    }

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
