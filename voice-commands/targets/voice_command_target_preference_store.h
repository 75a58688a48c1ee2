#pragma once

#include "voice-commands/targets/voice_command_preview_target_preference_recording.h"
#include "voice-commands/targets/voice_command_stored_entries.h"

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

// The target token of a preview outcome's last verified create, per account, environment,
// kind, connector and capability revision.
struct VoiceCommandPreviewTargetPreference {
    VoiceCommandPreviewTargetPreferenceKey key;
    QString targetToken;
    QDateTime updatedAt;

    bool operator==(const VoiceCommandPreviewTargetPreference&) const = default;
};

// The learned targets of voice commands, two independent lists in the standard user defaults,
// one for every account: the voice-workflow family under "venkal.voiceCommand.targetPreferences."
// and the namespace, the preview family under "venkal.voiceCommand.targetPreferences.previewV1".
// Dates are seconds since 2001. The newest write of a key is its only entry. A value that is no
// JSON list reads as empty; an element that does not decode is left out of every read and
// carried through every write in place, unread. The earlier builds' voice-workflow list
// ("voice_command_v2.targetPreferences", ISO dates) is moved to the key on the first read.
class VoiceCommandTargetPreferenceStore final : public VoiceCommandPreviewTargetPreferenceRecording {
public:
    explicit VoiceCommandTargetPreferenceStore(
        std::shared_ptr<UserDefaults> defaults, QString storageNamespace = QStringLiteral("voice_command_v2"));

    QList<VoiceCommandTargetPreference> load() const;
    // Nothing for an invalid key or a blank identifier or revision; otherwise the key's entry
    // replaced by this one, saved.
    void record(const VoiceCommandTargetPreferenceKey& key, const QString& connectorInstanceID,
        const QString& targetContainerID, const QString& capabilityRevision, const QDateTime& now);
    // The key's entries removed, saved (also when there were none).
    void clear(const VoiceCommandTargetPreferenceKey& key);

    // Nothing for a key with a blank scope, environment, connector or revision, or a blank
    // token; otherwise the key's entry replaced by this one, saved.
    void recordPreviewVerifiedCreated(
        const VoiceCommandPreviewTargetPreferenceKey& key, const QString& targetToken, const QDateTime& now) override;
    QList<VoiceCommandPreviewTargetPreference> loadPreview() const;

    QString storageKey() const { return QStringLiteral("venkal.voiceCommand.targetPreferences.") + m_namespace; }
    static QString previewStorageKey() { return QStringLiteral("venkal.voiceCommand.targetPreferences.previewV1"); }
    QString legacyStorageKey() const { return m_namespace + QStringLiteral(".targetPreferences"); }

    // A preview key's scope, environment, connector and revision all hold more than white space.
    static bool valid(const VoiceCommandPreviewTargetPreferenceKey& key);

private:
    VoiceCommandStoredEntries<VoiceCommandTargetPreference> entries() const;
    VoiceCommandStoredEntries<VoiceCommandPreviewTargetPreference> previewEntries() const;

    std::shared_ptr<UserDefaults> m_defaults;
    QString m_namespace;
};

} // namespace venkal
