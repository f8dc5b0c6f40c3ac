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

} // namespace quarrymark
