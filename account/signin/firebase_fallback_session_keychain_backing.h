#pragma once

#include "account/signin/firebase_fallback_session_secret_backing.h"

#include <QString>

#include <memory>

namespace venkal {

class SecretStore;
struct SecretStoreError;

// The fallback session's tokens as one item of the desktop's secret service.
class FirebaseFallbackSessionKeychainBacking final : public FirebaseFallbackSessionSecretBacking {
public:
    // Without a store, the system's secret service. With a `sharedAccount`, the item an earlier
    // build kept there for every profile of the keyring is read while this account holds none
    // (the next save writes this account's own). A clear leaves it: another profile that has not
    // started since may still be signed in with it, and this one, its settings gone, never
    // reads it again.
    FirebaseFallbackSessionKeychainBacking(QString service, QString account, std::shared_ptr<SecretStore> store = nullptr,
        QString sharedAccount = {});

    QCoro::Task<FirebaseFallbackSessionSecretLoadResult> load() override;
    QCoro::Task<FirebaseFallbackSessionSecretLoadResult> loadIfUnlocked() override;
    void allowUnlockPrompt() override;
    void setLockStateObserver(std::function<void()> changed) override;
    QCoro::Task<int> save(const QByteArray& data) override;
    // What a keyring manager shows for the item.
    static QString itemLabel() { return QStringLiteral("Venkal: sign-in session"); }
    QCoro::Task<> clear() override;

    const QString& service() const { return m_service; }
    const QString& account() const { return m_account; }

    // The status logged for a secret-service failure, in the numbering that the logs of
    // this store have always used.
    static int status(const SecretStoreError& error);

private:
    const QString m_service;
    const QString m_account;
    const QString m_sharedAccount;
    std::shared_ptr<SecretStore> m_store;
};

}  // namespace venkal
