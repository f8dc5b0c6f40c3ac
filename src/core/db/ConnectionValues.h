#pragma once

#include "ConnectionSettings.h"
#include "platform/SettingKey.h"

#include <QString>

#include <array>

namespace quarrymark {

class SettingsStore;

enum class ConnectionField { Server, User, Password, Database, Port };

// The order in which the login window fills its boxes.
inline constexpr std::array kConnectionFields{ConnectionField::Server, ConnectionField::User, ConnectionField::Password,
                                              ConnectionField::Database, ConnectionField::Port};

// MyServer, MyUser, MyPassword, MyDatabase, MyPort.
SettingKey connectionKey(ConnectionField field);
QString& connectionValue(ConnectionSettings& settings, ConnectionField field);
const QString& connectionValue(const ConnectionSettings& settings, ConnectionField field);

// The persistent copy of the five connection values. A key never written gives its default (this
// machine's host name for the server, "3306" for the port, empty otherwise); a stored empty text stays
// empty. The password goes through the store to the secret store, never to the settings file.
class ConnectionValues
{
public:
    explicit ConnectionValues(SettingsStore& store) : m_store(store) {}

    QString read(ConnectionField field) const;
    ConnectionSettings readAll() const;
    // One box changed: its key gets the box's whole text, unchanged.
    void write(ConnectionField field, const QString& text);

private:
    SettingsStore& m_store;
};

} // namespace quarrymark
