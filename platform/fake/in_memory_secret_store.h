#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <QPair>

#include <mutex>

namespace venkal {

// A secret store in memory. Tests can make it fail the next operations to check that
// callers never fall back to plain storage.
class InMemorySecretStore final : public SecretStore {
public:
    Result<std::optional<QByteArray>, SecretStoreError> read(const QString& service, const QString& account) override;
    Result<Done, SecretStoreError> write(const QString& service, const QString& account, const QByteArray& secret) override;
    Result<Done, SecretStoreError> remove(const QString& service, const QString& account) override;

    // While set, every operation fails with this error.
    void setFailure(std::optional<SecretStoreError> failure);
    int itemCount() const;

private:
    mutable std::mutex m_lock;
    QHash<QPair<QString, QString>, QByteArray> m_items;
    std::optional<SecretStoreError> m_failure;
};

}  // namespace venkal
