#pragma once

#include "SettingKey.h"

#include <QSettings>

#include <memory>

namespace quarrymark {

class SecretStore;

// The per-user store of named text values (organisation and application Veltrane, section Quarrymark).
// Every write is on disk at once. Booleans are the words True and False, numbers decimal text; a stored
// empty text is a stored value. Secret keys go to the secret store and never to the file.
class SettingsStore
{
public:
    // The user's own store; a value the user never wrote comes from the system-wide defaults, if any.
    explicit SettingsStore(SecretStore* secrets);
    // A store in the given file (tests, tools).
    SettingsStore(const QString& filePath, SecretStore* secrets);
    ~SettingsStore();

    static QString userFilePath();
    QString filePath() const;

    bool contains(SettingKey key) const;
    QString readText(SettingKey key) const;
    // Accepts True, False (any letter case) and decimal numbers (non-zero is true); throws Failure otherwise.
    bool readBool(SettingKey key) const;
    // Throws Failure when the stored text is not a decimal number.
    int readInt(SettingKey key) const;

    void writeText(SettingKey key, const QString& value);
    void writeBool(SettingKey key, bool value);
    void writeInt(SettingKey key, int value);

private:
    QString readSecret(SettingKey key) const;
    void writeSecret(SettingKey key, const QString& value);

    std::unique_ptr<QSettings> m_settings;
    SecretStore* m_secrets;
};

// Text conversions the store uses, shared with whoever reads booleans from text.
bool textToBool(const QString& text);
QString boolToText(bool value);

} // namespace quarrymark
