#include "audio/recording/audio_recording_startup_admission.h"

namespace venkal {

bool AudioRecordingStartupAdmission::isCurrent(const std::optional<QUuid>& activeID,
    const std::optional<QString>& currentNamespace, bool isCancelled) const
{
    return !isCancelled && activeID && *activeID == id && currentNamespace == accountNamespace;
}

}  // namespace venkal
