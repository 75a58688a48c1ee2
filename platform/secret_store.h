#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace venkal {

struct SecretStoreError {
    enum class Kind { unavailable, denied, failed };
    Kind kind = Kind::failed;
    QString message;  // never holds the secret itself
};

// Passwords and keys of the user, kept by the desktop's secret service; an item is named
// by a service and an account, as a keychain item is.
class SecretStore {
public:
    virtual ~SecretStore();

    // The item's bytes, nothing when there is no such item, or the store's error.
    virtual Result<std::optional<QByteArray>, SecretStoreError> read(const QString& service, const QString& account) = 0;
    virtual Result<Done, SecretStoreError> write(const QString& service, const QString& account, const QByteArray& secret) = 0;
    // Removing an item that does not exist succeeds.
    virtual Result<Done, SecretStoreError> remove(const QString& service, const QString& account) = 0;

    static std::shared_ptr<SecretStore> system();
    static void setSystemForTesting(std::shared_ptr<SecretStore> store);
};

}  // namespace venkal
