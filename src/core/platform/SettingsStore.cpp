/*
 * Keeps settings in an INI file under one section, sends the secret row to a SecretStore, and
 * converts text to and from booleans and integers. Reads look first at values written in memory,
 * then at the secret store or the file, and fall back to the key's default. Writes stay in memory,
 * go to the file and are synced at once, or go to the secret store, according to the
 * SettingsWrites mode given at construction. A clear-text secret found in the file moves to the
 * secret store on its first read by a store that may write.
 */
#include "SettingsStore.h"

#include "Failure.h"
#include "SecretStore.h"

namespace quarrymark {
namespace {

constexpr auto kOrganisation = "Veltrane";
constexpr auto kApplication = "Veltrane";
constexpr auto kSection = "Quarrymark";

// MyPort, for example, becomes Quarrymark/MyPort: key MyPort inside the INI section Quarrymark.
QString storedName(SettingKey key)
{
    return QLatin1String(kSection) + u'/' + settingName(key);
}

[[noreturn]] void typeMismatch(SettingKey key, const QString& text)
{
    throw Failure(QStringLiteral("Type mismatch: the setting %1 holds \"%2\".").arg(settingName(key), text));
}

} // namespace

// Accepts True or False in any case with spaces around, and otherwise any number: "1" and "0.5"
// read true, while "0" and "0.0" read false. Any other text, the empty one included, throws.
bool textToBool(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (!ok)
        throw Failure(QStringLiteral("Type mismatch"));
    return number != 0;
}

QString boolToText(bool value)
{
    // Words, not numbers, so a written boolean reads back through textToBool's first two cases.
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Values the user never wrote are read from the system-wide file of the same name ($XDG_CONFIG_DIRS, by default
// /etc/xdg/Veltrane/Veltrane.ini), where an installed package keeps its defaults; writes go to the user's file.
SettingsStore::SettingsStore(SecretStore* secrets, SettingsWrites writes)
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganisation),
                                             QLatin1String(kApplication))),
      m_secrets(secrets), m_writes(writes)
{
}

// Opens the given file instead of the user's, with no system-wide file behind it.
SettingsStore::SettingsStore(const QString& filePath, SecretStore* secrets, SettingsWrites writes)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)), m_secrets(secrets), m_writes(writes)
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::filePath() const
{
    return m_settings->fileName();
}

// Checks in the order readText reads; for the secret key it asks the secret store first, which
// waits for the keychain job, and a clear-text secret still in the file is found by the last
// check.
bool SettingsStore::contains(SettingKey key) const
{
    if (m_written.contains(key))
        return true;
    if (settingDefinition(key).secret && m_secrets && m_secrets->read(settingName(key)))
        return true;
    return m_settings->contains(storedName(key));
}

QString SettingsStore::readText(SettingKey key) const
{
    // Values written in InMemory mode shadow the file and the secret store alike.
    if (const auto written = m_written.constFind(key); written != m_written.cend())
        return *written;
    if (settingDefinition(key).secret)
        return readSecret(key);
    // A missing key gives an invalid QVariant and so the default; a key present with an empty
    // value reads as empty, not as the default.
    const QVariant value = m_settings->value(storedName(key));
    if (!value.isValid())
        return settingDefinition(key).defaultValue();
    return value.toString();
}

bool SettingsStore::readBool(SettingKey key) const
{
    const QString text = readText(key);
    try {
        return textToBool(text);
    } catch (const Failure&) {
        // Not a guard: the conversion's failure becomes the store's own, naming the key (typeMismatch throws).
        typeMismatch(key, text);
    }
}

int SettingsStore::readInt(SettingKey key) const
{
    const QString text = readText(key);
    bool ok = false;
    // Surrounding spaces are dropped: "3306" reads 3306, while "3306.0" or an empty text fails
    // with the key named.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        typeMismatch(key, text);
    return value;
}

void SettingsStore::writeText(SettingKey key, const QString& value)
{
    // In InMemory mode every write, secret or not, stays in m_written; nothing reaches the file or
    // the secret store.
    if (m_writes == SettingsWrites::InMemory) {
        m_written.insert(key, value);
        return;
    }
    if (settingDefinition(key).secret) {
        // writeText drops whether the secret store kept the value.
        writeSecretText(key, value);
        return;
    }
    m_settings->setValue(storedName(key), value);
    // Writes the change out now rather than at QSettings's own later time.
    m_settings->sync();
}

void SettingsStore::writeBool(SettingKey key, bool value)
{
    writeText(key, boolToText(value));
}

void SettingsStore::writeInt(SettingKey key, int value)
{
    writeText(key, QString::number(value));
}

QString SettingsStore::readSecret(SettingKey key) const
{
    // A clear-text value left in the file by an older store moves to the secret store and leaves the file.
    const QString name = storedName(key);
    // The file is checked first, so a clear-text value wins over a stored secret until it is
    // moved.
    if (m_settings->contains(name)) {
        const QString value = m_settings->value(name).toString();
        // A store that writes nothing leaves it where it is; the next store that may write moves it.
        if (m_writes == SettingsWrites::InMemory)
            return value;
        m_settings->remove(name);
        m_settings->sync();
        if (m_secrets)
            m_secrets->write(settingName(key), value);
        return value;
    }
    // With no secret store, or when it holds nothing or cannot be reached, the key's default comes
    // back, which is empty for MyPassword.
    if (m_secrets) {
        if (std::optional<QString> secret = m_secrets->read(settingName(key)))
            return *secret;
    }
    return settingDefinition(key).defaultValue();
}

bool SettingsStore::writeSecretText(SettingKey key, const QString& value, QString* why)
{
    if (m_writes == SettingsWrites::InMemory) {
        m_written.insert(key, value);
        return true;
    }
    if (!m_secrets) {
        if (why)
            *why = QStringLiteral("No secret store is at hand.");
        return false;
    }
    const bool kept = m_secrets->write(settingName(key), value);
    // why is set only on failure and only when the caller passes it; the store's own reason may be
    // empty.
    if (!kept && why)
        *why = m_secrets->lastWriteError();
    return kept;
}

} // namespace quarrymark
