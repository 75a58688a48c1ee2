#include "audio/recording/audio_cancellation_token.h"

namespace venkal {

void AudioCancellationToken::cancel()
{
    std::vector<std::pair<Handle, std::function<void()>>> handlers;
    {
        std::lock_guard guard(m_lock);
        if (m_cancelled)
            return;
        m_cancelled = true;
        handlers.swap(m_handlers);
    }
    for (auto& [handle, handler] : handlers)
        handler();
}

bool AudioCancellationToken::isCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

AudioCancellationToken::Handle AudioCancellationToken::onCancel(std::function<void()> handler)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_cancelled) {
            const Handle handle = m_next++;
            m_handlers.emplace_back(handle, std::move(handler));
            return handle;
        }
    }
    handler();
    return 0;
}

void AudioCancellationToken::removeHandler(Handle handle)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_handlers, [handle](const auto& entry) { return entry.first == handle; });
}

}  // namespace venkal
