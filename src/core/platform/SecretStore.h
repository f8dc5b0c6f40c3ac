#pragma once

#include <QString>

#include <optional>

namespace quarrymark {

// Where secrets are kept at rest: never in the settings file.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The stored secret; nothing when none is stored or the store cannot be reached.
    virtual std::optional<QString> read(const QString& key) = 0;
    // False when the store cannot keep it.
    virtual bool write(const QString& key, const QString& secret) = 0;
    // Why the last write was not kept, in the store's own words; empty when it was, or when the store gives none.
    virtual QString lastWriteError() const { return {}; }
};

// The desktop's secret store (Secret Service, KWallet, Keychain, Credential Manager) through QtKeychain.
// Without a reachable store nothing is kept: there is no clear-text fallback.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Veltrane")) : m_service(std::move(service)) {}

    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    QString lastWriteError() const override { return m_lastWriteError; }

private:
    QString m_service;
    QString m_lastWriteError;
};

} // namespace quarrymark
