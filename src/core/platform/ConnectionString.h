#pragma once

#include <QString>

namespace quarrymark {

// The values a connection string sets. Keys are matched without regard to case; a value may be written
// in ODBC braces ({...}, with "}}" standing for one "}"), so that it can hold ";" or "=" without setting
// another key.
struct ConnectionParameters
{
    QString driver;
    QString server;
    QString user;
    QString password;
    QString database;
    QString port;

    bool operator==(const ConnectionParameters&) const = default;
};

// Throws Failure when the text is malformed (an unclosed brace, a piece without "=").
ConnectionParameters parseConnectionString(const QString& text);

} // namespace quarrymark
