#pragma once

#include "app/workflows/voice_command_plan_values.h"

#include <QDateTime>
#include <QString>

namespace venkal {

// Which remembered preview target a preference is.
struct VoiceCommandPreviewTargetPreferenceKey {
    QString accountScope;
    QString environment;
    VoiceCommandOutcomeKind outcomeKind = VoiceCommandOutcomeKind::note;
    QString connectorID;
    QString capabilityRevision;

    bool operator==(const VoiceCommandPreviewTargetPreferenceKey&) const = default;
};

// The remembered targets (a calendar, a list, a folder) of verified creates. Recording never
// fails; blank inputs are ignored.
class VoiceCommandTargetPreferenceStore {
public:
    virtual ~VoiceCommandTargetPreferenceStore() = default;
    virtual void recordPreviewVerifiedCreated(const VoiceCommandPreviewTargetPreferenceKey& key, const QString& targetToken, const QDateTime& now) = 0;
};

} // namespace venkal
