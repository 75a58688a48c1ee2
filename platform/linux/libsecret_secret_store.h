#pragma once

#include "platform/system/secret_store.h"

#include <chrono>

namespace venkal {

// Items of the desktop's Secret Service (GNOME Keyring, KWallet...) through libsecret.
// libsecret's calls wait for the service (up to the D-Bus timeout, or for as long as an
// unlock prompt is open), so they run on one worker thread owned by the store, one at a
// time in the order they were asked for; the answers come back to the caller's thread.
// Items use a schema named after the bundle identifier with the attributes "service" and
// "account", and are labelled "<service> (<account>)" in the user's keyring.
//
// Destroying the store cancels the call in progress (dismissing a prompt it waits on) and
// answers every outstanding one with `unavailable`; a worker that still has not returned
// after `shutdownGrace` is left to finish on its own, so that quitting never hangs.
class LibsecretSecretStore final : public SecretStore {
public:
    static constexpr std::chrono::milliseconds shutdownGrace { 2000 };

    LibsecretSecretStore();
    ~LibsecretSecretStore() override;
    LibsecretSecretStore(const LibsecretSecretStore&) = delete;
    LibsecretSecretStore& operator=(const LibsecretSecretStore&) = delete;

    QCoro::Task<ReadResult> read(const QString& service, const QString& account) override;
    QCoro::Task<WriteResult> write(const QString& service, const QString& account, const QByteArray& secret) override;
    QCoro::Task<WriteResult> remove(const QString& service, const QString& account) override;

    QString schemaName() const;

private:
    struct Worker;
    std::shared_ptr<Worker> m_worker;
};

} // namespace venkal
