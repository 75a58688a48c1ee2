#pragma once

#include "insertion/hud/hud_scheduler.h"

#include <vector>

namespace venkal {

// A HUD clock that moves only when told: advance() runs the tasks that fall due, in order of
// their due time (then of scheduling), each at its own due time. For tests and the render tool.
class ManualHUDScheduler final : public HUDScheduler {
public:
    explicit ManualHUDScheduler(QDateTime wallStart = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    ~ManualHUDScheduler() override;

    std::chrono::nanoseconds now() const override { return m_now; }
    QDateTime wallNow() const override;
    std::shared_ptr<HUDDelayedTask> schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;

    void advance(std::chrono::nanoseconds by);
    void advanceSeconds(double seconds);
    // Tasks scheduled and neither run nor cancelled.
    int pendingCount() const;

private:
    struct Pending;
    std::chrono::nanoseconds m_now { 0 };
    QDateTime m_wallStart;
    quint64 m_sequence = 0;
    std::vector<std::shared_ptr<Pending>> m_pending;
};

} // namespace venkal
