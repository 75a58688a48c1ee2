#pragma once

#include "voice-commands/models/capability/voice_command_capability_snapshot.h"

#include <QMap>
#include <QString>

namespace venkal {

// What a voice-command preview is planned against: the capability snapshot sent with the
// request, and the readable label of each target token the preview may show.
struct VoiceCommandCapabilityPresentation {
    VoiceCommandCapabilitySnapshot snapshot;
    QMap<QString, QString> targetLabels;

    bool operator==(const VoiceCommandCapabilityPresentation&) const = default;
};

} // namespace venkal
