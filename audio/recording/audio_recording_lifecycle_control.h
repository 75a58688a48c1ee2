#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace venkal {

// The cancellation and interruption flags of one recording lifecycle, shared between the
// GUI thread, the lifecycle queue, the driver's callback thread and cancellation handlers.
class AudioRecordingLifecycleControl {
public:
    // Runs at once when already cancelled.
    void addCancellationHandler(std::function<void()> handler);
    // Sets the flag for good and runs the waiting handlers once, in registration order.
    void cancel();
    bool isCancelled() const;

    void markInterrupted(std::optional<QString> fileURL);
    bool isInterrupted() const;
    std::optional<QString> takeInterruptedURL();

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
    bool m_interrupted = false;
    std::optional<QString> m_interruptedURL;
    std::vector<std::function<void()>> m_cancellationHandlers;
};

}  // namespace venkal
