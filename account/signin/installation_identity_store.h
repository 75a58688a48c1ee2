#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class SecretStore;
class UserDefaults;

// The stable identifier of this installation, sent with every backend request. It is kept
// twice, in the secret service and mirrored in user defaults, so that it survives the loss
// of either. The secret service may take long to answer (a locked keyring, a bus that does
// not reply), and the identifier is asked for on the GUI thread, so asking never waits for
// it: the user-defaults copy answers, and synchronize() brings the two copies together in
// the background. Instances with the same configuration agree through that copy.
// installationIdentifier() is callable from any thread and never fails.
class InstallationIdentityStore {
public:
    static QString standardDefaultsKey() { return QStringLiteral("venkal.installation-identity.v1"); }
    static QString standardAccount() { return QStringLiteral("installation-identity"); }
    // The main bundle's identifier, or "com.venkal.agent".
    static QString standardService();

    // Without a secret store, the system's.
    InstallationIdentityStore(std::shared_ptr<UserDefaults> defaults, QString defaultsKey, QString service,
        QString account, std::shared_ptr<SecretStore> secretStore = nullptr);

    // The identifier, created on first use; never empty. Reads and writes only the
    // user-defaults copy.
    QString installationIdentifier() const;

    // Brings the secret item and the user-defaults copy together: a usable item wins and is
    // mirrored into the defaults (also over an identifier made meanwhile, so that a lost
    // defaults copy never replaces the installation's identity for good); otherwise the item
    // is written from the defaults copy, made first when there is none. Answers the
    // identifier. Failures of the secret service are not reported: the defaults copy keeps
    // the identifier stable meanwhile. The hub runs it once at start-up.
    QCoro::Task<QString> synchronize() const;

    // Trimmed and lower-cased; nothing when empty, or when it holds a control character or
    // a line break inside (it travels as an HTTP header value).
    static std::optional<QString> normalized(const std::optional<QString>& value);

private:
    QString mirroredOrCreated() const;

    const std::shared_ptr<UserDefaults> m_defaults;
    const QString m_defaultsKey;
    const QString m_service;
    const QString m_account;
    const std::shared_ptr<SecretStore> m_secretStore;
};

}  // namespace venkal
