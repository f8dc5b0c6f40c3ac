#pragma once

#include "TestDatabase.h"

#include "db/ConnectionSettings.h"

namespace quarrymark::test {

// The five connection values that reach a test database on the sandbox server.
inline ConnectionSettings settingsFor(const TestServer& server, const QString& database)
{
    return {server.host, server.user, server.password, database, server.port};
}

} // namespace quarrymark::test
