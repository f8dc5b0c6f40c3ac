#pragma once

#include "platform/SecretStore.h"

#include <QHash>

#include <functional>

namespace quarrymark::test {

// A secret store kept in memory, standing in for the desktop's where a test needs one that surely works
// and wants to see where a secret went, how often it was written, or a store that refuses.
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
        ++writes;
        // What the desktop's store does while it waits for the person, such as a prompt taking the focus.
        if (duringWrite)
            duringWrite();
        if (!refusal.isEmpty())
            return false;
        secrets.insert(key, secret);
        return true;
    }
    QString lastWriteError() const override { return refusal; }

    QHash<QString, QString> secrets;
    int writes = 0;
    // When set, every write is refused with these words.
    QString refusal;
    std::function<void()> duringWrite;
};

} // namespace quarrymark::test
