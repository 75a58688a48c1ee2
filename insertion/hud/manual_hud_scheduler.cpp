#include "insertion/hud/manual_hud_scheduler.h"

#include <algorithm>

namespace venkal {

struct ManualHUDScheduler::Pending final : HUDDelayedTask {
    std::chrono::nanoseconds due { 0 };
    quint64 sequence = 0;
    std::function<void()> work;
    bool cancelled = false;

    void cancel() override { cancelled = true; }
    bool isCancelled() const override { return cancelled; }
};

ManualHUDScheduler::ManualHUDScheduler(QDateTime wallStart) : m_wallStart(std::move(wallStart)) { }

ManualHUDScheduler::~ManualHUDScheduler() = default;

QDateTime ManualHUDScheduler::wallNow() const
{
    return m_wallStart.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_now).count());
}

std::shared_ptr<HUDDelayedTask> ManualHUDScheduler::schedule(std::chrono::nanoseconds delay, std::function<void()> work)
{
    auto task = std::make_shared<Pending>();
    task->due = m_now + std::max(delay, std::chrono::nanoseconds(0));
    task->sequence = ++m_sequence;
    task->work = std::move(work);
    m_pending.push_back(task);
    return task;
}

void ManualHUDScheduler::advance(std::chrono::nanoseconds by)
{
    const std::chrono::nanoseconds target = m_now + std::max(by, std::chrono::nanoseconds(0));
    for (;;) {
        std::erase_if(m_pending, [](const std::shared_ptr<Pending>& task) { return task->cancelled; });
        auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) {
            return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
        });
        if (next == m_pending.end() || (*next)->due > target)
            break;
        const std::shared_ptr<Pending> task = *next;
        m_pending.erase(next);
        m_now = std::max(m_now, task->due);
        task->cancelled = true;
        task->work();
    }
    m_now = target;
}

void ManualHUDScheduler::advanceSeconds(double seconds)
{
    advance(std::chrono::nanoseconds(static_cast<qint64>(seconds * 1e9)));
}

int ManualHUDScheduler::pendingCount() const
{
    return static_cast<int>(std::count_if(
        m_pending.begin(), m_pending.end(), [](const std::shared_ptr<Pending>& task) { return !task->cancelled; }));
}

} // namespace venkal
