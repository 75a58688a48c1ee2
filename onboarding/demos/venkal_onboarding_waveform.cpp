#include "onboarding/demos/venkal_onboarding_waveform.h"

#include "app/design/venkal_color_tokens.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/animation_clock.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace venkal {

VenkalOnboardingWaveform::VenkalOnboardingWaveform(Shape shape, QWidget* parent)
    : QWidget(parent)
    , m_shape(shape)
{
    setObjectName(QStringLiteral("onboarding-waveform"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (DesktopReduceMotion::isOn())
        return;
    m_startedAt = AnimationClock::shared().now();
    m_ticker = new QTimer(this);
    m_ticker->setInterval(33);
    connect(m_ticker, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_ticker->start();
}

qreal VenkalOnboardingWaveform::barShareAt(int index, int barCount, double elapsed)
{
    // A beat of 1.2 s, each bar a little after its left neighbour.
    constexpr double pi = 3.14159265358979323846;
    const double beat = 0.5 + 0.5 * std::sin(2 * pi * elapsed / 1.2 + index * 0.6);
    return barShare(index, barCount) * (0.55 + 0.45 * beat);
}

bool VenkalOnboardingWaveform::isAnimating() const
{
    return m_ticker && m_ticker->isActive();
}

qreal VenkalOnboardingWaveform::barShare(int index, int barCount)
{
    if (barCount <= 0 || index < 0 || index >= barCount)
        return 0;
    // A bell-shaped envelope over the row, rippled so neighbouring bars differ.
    const qreal position = barCount == 1 ? 0.5 : qreal(index) / qreal(barCount - 1);
    const qreal envelope = std::exp(-std::pow((position - 0.5) / 0.28, 2));
    const qreal ripple = 0.6 + 0.4 * std::abs(std::sin(index * 1.7));
    return std::clamp(envelope * ripple, 0.15, 1.0);
}

QSize VenkalOnboardingWaveform::sizeHint() const
{
    const int count = std::max(0, m_shape.barCount);
    const qreal width = count * m_shape.barWidth + std::max(0, count - 1) * m_shape.spacing;
    return QSize(int(std::ceil(width)), int(std::ceil(m_shape.maximumHeight)));
}

void VenkalOnboardingWaveform::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VenkalColorTokens::current().brandDefault);
    const qreal left = (width() - sizeHint().width()) / 2.0;
    for (int i = 0; i < m_shape.barCount; ++i) {
        const qreal share = m_ticker ? barShareAt(i, m_shape.barCount, AnimationClock::shared().now() - m_startedAt)
                                     : barShare(i, m_shape.barCount);
        const qreal height = m_shape.maximumHeight * share;
        const QRectF bar(left + i * (m_shape.barWidth + m_shape.spacing), (this->height() - height) / 2.0,
            m_shape.barWidth, height);
        painter.drawRoundedRect(bar, m_shape.barWidth / 2.0, m_shape.barWidth / 2.0);
    }
}

} // namespace venkal
