/*
 * Maps each of the five connection fields to its setting key and to its member of
 * ConnectionSettings, and reads or writes the values through the settings store by that key.
 * readAll fills a fresh ConnectionSettings in kConnectionFields order, with one store read per
 * field.
 */
#include "ConnectionValues.h"

#include "platform/SettingsStore.h"

namespace quarrymark {

SettingKey connectionKey(ConnectionField field)
{
    switch (field) {
    case ConnectionField::Server:
        return SettingKey::MyServer;
    case ConnectionField::User:
        return SettingKey::MyUser;
    case ConnectionField::Password:
        return SettingKey::MyPassword;
    case ConnectionField::Database:
        return SettingKey::MyDatabase;
    case ConnectionField::Port:
        return SettingKey::MyPort;
    }
    // Reached only with a value outside the five enumerators; each named case returns.
    Q_UNREACHABLE();
}

QString& connectionValue(ConnectionSettings& settings, ConnectionField field)
{
    switch (field) {
    case ConnectionField::Server:
        return settings.server;
    case ConnectionField::User:
        return settings.user;
    case ConnectionField::Password:
        return settings.password;
    case ConnectionField::Database:
        return settings.database;
    case ConnectionField::Port:
        return settings.port;
    }
    Q_UNREACHABLE();
}

const QString& connectionValue(const ConnectionSettings& settings, ConnectionField field)
{
    // The const overload reuses the non-const switch; the cast only picks the member, and nothing
    // is written through it.
    return connectionValue(const_cast<ConnectionSettings&>(settings), field);
}

QString ConnectionValues::read(ConnectionField field) const
{
    return m_store.readText(connectionKey(field));
}

ConnectionSettings ConnectionValues::readAll() const
{
    ConnectionSettings settings;
    for (ConnectionField field : kConnectionFields)
        connectionValue(settings, field) = read(field);
    return settings;
}

void ConnectionValues::write(ConnectionField field, const QString& text)
{
    m_store.writeText(connectionKey(field), text);
}

} // namespace quarrymark
