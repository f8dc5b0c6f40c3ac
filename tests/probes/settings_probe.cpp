// Test helper, not a test: writes or reads one setting through the real settings and secret stores in a
// process of its own, so that tests can run it with and without a reachable secret store.
//   settings_probe <settings file> write <key> <value>
//   settings_probe <settings file> read <key>          prints the value
#include "platform/SecretStore.h"
#include "platform/SettingKey.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace quarrymark;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    SettingKey key{};
    bool known = false;
    for (const SettingDefinition& definition : settingDefinitions()) {
        if (args.at(3) == QLatin1String(definition.name)) {
            key = definition.key;
            known = true;
        }
    }
    if (!known)
        return 2;
    KeychainSecretStore secrets;
    SettingsStore store(args.at(1), &secrets);
    if (args.at(2) == u"write" && args.size() == 5) {
        store.writeText(key, args.at(4));
        return 0;
    }
    if (args.at(2) == u"read") {
        QTextStream(stdout) << store.readText(key);
        return 0;
    }
    return 2;
}
