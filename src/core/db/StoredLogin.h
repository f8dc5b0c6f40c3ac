#pragma once

#include "platform/ConnectionSettings.h"
#include "platform/SettingKey.h"

#include <QString>

#include <array>
#include <optional>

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

// When the password box's text reaches the secret store. Not at every change: on a desktop whose keyring
// has no default collection yet, each write asks the person to make one, in a prompt that takes the
// keyboard, so a write per keystroke swallows the password being typed. The window asks for a write at a
// few moments (the box loses the focus, "Test Connection", "Next >", the window closes); only a text not
// kept yet is written, never while a write is still under way (the store's prompt lets window events run,
// a change of focus among them), and once the store has refused, nothing more is tried in this run.
class PasswordKeeper
{
public:
    enum class Outcome { NothingToWrite, Kept, Refused };

    explicit PasswordKeeper(SettingsStore& store) : m_store(store) {}

    // The text the store holds, as read when the box was filled: nothing to write while the box shows it.
    void setKept(const QString& text);
    // The box's text now; nothing is written yet.
    void changed(const QString& text);
    // Writes the text when it is not kept yet. Refused once: the store's reason is refusal().
    Outcome keep();
    const QString& refusal() const { return m_refusal; }

private:
    SettingsStore& m_store;
    QString m_text;
    std::optional<QString> m_kept; // what the store holds, when known
    bool m_writing = false;
    bool m_refused = false;
    QString m_refusal;
};

} // namespace quarrymark
