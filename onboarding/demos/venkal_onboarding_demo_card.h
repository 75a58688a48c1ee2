#pragma once

#include <QTimer>

#include <functional>

class QPainter;
class QRect;
class QWidget;

namespace venkal {

// The card every demo sits on: the subtle surface with a hairline border and rounded corners,
// filling `bounds`. Leaves the card's pen and brush on the painter.
void paintOnboardingDemoCard(QPainter& painter, const QRect& bounds);

// The clock of a demo that plays in a loop: the time since it was made on the animation clock,
// ticking its owner about thirty times a second, unless the desktop asks for reduced motion
// (still) or the demo cannot play (`plays` false: frozen, or nothing to show).
class VenkalOnboardingDemoPlayback {
public:
    VenkalOnboardingDemoPlayback(QWidget* owner, bool plays, const std::function<void()>& tick);

    // Reduced motion: the demo shows its still frame.
    bool isStill() const { return m_still; }
    bool isAnimating() const { return m_ticker && m_ticker->isActive(); }
    double elapsed() const;

private:
    bool m_still = false;
    double m_startedAt = 0.0;
    QTimer* m_ticker = nullptr;
};

} // namespace venkal
