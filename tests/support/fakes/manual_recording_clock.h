#pragma once

#include "dictation/recording/recording_clock.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace venkal::testing {

// Time that moves only when the test says so. A sleep wakes when the clock passes its end.
class ManualRecordingClock final : public RecordingClock {
public:
    QDateTime now() const override { return m_origin.addMSecs(qRound64(m_uptime * 1000)); }
    double uptime() const override { return m_uptime; }
    QCoro::Task<bool> sleep(std::chrono::nanoseconds duration, CancellationToken cancellation) override
    {
        auto wakeup = std::make_shared<RecordingWakeup>();
        wakeup->registration = cancellation.onCancel([weak = std::weak_ptr<RecordingWakeup>(wakeup)] {
            if (auto strong = weak.lock())
                strong->resolve(false);
        });
        m_sleepers.push_back({ m_uptime + std::chrono::duration<double>(duration).count(), wakeup });
        auto awaiter = wakeup->wait();
        const bool elapsed = co_await awaiter;
        co_return elapsed;
    }

    // Moves the clock forward, waking every sleep on the way in order and letting the woken
    // work run (and sleep again) before going on. `each` runs at every wake-up.
    void advance(double seconds, const std::function<void()>& each = {})
    {
        const double target = m_uptime + seconds;
        while (true) {
            settle();
            auto next = m_sleepers.end();
            for (auto it = m_sleepers.begin(); it != m_sleepers.end(); ++it) {
                if (!it->wakeup->isResolved() && it->deadline <= target + 1e-9
                    && (next == m_sleepers.end() || it->deadline < next->deadline))
                    next = it;
            }
            if (next == m_sleepers.end())
                break;
            m_uptime = std::max(m_uptime, next->deadline);
            const std::shared_ptr<RecordingWakeup> wakeup = next->wakeup;
            m_sleepers.erase(next);
            if (each)
                each();
            wakeup->resolve(true);
        }
        m_uptime = target;
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }

private:
    struct Sleeper {
        double deadline;
        std::shared_ptr<RecordingWakeup> wakeup;
    };
    QDateTime m_origin { QDate(2026, 12, 16), QTime(12, 0), Qt::UTC };
    double m_uptime = 1000;
    std::vector<Sleeper> m_sleepers;
};

} // namespace venkal::testing
