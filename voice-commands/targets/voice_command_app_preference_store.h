#pragma once

#include "app/workflows/voice_command_plan_values.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace venkal {

// Which remembered application choice a preference is: per account, environment, kind of item
// and context. The execution always records under the default context.
struct VoiceCommandAppPreferenceKey {
    QString accountScope;
    QString environment;
    VoiceCommandOutcomeKind outcomeKind = VoiceCommandOutcomeKind::note;
    VoiceCommandPreferenceContext context = VoiceCommandPreferenceContext::default_;

    bool operator==(const VoiceCommandAppPreferenceKey&) const = default;
};

// One remembered application choice as it is stored.
struct VoiceCommandStoredAppPreference {
    VoiceCommandAppPreferenceKey key;
    QString profileID;
    QString connectorID;
    QString connectorInstanceID;
    QString capabilityRevision;
    QString targetToken;
    QDateTime updatedAt;
    // A history entry is stored without the mode and reads back as history.
    VoiceCommandPreferenceSelectionMode selectionMode = VoiceCommandPreferenceSelectionMode::history;

    bool operator==(const VoiceCommandStoredAppPreference&) const = default;
};

// The remembered application choices. A history entry (written after a verified create) never
// replaces a choice the user made explicitly for the key; an explicit one replaces whatever the
// key had. Blank inputs are ignored; nothing here fails or reports.
class VoiceCommandAppPreferenceStore {
public:
    virtual ~VoiceCommandAppPreferenceStore() = default;
    virtual void recordVerifiedCreated(const VoiceCommandAppPreferenceKey& key, const QString& profileID, const QString& connectorID,
        const QString& connectorInstanceID, const QString& capabilityRevision, const QString& targetToken, const QDateTime& now)
        = 0;
    virtual void recordExplicit(const VoiceCommandAppPreferenceKey& key, const QString& profileID, const QString& connectorID,
        const QString& connectorInstanceID, const QString& capabilityRevision, const QString& targetToken, const QDateTime& now)
        = 0;
    // The choices of that account scope and environment, as a preview request carries them:
    // every explicit one, and a history one while a connection of the snapshot still offers
    // its connector instance and target token.
    virtual QList<VoiceCommandAppPreference> requestPreferences(
        const QString& accountScope, const QString& environment, const VoiceCommandCapabilitySnapshot& snapshot) const
        = 0;
    // The key's choice removed, saved.
    virtual void clear(const VoiceCommandAppPreferenceKey& key) = 0;
    virtual QList<VoiceCommandStoredAppPreference> load() const = 0;
    virtual void save(const QList<VoiceCommandStoredAppPreference>& preferences) = 0;

    // The account scope and environment both hold more than white space.
    static bool valid(const VoiceCommandAppPreferenceKey& key);
};

class UserDefaults;

// The choices in the standard user defaults, one JSON list for every account under
// "venkal.voiceCommand.appPreferences." and the namespace; dates as seconds since 2001, a
// history entry without "selectionMode". A value that is no JSON list reads as empty. An
// element that does not decode is left out of every read and carried through every write in
// place, unread. The earlier builds' list ("voice_command_v2.appPreferences", ISO dates) is
// moved to the key on the first read.
class UserDefaultsVoiceCommandAppPreferenceStore final : public VoiceCommandAppPreferenceStore {
public:
    explicit UserDefaultsVoiceCommandAppPreferenceStore(
        std::shared_ptr<UserDefaults> defaults, QString storageNamespace = QStringLiteral("voice_command_preview_v1"));

    void recordVerifiedCreated(const VoiceCommandAppPreferenceKey& key, const QString& profileID, const QString& connectorID,
        const QString& connectorInstanceID, const QString& capabilityRevision, const QString& targetToken,
        const QDateTime& now) override;
    void recordExplicit(const VoiceCommandAppPreferenceKey& key, const QString& profileID, const QString& connectorID,
        const QString& connectorInstanceID, const QString& capabilityRevision, const QString& targetToken,
        const QDateTime& now) override;
    QList<VoiceCommandAppPreference> requestPreferences(
        const QString& accountScope, const QString& environment, const VoiceCommandCapabilitySnapshot& snapshot) const override;
    void clear(const VoiceCommandAppPreferenceKey& key) override;
    QList<VoiceCommandStoredAppPreference> load() const override;
    void save(const QList<VoiceCommandStoredAppPreference>& preferences) override;

    QString storageKey() const { return QStringLiteral("venkal.voiceCommand.appPreferences.") + m_namespace; }
    static QString legacyStorageKey() { return QStringLiteral("voice_command_v2.appPreferences"); }

private:
    void write(const VoiceCommandStoredAppPreference& preference, bool replacesExplicit);

    std::shared_ptr<UserDefaults> m_defaults;
    QString m_namespace;
};

} // namespace venkal
