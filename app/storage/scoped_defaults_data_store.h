#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;

// Byte values in user defaults under keys that carry the account's namespace
// (key + ".session." + namespace), so two accounts on one machine never see each other's
// data. A read that finds nothing in the current namespace copies the value forward from the
// migration source namespace, or once, into the first scope that asks, from the bare key
// that predates accounts.
//
// Not thread-safe: the namespace is a plain field, changed and read on one thread.
class ScopedDefaultsDataStore {
public:
    explicit ScopedDefaultsDataStore(std::shared_ptr<UserDefaults> defaults);
    ScopedDefaultsDataStore(const ScopedDefaultsDataStore&) = delete;
    ScopedDefaultsDataStore& operator=(const ScopedDefaultsDataStore&) = delete;

    // Both names are trimmed; a blank one counts as none. Reads, copies and removes nothing.
    void setNamespace(const std::optional<QString>& currentNamespace,
        const std::optional<QString>& migrationSourceNamespace, bool migratesUnscopedLegacyData);

    const std::shared_ptr<UserDefaults>& defaults() const { return m_defaults; }
    const std::optional<QString>& currentNamespace() const { return m_namespace; }
    const std::optional<QString>& migrationSourceNamespace() const { return m_migrationSourceNamespace; }
    bool migratesUnscopedLegacyData() const { return m_migratesUnscopedLegacyData; }

    // key + ".session." + namespace, or the key itself without a namespace.
    QString currentStorageKey(const QString& key) const;
    // key + ".session." + source, when a namespace is set and the source differs from it.
    std::optional<QString> migrationSourceStorageKey(const QString& key) const;
    // key + ".legacy-migrated-to-session.v1": set once the bare key's value went into a scope.
    static QString legacyMarkerKey(const QString& key);

    // The bytes under the current key, copied forward from the source or the bare key when
    // the current key has none. Only data values count; anything else is absent.
    std::optional<QByteArray> data(const QString& key);
    // Stores bytes under the current key.
    void setData(const QByteArray& bytes, const QString& key);

    // For a feature store that could not decode the bytes data() gave it: keeps them under
    // the current key + ".corrupt-<UTC time>" before the store falls back to its default.
    QString keepUnreadableAside(const QString& key, const QByteArray& bytes);

private:
    std::shared_ptr<UserDefaults> m_defaults;
    std::optional<QString> m_namespace;
    std::optional<QString> m_migrationSourceNamespace;
    bool m_migratesUnscopedLegacyData = true;
};

} // namespace venkal
