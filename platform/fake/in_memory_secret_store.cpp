#include "platform/fake/in_memory_secret_store.h"

namespace venkal {

Result<std::optional<QByteArray>, SecretStoreError> InMemorySecretStore::read(const QString& service,
                                                                               const QString& account)
{
    std::lock_guard guard(m_lock);
    if (m_failure)
        return Unexpected{*m_failure};
    const auto found = m_items.constFind({service, account});
    if (found == m_items.constEnd())
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(*found);
}

Result<Done, SecretStoreError> InMemorySecretStore::write(const QString& service, const QString& account,
                                                          const QByteArray& secret)
{
    std::lock_guard guard(m_lock);
    if (m_failure)
        return Unexpected{*m_failure};
    m_items.insert({service, account}, secret);
    return Done{};
}

Result<Done, SecretStoreError> InMemorySecretStore::remove(const QString& service, const QString& account)
{
    std::lock_guard guard(m_lock);
    if (m_failure)
        return Unexpected{*m_failure};
    m_items.remove({service, account});
    return Done{};
}

void InMemorySecretStore::setFailure(std::optional<SecretStoreError> failure)
{
    std::lock_guard guard(m_lock);
    m_failure = std::move(failure);
}

int InMemorySecretStore::itemCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_items.size());
}

}  // namespace venkal
