#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace venkal {

class UserDefaults;

// Which learned target a preference belongs to: one account, one environment ("live" or
// "test"), one kind of action.
struct VoiceCommandTargetPreferenceKey {
    QString accountScope;
    QString environment;
    QString actionFamily;

    // All three strings hold more than white space.
    bool isValid() const;
    bool operator==(const VoiceCommandTargetPreferenceKey&) const = default;
};

// The target container the user chose for a kind of action on one connector, with the tool's
// destination revision at the time.
struct VoiceCommandTargetPreference {
    VoiceCommandTargetPreferenceKey key;
    QString connectorInstanceID; // lower case
    QString targetContainerID;
    QString capabilityRevision;
    QDateTime updatedAt;

    bool operator==(const VoiceCommandTargetPreference&) const = default;
};

// The learned targets of voice commands, one list in the user defaults under the namespace's
// key. A list that cannot be read is an empty list.
class VoiceCommandTargetPreferenceStore {
public:
    explicit VoiceCommandTargetPreferenceStore(
        std::shared_ptr<UserDefaults> defaults, QString storageNamespace = QStringLiteral("voice_command_v2"));

    QList<VoiceCommandTargetPreference> load() const;
    // Nothing for an invalid key or a blank identifier or revision; otherwise the key's entry
    // replaced by this one, saved.
    void record(const VoiceCommandTargetPreferenceKey& key, const QString& connectorInstanceID,
        const QString& targetContainerID, const QString& capabilityRevision, const QDateTime& now);
    // The key's entries removed, saved.
    void clear(const VoiceCommandTargetPreferenceKey& key);

    QString storageKey() const { return m_namespace + QStringLiteral(".targetPreferences"); }

private:
    void save(const QList<VoiceCommandTargetPreference>& preferences);

    std::shared_ptr<UserDefaults> m_defaults;
    QString m_namespace;
};

} // namespace venkal
