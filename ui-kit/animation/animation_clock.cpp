#include "ui-kit/animation/animation_clock.h"

#include <QElapsedTimer>

namespace venkal {

namespace {

class SystemAnimationClock final : public AnimationClock {
public:
    SystemAnimationClock() { m_timer.start(); }
    double now() const override { return static_cast<double>(m_timer.nsecsElapsed()) / 1e9; }

private:
    QElapsedTimer m_timer;
};

const AnimationClock* g_installed = nullptr;

}  // namespace

const AnimationClock& AnimationClock::shared() {
    static const SystemAnimationClock system;
    return g_installed ? *g_installed : system;
}

void AnimationClock::installShared(const AnimationClock* clock) {
    g_installed = clock;
}

}  // namespace venkal
