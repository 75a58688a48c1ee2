#include "onboarding/demos/venkal_onboarding_waveform.h"

#include "app/design/venkal_color_tokens.h"

#include <QPainter>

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
        const qreal height = m_shape.maximumHeight * barShare(i, m_shape.barCount);
        const QRectF bar(left + i * (m_shape.barWidth + m_shape.spacing), (this->height() - height) / 2.0,
            m_shape.barWidth, height);
        painter.drawRoundedRect(bar, m_shape.barWidth / 2.0, m_shape.barWidth / 2.0);
    }
}

} // namespace venkal
