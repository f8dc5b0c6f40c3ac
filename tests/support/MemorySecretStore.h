#pragma once

#include "platform/SecretStore.h"

#include <QHash>

namespace quarrymark::test {

// A secret store kept in memory, standing in for the desktop's where a test needs one that surely works
// and wants to see where a secret went.
class MemorySecretStore : public SecretStore
{
public:
    std::optional<QString> read(const QString& key) override
    {
        if (!secrets.contains(key))
            return std::nullopt;
        return secrets.value(key);
    }
    bool write(const QString& key, const QString& secret) override
    {
        secrets.insert(key, secret);
        return true;
    }

    QHash<QString, QString> secrets;
};

} // namespace quarrymark::test
