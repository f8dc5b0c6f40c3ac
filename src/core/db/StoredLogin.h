#pragma once

#include "platform/ConnectionSettings.h"
#include "platform/SettingKey.h"

#include <QString>

#include <array>

namespace quarrymark {

class SettingsStore;

// One of the five connection values.
enum class LoginField { Server, User, Password, Database, Port };

// The order in which the login window fills its boxes.
inline constexpr std::array kLoginFields{LoginField::Server, LoginField::User, LoginField::Password,
                                         LoginField::Database, LoginField::Port};

// MyServer, MyUser, MyPassword, MyDatabase, MyPort.
SettingKey loginKey(LoginField field);
// The member of the five values that the field names.
QString& fieldOf(ConnectionSettings& settings, LoginField field);
const QString& fieldOf(const ConnectionSettings& settings, LoginField field);

// The login as it is kept between runs: the persistent copy of the five connection values. A key never
// written gives its default (this machine's host name for the server, "3306" for the port, empty
// otherwise); a stored empty text stays empty. The password goes through the store to the secret store,
// never to the settings file.
class StoredLogin
{
public:
    explicit StoredLogin(SettingsStore& store) : m_store(store) {}

    QString read(LoginField field) const;
    ConnectionSettings readAll() const;
    // One box changed: its key gets the box's whole text, unchanged.
    void write(LoginField field, const QString& text);

private:
    SettingsStore& m_store;
};

} // namespace quarrymark
