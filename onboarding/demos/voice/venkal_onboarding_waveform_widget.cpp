#include "onboarding/demos/voice/venkal_onboarding_waveform_widget.h"

#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/access/accessible_role.h"

#include <QPainter>

#include <cmath>

namespace venkal {

void paintOnboardingWaveform(QPainter& painter, const QRectF& rect, const VenkalOnboardingWaveform& waveform, double seconds,
    const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    qreal x = rect.left() + (rect.width() - waveform.width()) / 2;
    for (int index = 0; index < waveform.barCount; ++index) {
        const qreal height = waveform.barHeight(index, seconds);
        const QRectF bar(x, rect.center().y() - height / 2, waveform.barWidth, height);
        painter.drawRoundedRect(bar, waveform.barWidth / 2, waveform.barWidth / 2);
        x += waveform.barWidth + waveform.spacing;
    }
    painter.restore();
}

double onboardingWaveformSeconds()
{
    return DesktopReduceMotion::isOn() ? 0.0 : OnboardingWaveClock::seconds();
}

VenkalOnboardingWaveformWidget::VenkalOnboardingWaveformWidget(VenkalOnboardingWaveform model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_ticker(new VenkalOnboardingDemoTicker(*this, 16, [] { return std::hash<double> {}(onboardingWaveformSeconds()); }))
{
    setObjectName(QStringLiteral("onboarding-waveform"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleRole::setHidden(*this, true);
    m_ticker->setEnabled(!DesktopReduceMotion::isOn() && m_model.barCount > 0);
}

bool VenkalOnboardingWaveformWidget::isAnimating() const
{
    return m_ticker->isRunning();
}

QSize VenkalOnboardingWaveformWidget::sizeHint() const
{
    return QSize(int(std::ceil(m_model.width())), int(std::ceil(m_model.maximumHeight)));
}

void VenkalOnboardingWaveformWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintOnboardingWaveform(painter, QRectF(rect()), m_model, onboardingWaveformSeconds(), TarvoPalette::shared().current().brand);
}

} // namespace venkal

#include "moc_venkal_onboarding_waveform_widget.cpp"
