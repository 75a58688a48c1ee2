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

// Where the execution of a confirmed preview records the remembered target (a calendar, a list,
// a folder) of a verified create. Recording never fails; blank inputs are ignored.
class VoiceCommandPreviewTargetPreferenceRecording {
public:
    virtual ~VoiceCommandPreviewTargetPreferenceRecording() = default;
    virtual void recordPreviewVerifiedCreated(
        const VoiceCommandPreviewTargetPreferenceKey& key, const QString& targetToken, const QDateTime& now)
        = 0;
};

} // namespace venkal
