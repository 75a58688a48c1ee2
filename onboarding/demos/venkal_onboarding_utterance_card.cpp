#include "onboarding/demos/venkal_onboarding_utterance_card.h"

#include "app/design/controls/venkal_control_look.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "platform/session/desktop_reduce_motion.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace venkal {

VenkalOnboardingUtteranceCard::VenkalOnboardingUtteranceCard(QStringList utterances, double intervalSeconds, QWidget* parent)
    : QWidget(parent)
    , m_utterances(std::move(utterances))
{
    setObjectName(QStringLiteral("onboarding-utterance-card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    m_label = new QLabel(currentText(), this);
    m_label->setObjectName(QStringLiteral("onboarding-utterance"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(VenkalTypography::font(VenkalTextStyle::body));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, VenkalControlLook::textPrimary());
    m_label->setPalette(palette);
    column->addWidget(m_label);
    m_fade = new QGraphicsOpacityEffect(m_label);
    m_fade->setOpacity(1.0);
    m_label->setGraphicsEffect(m_fade);
    m_fading = new QPropertyAnimation(m_fade, "opacity", this);
    m_fading->setDuration(300);
    m_fading->setEasingCurve(QEasingCurve::InOutQuad);
    m_fading->setStartValue(0.0);
    m_fading->setEndValue(1.0);
    setAccessibleName(currentText());
    m_timer = new QTimer(this);
    m_timer->setInterval(std::chrono::milliseconds(std::lround(std::max(0.1, intervalSeconds) * 1000)));
    connect(m_timer, &QTimer::timeout, this, &VenkalOnboardingUtteranceCard::showNext);
    if (m_utterances.size() > 1)
        m_timer->start();
}

QString VenkalOnboardingUtteranceCard::currentText() const
{
    return m_utterances.value(m_index);
}

void VenkalOnboardingUtteranceCard::showNext()
{
    if (m_utterances.isEmpty())
        return;
    m_index = (m_index + 1) % int(m_utterances.size());
    m_label->setText(currentText());
    setAccessibleName(currentText());
    // The next request fades in over the last (0.3 s), unless the desktop asks for reduced motion.
    if (DesktopReduceMotion::isOn()) {
        m_fade->setOpacity(1.0);
        return;
    }
    m_fading->stop();
    m_fading->start();
}

qreal VenkalOnboardingUtteranceCard::textOpacity() const
{
    return m_fade->opacity();
}

void VenkalOnboardingUtteranceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOnboardingDemoCard(painter, rect());
}

} // namespace venkal
