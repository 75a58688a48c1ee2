#pragma once

#include <QByteArray>

#include <functional>

#include <qcoro/qcorotask.h>

namespace venkal {

// What reading the fallback session's secret item gave.
struct FirebaseFallbackSessionSecretLoadResult {
    enum class Kind { found, notFound, failed };
    Kind kind = Kind::notFound;
    QByteArray data;  // found
    int status = 0;   // failed

    static FirebaseFallbackSessionSecretLoadResult found(QByteArray bytes) { return { Kind::found, std::move(bytes), 0 }; }
    static FirebaseFallbackSessionSecretLoadResult notFound() { return { Kind::notFound, {}, 0 }; }
    static FirebaseFallbackSessionSecretLoadResult failed(int status) { return { Kind::failed, {}, status }; }
};

// The fallback session store's access to its one secret item. Failures are logged by the
// backing and never reach the store's callers. Each access is a task, since the secret
// service may take long to answer; accesses happen in the order they were asked for, and
// implementations copy their argument before they first suspend.
class FirebaseFallbackSessionSecretBacking {
public:
    virtual ~FirebaseFallbackSessionSecretBacking() = default;
    virtual QCoro::Task<FirebaseFallbackSessionSecretLoadResult> load() = 0;
    // As load(), without asking the user to unlock a locked keyring (a failure at once).
    virtual QCoro::Task<FirebaseFallbackSessionSecretLoadResult> loadIfUnlocked() { return load(); }
    // The person asked to unlock the keyring: the next load() may raise the unlock prompt again
    // after one they dismissed (SecretStore::allowUnlockPrompt).
    virtual void allowUnlockPrompt() { }
    // SecretStore::setLockStateObserver of the store that keeps the item.
    virtual void setLockStateObserver(std::function<void()>) { }
    // 0 when the secret store confirmed the write, else the failure's status: the store
    // replaces what it already holds only after that confirmation.
    virtual QCoro::Task<int> save(const QByteArray& data) = 0;
    virtual QCoro::Task<> clear() = 0;
};

}  // namespace venkal
