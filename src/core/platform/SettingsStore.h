#pragma once

#include "SettingKey.h"

#include <QHash>
#include <QSettings>

#include <memory>

namespace quarrymark {

class SecretStore;

// Where a store's writes go.
enum class SettingsWrites {
    Persist, // to the file (or the secret store) at once
    // Kept in the store object only, read back by it and dropped with it: neither the file nor the secret
    // store ever changes. For a program that follows the stored settings but must leave them as they are.
    InMemory,
};

// The per-user store of named text values (organisation and application Veltrane, section Quarrymark).
// Every write is on disk at once. Booleans are the words True and False, numbers decimal text; a stored
// empty text is a stored value. Secret keys go to the secret store and never to the file.
class SettingsStore
{
public:
    // The user's own store; a value the user never wrote comes from the system-wide defaults, if any.
    explicit SettingsStore(SecretStore* secrets, SettingsWrites writes = SettingsWrites::Persist);
    // A store in the given file (tests, tools).
    SettingsStore(const QString& filePath, SecretStore* secrets, SettingsWrites writes = SettingsWrites::Persist);
    ~SettingsStore();

    QString filePath() const;

    bool contains(SettingKey key) const;
    QString readText(SettingKey key) const;
    // Accepts True, False (any letter case) and decimal numbers (non-zero is true); throws Failure otherwise.
    bool readBool(SettingKey key) const;
    // Throws Failure when the stored text is not a decimal number.
    int readInt(SettingKey key) const;

    void writeText(SettingKey key, const QString& value);
    // A secret key (the password) to the secret store, saying whether it was kept. Without a secret store, or
    // when the store refuses, it is kept nowhere, and `why` (when given) says why in the store's words.
    bool writeSecretText(SettingKey key, const QString& value, QString* why = nullptr);
    void writeBool(SettingKey key, bool value);
    void writeInt(SettingKey key, int value);

private:
    QString readSecret(SettingKey key) const;

    std::unique_ptr<QSettings> m_settings;
    SecretStore* m_secrets;
    SettingsWrites m_writes;
    QHash<SettingKey, QString> m_written; // SettingsWrites::InMemory: what was written, by key
};

// Text conversions the store uses, shared with whoever reads booleans from text.
bool textToBool(const QString& text);
QString boolToText(bool value);

} // namespace quarrymark
