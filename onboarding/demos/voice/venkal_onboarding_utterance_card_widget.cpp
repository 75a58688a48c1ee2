#include "onboarding/demos/voice/venkal_onboarding_utterance_card_widget.h"

#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "platform/session/desktop_reduce_motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace venkal {

using UtteranceModel = VenkalOnboardingUtteranceCard;

namespace {

TrackedTextStyle utteranceStyle()
{
    return onboardingTextStyle(VenkalTextStyle::bodyStrong, 0, Qt::AlignHCenter | Qt::AlignVCenter);
}

} // namespace

VenkalOnboardingUtteranceCardWidget::VenkalOnboardingUtteranceCardWidget(VenkalOnboardingUtteranceCard model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_rotation(new QTimer(this))
    , m_frames(new QTimer(this))
{
    setObjectName(QStringLiteral("onboarding-utterance-card"));
    setAccessibleName(m_model.accessibilityLabel());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_rotation->setTimerType(Qt::PreciseTimer);
    m_rotation->setInterval(int(std::lround(m_model.interval * 1000)));
    connect(m_rotation, &QTimer::timeout, this, &VenkalOnboardingUtteranceCardWidget::tick);
    m_frames->setInterval(16);
    connect(m_frames, &QTimer::timeout, this, [this] {
        update();
        if (!m_opacity.isAnimating())
            m_frames->stop();
    });
}

bool VenkalOnboardingUtteranceCardWidget::isRotating() const
{
    return m_rotation->isActive();
}

void VenkalOnboardingUtteranceCardWidget::tick()
{
    if (!m_model.tick())
        return;
    const double fade = UtteranceModel::fadeDuration(DesktopReduceMotion::isOn());
    fadeTo(0.0);
    QTimer::singleShot(int(std::lround(fade * 1000)), Qt::PreciseTimer, this, [this] {
        m_model.fadeFinished();
        setAccessibleName(m_model.accessibilityLabel());
        fadeTo(1.0);
    });
}

void VenkalOnboardingUtteranceCardWidget::fadeTo(double opacity)
{
    m_opacity.animateTo(opacity, TimingCurve::easeInOut(UtteranceModel::fadeDuration(DesktopReduceMotion::isOn())));
    update();
    m_frames->start();
}

int VenkalOnboardingUtteranceCardWidget::heightForWidth(int width) const
{
    const qreal inner = std::max(1.0, width - 2 * UtteranceModel::paddingX);
    qreal tallest = 0;
    for (const QString& text : m_model.utterances)
        tallest = std::max(tallest, TrackedTextLayout(text, utteranceStyle()).sizeForWidth(inner).height());
    return int(std::ceil(tallest + 2 * UtteranceModel::paddingY));
}

QSize VenkalOnboardingUtteranceCardWidget::sizeHint() const
{
    qreal widest = 0;
    for (const QString& text : m_model.utterances)
        widest = std::max(widest, TrackedTextLayout(text, utteranceStyle()).idealSize().width());
    const int width = int(std::ceil(std::min(widest, 520.0) + 2 * UtteranceModel::paddingX));
    return QSize(width, heightForWidth(width));
}

void VenkalOnboardingUtteranceCardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), UtteranceModel::radius, UtteranceModel::radius);
    painter.fillPath(shape, VenkalColorTokens::current().surfaceSubtle);
    if (m_model.index < 0 || m_model.index >= m_model.utterances.size())
        return;
    const QRectF inner = QRectF(rect()).adjusted(UtteranceModel::paddingX, UtteranceModel::paddingY, -UtteranceModel::paddingX, -UtteranceModel::paddingY);
    painter.setOpacity(textOpacity());
    TrackedTextLayout(m_model.utterances.at(m_model.index), utteranceStyle()).draw(painter, inner, TarvoPalette::shared().current().textPrimary);
}

void VenkalOnboardingUtteranceCardWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_rotation->start();
}

void VenkalOnboardingUtteranceCardWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_rotation->stop();
}

} // namespace venkal

#include "moc_venkal_onboarding_utterance_card_widget.cpp"
