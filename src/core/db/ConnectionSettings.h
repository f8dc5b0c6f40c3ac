#pragma once

#include <QString>

namespace quarrymark {

// The five connection values, as typed: never trimmed, converted or checked here.
struct ConnectionSettings
{
    QString server;
    QString user;
    QString password;
    QString database;
    QString port;

    bool operator==(const ConnectionSettings&) const = default;
};

// DRIVER={MySQL ODBC 5.1 Driver};SERVER=..;USER=..;PASSWORD=..;DATABASE=..;PORT=..;
// A value holding ";", "{", "}", "=" or outer spaces is written in braces ("}" doubled inside), so that
// no value can set another key.
QString BuildConnectionString(const ConnectionSettings& settings);

// Whether a connection opens with these values. Silent; never leaves a connection open.
bool OpenCheckConnection(const ConnectionSettings& settings);

} // namespace quarrymark
