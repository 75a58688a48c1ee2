#include "platform/fake/in_memory_user_defaults.h"

namespace venkal {

QVariant InMemoryUserDefaults::object(const QString& key) const
{
    std::lock_guard guard(m_lock);
    return m_values.value(key);
}

void InMemoryUserDefaults::set(const QString& key, const QVariant& value)
{
    std::lock_guard guard(m_lock);
    if (value.isValid())
        m_values.insert(key, value);
    else
        m_values.remove(key);
}

void InMemoryUserDefaults::remove(const QString& key)
{
    std::lock_guard guard(m_lock);
    m_values.remove(key);
}

QStringList InMemoryUserDefaults::keys() const
{
    std::lock_guard guard(m_lock);
    return m_values.keys();
}

}  // namespace venkal
