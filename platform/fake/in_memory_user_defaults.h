#pragma once

#include "platform/system/files/user_defaults.h"

#include <QVariantMap>

#include <mutex>

namespace venkal {

// A defaults domain that lives only in memory: for tests, and for isolated domains that
// must not touch the disk.
class InMemoryUserDefaults final : public UserDefaults {
public:
    InMemoryUserDefaults() = default;
    explicit InMemoryUserDefaults(QVariantMap values) : m_values(std::move(values)) {}

    QVariant object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void synchronize() override {}

private:
    mutable std::mutex m_lock;
    QVariantMap m_values;
};

}  // namespace venkal
