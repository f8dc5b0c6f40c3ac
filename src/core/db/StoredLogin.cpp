/*
 * Maps LoginField to setting keys and ConnectionSettings members, and StoredLogin reads and writes
 * through the settings store by those keys. PasswordKeeper tracks the password box's text apart
 * from what the store is known to hold. setKept and changed only record text; keep alone writes,
 * through writeSecretText.
 */
#include "StoredLogin.h"

#include "platform/SettingsStore.h"

namespace quarrymark {

SettingKey loginKey(LoginField field)
{
    switch (field) {
    case LoginField::Server:
        return SettingKey::MyServer;
    case LoginField::User:
        return SettingKey::MyUser;
    case LoginField::Password:
        return SettingKey::MyPassword;
    case LoginField::Database:
        return SettingKey::MyDatabase;
    case LoginField::Port:
        return SettingKey::MyPort;
    }
    Q_UNREACHABLE();
}

QString& fieldOf(ConnectionSettings& settings, LoginField field)
{
    switch (field) {
    case LoginField::Server:
        return settings.server;
    case LoginField::User:
        return settings.user;
    case LoginField::Password:
        return settings.password;
    case LoginField::Database:
        return settings.database;
    case LoginField::Port:
        return settings.port;
    }
    Q_UNREACHABLE();
}

const QString& fieldOf(const ConnectionSettings& settings, LoginField field)
{
    return fieldOf(const_cast<ConnectionSettings&>(settings), field);
}

QString StoredLogin::read(LoginField field) const
{
    return m_store.readText(loginKey(field));
}

ConnectionSettings StoredLogin::readAll() const
{
    ConnectionSettings settings;
    for (LoginField field : kLoginFields)
        fieldOf(settings, field) = read(field);
    return settings;
}

void StoredLogin::write(LoginField field, const QString& text)
{
    m_store.writeText(loginKey(field), text);
}

void PasswordKeeper::setKept(const QString& text)
{
    m_text = text;
    m_kept = text;
}

void PasswordKeeper::changed(const QString& text)
{
    m_text = text;
}

PasswordKeeper::Outcome PasswordKeeper::keep()
{
    // m_kept starts empty, so before setKept the first keep writes even an empty text. After one
    // refusal, every later keep on this object returns NothingToWrite.
    if (m_writing || m_refused || m_kept == m_text)
        return Outcome::NothingToWrite;
    m_writing = true;
    // The text is copied before the write because changed may run while the store's prompt lets
    // events through. m_kept must then get the text that was written, not the box's newer text.
    const QString text = m_text;
    QString why;
    const bool kept = m_store.writeSecretText(loginKey(LoginField::Password), text, &why);
    m_writing = false;
    if (!kept) {
        m_refused = true;
        m_refusal = why;
        return Outcome::Refused;
    }
    m_kept = text;
    return Outcome::Kept;
}

} // namespace quarrymark
