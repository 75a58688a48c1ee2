#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace venkal {

// The application's information dictionary: identity, version and build switches,
// compiled in from the build settings. Values keep their types: a Boolean switch is a
// bool, a text a QString, so a reader can tell a true switch from the string "YES".
class InfoDictionary {
public:
    static const InfoDictionary& main();
    // Tests replace the compiled-in dictionary; passing nothing restores it.
    static void setMainForTesting(std::optional<QVariantMap> values);

    explicit InfoDictionary(QVariantMap values) : m_values(std::move(values)) {}

    QVariant value(const QString& key) const { return m_values.value(key); }
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    const QVariantMap& values() const { return m_values; }

    // CFBundleIdentifier, or nothing when the dictionary has none.
    std::optional<QString> bundleIdentifier() const { return string(QStringLiteral("CFBundleIdentifier")); }

private:
    QVariantMap m_values;
};

}  // namespace venkal
