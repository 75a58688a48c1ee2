#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace venkal {

class SecretStore;
class UserDefaults;

// The stable identifier of this installation, sent with every backend request. It is kept
// twice, in the secret service and mirrored in user defaults, so that it survives the loss
// of either. No cache: every call reads the secret service afresh, so instances with the
// same configuration agree. Callable from any thread; never fails.
class InstallationIdentityStore {
public:
    static QString standardDefaultsKey() { return QStringLiteral("venkal.installation-identity.v1"); }
    static QString standardAccount() { return QStringLiteral("installation-identity"); }
    // The main bundle's identifier, or "com.venkal.agent".
    static QString standardService();

    // Without a secret store, the system's.
    InstallationIdentityStore(std::shared_ptr<UserDefaults> defaults, QString defaultsKey, QString service,
        QString account, std::shared_ptr<SecretStore> secretStore = nullptr);

    // The identifier, created on first use; never empty.
    QString installationIdentifier() const;

    // Trimmed and lower-cased; nothing when empty, or when it holds a control character or
    // a line break inside (it travels as an HTTP header value).
    static std::optional<QString> normalized(const std::optional<QString>& value);

private:
    std::optional<QString> loadSecretValue() const;
    void saveToSecretStore(const QString& identifier) const;

    const std::shared_ptr<UserDefaults> m_defaults;
    const QString m_defaultsKey;
    const QString m_service;
    const QString m_account;
    const std::shared_ptr<SecretStore> m_secretStore;
};

}  // namespace venkal
