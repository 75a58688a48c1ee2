#include "onboarding/demos/venkal_onboarding_utterance_card.h"

#include "app/design/controls/venkal_control_look.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"

#include <QLabel>
#include <QPainter>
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
}

void VenkalOnboardingUtteranceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    painter.setPen(QPen(tokens.borderSubtle, 1.0));
    painter.setBrush(tokens.surfaceSubtle);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace venkal
