#pragma once

#include "app/recording/voice_processing_cancellation_source.h"

#include <QHash>
#include <QUuid>

#include <optional>

namespace venkal {

// Why each tracked processing task was cancelled, if it was: one entry per running task,
// made when the task starts and removed by its own end step. The first recorded cause wins.
// GUI thread only.
class VoiceProcessingCancellationOwner {
public:
    struct Entry {
        QUuid accountGeneration;
        std::optional<QUuid> recordingID;
        std::optional<VoiceProcessingCancellationSource> source;
    };

    void registerTask(const QUuid& taskID, const QUuid& accountGeneration);
    // Records the cause unless one is recorded; nothing for an unknown or absent task.
    void cancel(const std::optional<QUuid>& taskID, VoiceProcessingCancellationSource source);
    void finish(const QUuid& taskID);
    void bind(const QUuid& recordingID, const QUuid& taskID);
    // The recorded cause; `internalCancellation` when none is recorded.
    VoiceProcessingCancellationSource source(const QUuid& taskID) const;
    std::optional<VoiceProcessingCancellationSource> sourceForRecording(const QUuid& recordingID) const;

    const QHash<QUuid, Entry>& entries() const { return m_entries; }

private:
    QHash<QUuid, Entry> m_entries;
};

} // namespace venkal
