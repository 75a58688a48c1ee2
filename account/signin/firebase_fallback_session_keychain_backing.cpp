#include "account/signin/firebase_fallback_session_keychain_backing.h"

#include "platform/system/files/secret_store.h"

#include <QLoggingCategory>

#include <functional>

namespace venkal {

namespace {
Q_LOGGING_CATEGORY(lcBacking, "com.venkal.FirebaseFallbackSessionStore")
}

FirebaseFallbackSessionKeychainBacking::FirebaseFallbackSessionKeychainBacking(
    QString service, QString account, std::shared_ptr<SecretStore> store, QString sharedAccount)
    : m_service(std::move(service))
    , m_account(std::move(account))
    , m_sharedAccount(std::move(sharedAccount))
    , m_store(store ? std::move(store) : SecretStore::system())
{
}

int FirebaseFallbackSessionKeychainBacking::status(const SecretStoreError& error)
{
    return secretStoreStatus(error);
}

namespace {

using Read = std::function<QCoro::Task<SecretStore::ReadResult>(const QString& account)>;

QCoro::Task<FirebaseFallbackSessionSecretLoadResult> loaded(Read read, QString account, QString sharedAccount)
{
    auto reading = read(account);
    auto result = co_await std::move(reading);
    if (result && !result.value() && !sharedAccount.isEmpty()) {
        auto readingShared = read(sharedAccount);
        result = co_await std::move(readingShared);
    }
    if (!result) {
        const int code = secretStoreStatus(result.error());
        qCCritical(lcBacking, "keychain_load_failed status=%d", code);
        co_return FirebaseFallbackSessionSecretLoadResult::failed(code);
    }
    if (!result.value())
        co_return FirebaseFallbackSessionSecretLoadResult::notFound();
    co_return FirebaseFallbackSessionSecretLoadResult::found(*result.value());
}

} // namespace

// Nothing of the backing is used once the secret store has answered, so a task may outlive it.
QCoro::Task<FirebaseFallbackSessionSecretLoadResult> FirebaseFallbackSessionKeychainBacking::load()
{
    return loaded([store = m_store, service = m_service](const QString& account) { return store->read(service, account); },
        m_account, m_sharedAccount);
}

QCoro::Task<FirebaseFallbackSessionSecretLoadResult> FirebaseFallbackSessionKeychainBacking::loadIfUnlocked()
{
    return loaded(
        [store = m_store, service = m_service](const QString& account) { return store->readIfUnlocked(service, account); },
        m_account, m_sharedAccount);
}

void FirebaseFallbackSessionKeychainBacking::allowUnlockPrompt()
{
    m_store->allowUnlockPrompt();
}

void FirebaseFallbackSessionKeychainBacking::setLockStateObserver(std::function<void()> changed)
{
    m_store->setLockStateObserver(std::move(changed));
}

QCoro::Task<int> FirebaseFallbackSessionKeychainBacking::save(const QByteArray& data)
{
    auto writing = m_store->write(m_service, m_account, data, itemLabel());
    const auto result = co_await std::move(writing);
    if (!result) {
        const int code = status(result.error());
        qCCritical(lcBacking, "keychain_save_failed status=%d phase=update", code);
        co_return code == 0 ? -26276 : code;
    }
    co_return 0;
}

QCoro::Task<> FirebaseFallbackSessionKeychainBacking::clear()
{
    auto removing = m_store->remove(m_service, m_account);
    const auto result = co_await std::move(removing);
    if (!result)
        qCCritical(lcBacking, "keychain_clear_failed status=%d", status(result.error()));
}

}  // namespace venkal
