#pragma once

#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

struct SecretStoreError {
    enum class Kind { unavailable, denied, failed };
    Kind kind = Kind::failed;
    QString message;  // never holds the secret itself
};

// Status codes of secret-store answers, in the keychain numbering that stored logs and the
// credential messages have always shown: the one mapping of every store error to a code.
inline constexpr int kSecretStoreItemNotFoundStatus = -25300;
inline constexpr int kSecretStoreUnavailableStatus = -25291;
inline int secretStoreStatus(const SecretStoreError& error)
{
    switch (error.kind) {
    case SecretStoreError::Kind::unavailable:
        return kSecretStoreUnavailableStatus;  // not available
    case SecretStoreError::Kind::denied:
        return -25293;  // authorization refused
    case SecretStoreError::Kind::failed:
        break;
    }
    return -26276;  // internal failure
}

// Passwords and keys of the user, kept by the desktop's secret service; an item is named
// by a service and an account, as a keychain item is.
//
// Every operation is a task: the secret service may take as long as the user leaves an
// unlock prompt open, or the D-Bus timeout when nothing answers, so no caller may wait for
// it on the GUI thread. Operations are carried out in the order they were called, whether
// or not anyone awaits them, and their answers arrive on the calling thread's event loop.
// Implementations copy the names and bytes before their first suspension, so arguments
// may be temporaries of the caller.
class SecretStore {
public:
    using ReadResult = Result<std::optional<QByteArray>, SecretStoreError>;
    using WriteResult = Result<Done, SecretStoreError>;

    virtual ~SecretStore();

    // The item's bytes, nothing when there is no such item, or the store's error.
    virtual QCoro::Task<ReadResult> read(const QString& service, const QString& account) = 0;
    // As read(), but an item behind a locked keyring is answered with `denied` at once instead
    // of asking the user to unlock it: for asking again, while waiting for the user to unlock
    // the keyring, without raising the unlock prompt over and over.
    virtual QCoro::Task<ReadResult> readIfUnlocked(const QString& service, const QString& account)
    {
        return read(service, account);
    }
    // `label` is the name a keyring manager shows for the item: what it holds, in the person's
    // words ("Venkal: Notion, Team wiki"); items are found by service and account alone, never
    // by it. Without one the item is named after Venkal, the service and the account.
    virtual QCoro::Task<WriteResult> write(
        const QString& service, const QString& account, const QByteArray& secret, const QString& label = {}) = 0;
    // Removing an item that does not exist succeeds.
    virtual QCoro::Task<WriteResult> remove(const QString& service, const QString& account) = 0;
    // Once the person dismissed an unlock prompt, operations that need the keyring unlocked are
    // answered `denied` without raising it again by themselves, until the keyring is found open;
    // the person asking to unlock it lets the next such operation (in call order) ask again.
    virtual void allowUnlockPrompt() { }
    // `changed` is called (on the thread the store answers on) whenever the service says a
    // keyring's lock state may have changed, unlocked by its manager or another application
    // above all, or that the service itself ended or came back: a wait for a locked keyring asks
    // again at once. One observer; none clears it.
    virtual void setLockStateObserver(std::function<void()>) { }

    static std::shared_ptr<SecretStore> system();
    static void setSystemForTesting(std::shared_ptr<SecretStore> store);
};

}  // namespace venkal
