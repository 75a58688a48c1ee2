#include "audio/live-preview/local_live_preview_locale_selection.h"

#include "platform/system/tasks/thread_name.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace venkal::LocalLivePreviewLocaleSelection {

namespace {

struct BoundedWaitOutcome {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> value;
    bool cancelled = false;
};

} // namespace

bool boundedWait(
    std::chrono::milliseconds duration, std::function<bool()> operation, const CancellationToken& cancellation)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    auto outcome = std::make_shared<BoundedWaitOutcome>();
    std::thread([outcome, operation = std::move(operation)] {
        nameThisThread("locale-check");
        const bool answer = operation();
        {
            std::lock_guard lock(outcome->mutex);
            outcome->value = answer;
        }
        outcome->changed.notify_all();
    }).detach();
    CancellationToken::Registration registration = cancellation.onCancel([outcome] {
        {
            std::lock_guard lock(outcome->mutex);
            outcome->cancelled = true;
        }
        outcome->changed.notify_all();
    });
    std::unique_lock lock(outcome->mutex);
    outcome->changed.wait_until(lock, deadline, [&] { return outcome->value.has_value() || outcome->cancelled; });
    return outcome->value.value_or(false);
}

} // namespace venkal::LocalLivePreviewLocaleSelection
