#pragma once

#include "app/workflows/voice_command_plan_values.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"

#include <QDateTime>
#include <QString>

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

// The remembered application choices. Recording a verified create never fails and never
// replaces a choice the user made explicitly for the key; blank inputs are ignored.
class VoiceCommandAppPreferenceStore {
public:
    virtual ~VoiceCommandAppPreferenceStore() = default;
    virtual void recordVerifiedCreated(const VoiceCommandAppPreferenceKey& key, const QString& profileID, const QString& connectorID,
        const QString& connectorInstanceID, const QString& capabilityRevision, const QString& targetToken, const QDateTime& now)
        = 0;
};

} // namespace venkal
