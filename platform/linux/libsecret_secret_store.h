#pragma once

#include "platform/secret_store.h"

namespace venkal {

// Items of the desktop's Secret Service (GNOME Keyring, KWallet...) through libsecret's
// blocking calls: each call waits for the service, so callers keep them off hot paths.
// Items use a schema named after the bundle identifier with the attributes "service" and
// "account", and are labelled "<service> (<account>)" in the user's keyring.
class LibsecretSecretStore final : public SecretStore {
public:
    LibsecretSecretStore();
    ~LibsecretSecretStore() override;

    Result<std::optional<QByteArray>, SecretStoreError> read(const QString& service, const QString& account) override;
    Result<Done, SecretStoreError> write(
        const QString& service, const QString& account, const QByteArray& secret) override;
    Result<Done, SecretStoreError> remove(const QString& service, const QString& account) override;

    QString schemaName() const { return QString::fromUtf8(m_schemaName); }

private:
    QByteArray m_schemaName;
    struct Schema;
    std::unique_ptr<Schema> m_schema;
};

} // namespace venkal
