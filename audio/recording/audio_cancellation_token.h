#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace venkal {

// Cancels the task that awaits a recorder call. A handler registered while the call waits
// runs on the thread that cancels; a handler registered after cancellation runs at once.
class AudioCancellationToken {
public:
    using Handle = std::uint64_t;

    static std::shared_ptr<AudioCancellationToken> make() { return std::make_shared<AudioCancellationToken>(); }

    void cancel();
    bool isCancelled() const;
    Handle onCancel(std::function<void()> handler);
    void removeHandler(Handle handle);

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
    Handle m_next = 1;
    std::vector<std::pair<Handle, std::function<void()>>> m_handlers;
};

}  // namespace venkal
