#pragma once

#include "platform/system/files/secret_store.h"

#include <QDBusConnection>

#include <memory>
#include <optional>

namespace venkal {

class SecretServiceClient;

// Items of the desktop's Secret Service (GNOME Keyring, KWallet...), spoken to over Qt's
// connection to the session bus, which the program has anyway. Every bus call is
// asynchronous and made on the thread of the application object (without one, the thread
// that made the store); operations run one at a time in the order they were asked for, each
// as long as the service takes (the D-Bus timeout when it does not answer, or for as long as
// an unlock prompt is open: until its answer, until the keyring is seen open without it, or
// until the service leaves the bus or no longer has the prompt), and the answers come back to
// the caller's thread.
// Items carry the attributes "service" and "account" and the schema's name (the bundle
// identifier) as "xdg:schema", and are labelled as their writer says (else "Venkal: <service>
// (<account>)"), so that a keyring manager tells them apart; in the user's keyring
// the items that earlier versions stored through libsecret's schema are found as they are.
//
// Destroying the store answers every outstanding operation with `unavailable` at once and
// dismisses an unlock prompt that the operation in progress waits on.
class SecretServiceSecretStore final : public SecretStore {
public:
    // On the session bus, looked up with the first operation.
    SecretServiceSecretStore();
    // On the given bus, for tests with a bus of their own.
    explicit SecretServiceSecretStore(const QDBusConnection& bus);
    ~SecretServiceSecretStore() override;
    SecretServiceSecretStore(const SecretServiceSecretStore&) = delete;
    SecretServiceSecretStore& operator=(const SecretServiceSecretStore&) = delete;

    QCoro::Task<ReadResult> read(const QString& service, const QString& account) override;
    QCoro::Task<ReadResult> readIfUnlocked(const QString& service, const QString& account) override;
    QCoro::Task<WriteResult> write(
        const QString& service, const QString& account, const QByteArray& secret, const QString& label = {}) override;
    QCoro::Task<WriteResult> remove(const QString& service, const QString& account) override;
    void allowUnlockPrompt() override;
    // Follows the Secret Service's PropertiesChanged of its collections (their Locked
    // property), its CollectionChanged, and its name's owner on the bus (the service ending or
    // coming back).
    void setLockStateObserver(std::function<void()> changed) override;

    QString schemaName() const;

    struct Queue;

private:
    explicit SecretServiceSecretStore(std::optional<QDBusConnection> bus);
    template <class T, class Call>
    QCoro::Task<T> submit(Call call);

    std::shared_ptr<Queue> m_queue;
    SecretServiceClient* m_client = nullptr;  // lives on the application's thread; deleted there
};

} // namespace venkal
