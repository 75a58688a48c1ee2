#include "onboarding/demos/venkal_onboarding_demo_card.h"

#include "app/design/venkal_color_tokens.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/animation_clock.h"

#include <QPainter>
#include <QPen>
#include <QRect>
#include <QWidget>

namespace venkal {

void paintOnboardingDemoCard(QPainter& painter, const QRect& bounds)
{
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    painter.setPen(QPen(tokens.borderSubtle, 1.0));
    painter.setBrush(tokens.surfaceSubtle);
    painter.drawRoundedRect(QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

VenkalOnboardingDemoPlayback::VenkalOnboardingDemoPlayback(QWidget* owner, bool plays, const std::function<void()>& tick)
    : m_still(DesktopReduceMotion::isOn())
    , m_startedAt(AnimationClock::shared().now())
{
    if (m_still || !plays)
        return;
    m_ticker = new QTimer(owner);
    m_ticker->setInterval(33);
    QObject::connect(m_ticker, &QTimer::timeout, owner, tick);
    m_ticker->start();
}

double VenkalOnboardingDemoPlayback::elapsed() const
{
    return AnimationClock::shared().now() - m_startedAt;
}

} // namespace venkal
