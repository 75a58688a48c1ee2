#include "audio/recording/audio_recording_lifecycle_control.h"

namespace venkal {

void AudioRecordingLifecycleControl::addCancellationHandler(std::function<void()> handler)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_cancelled) {
            m_cancellationHandlers.push_back(std::move(handler));
            return;
        }
    }
    handler();
}

void AudioRecordingLifecycleControl::cancel()
{
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard guard(m_lock);
        m_cancelled = true;
        handlers.swap(m_cancellationHandlers);
    }
    for (auto& handler : handlers)
        handler();
}

bool AudioRecordingLifecycleControl::isCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

void AudioRecordingLifecycleControl::markInterrupted(std::optional<QString> fileURL)
{
    std::lock_guard guard(m_lock);
    m_interrupted = true;
    m_interruptedURL = std::move(fileURL);
}

bool AudioRecordingLifecycleControl::isInterrupted() const
{
    std::lock_guard guard(m_lock);
    return m_interrupted;
}

std::optional<QString> AudioRecordingLifecycleControl::takeInterruptedURL()
{
    std::lock_guard guard(m_lock);
    return std::exchange(m_interruptedURL, std::nullopt);
}

}  // namespace venkal
