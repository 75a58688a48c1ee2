#include "dictation/recording/voice_processing_cancellation_owner.h"

namespace venkal {

void VoiceProcessingCancellationOwner::registerTask(const QUuid& taskID, const QUuid& accountGeneration)
{
    m_entries.insert(taskID, Entry { accountGeneration, std::nullopt, std::nullopt });
}

void VoiceProcessingCancellationOwner::cancel(
    const std::optional<QUuid>& taskID, VoiceProcessingCancellationSource source)
{
    if (!taskID)
        return;
    auto it = m_entries.find(*taskID);
    if (it == m_entries.end() || it->source)
        return;
    it->source = source;
}

void VoiceProcessingCancellationOwner::finish(const QUuid& taskID)
{
    m_entries.remove(taskID);
}

void VoiceProcessingCancellationOwner::bind(const QUuid& recordingID, const QUuid& taskID)
{
    auto it = m_entries.find(taskID);
    if (it != m_entries.end())
        it->recordingID = recordingID;
}

VoiceProcessingCancellationSource VoiceProcessingCancellationOwner::source(const QUuid& taskID) const
{
    auto it = m_entries.constFind(taskID);
    if (it == m_entries.constEnd() || !it->source)
        return VoiceProcessingCancellationSource::internalCancellation;
    return *it->source;
}

std::optional<VoiceProcessingCancellationSource> VoiceProcessingCancellationOwner::sourceForRecording(
    const QUuid& recordingID) const
{
    for (const Entry& entry : m_entries) {
        if (entry.recordingID == recordingID)
            return entry.source;
    }
    return std::nullopt;
}

} // namespace venkal
