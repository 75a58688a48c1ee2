#include "onboarding/demos/venkal_onboarding_vozudi_ridi_loop.h"

#include "app/design/controls/venkal_control_look.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace venkal {

namespace {

using Loop = VenkalOnboardingVozudiRidiLoop;
using LoopPhase = Loop::Phase;

constexpr std::array<double, 4> loopPhaseSeconds {
    Loop::utteranceSeconds, Loop::listeningSeconds, Loop::workingSeconds, Loop::createdSeconds
};

constexpr int loopMargin = 16;
constexpr int loopLineGap = 8;
constexpr int loopSectionGap = 12;
// What is newly shown fades in over this long.
constexpr double loopFadeSeconds = 0.3;

QFont utteranceFont() { return VenkalTypography::font(VenkalTextStyle::body); }
QFont loopMetaFont() { return VenkalTypography::font(VenkalTextStyle::meta); }
QFont statusFont() { return VenkalTypography::font(VenkalTextStyle::bodyStrong); }

int loopWrappedHeight(const QFont& font, const QString& text, int width)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 10000), Qt::TextWordWrap, text).height();
}

QColor loopFaded(QColor colour, double opacity)
{
    colour.setAlphaF(colour.alphaF() * std::clamp(opacity, 0.0, 1.0));
    return colour;
}

} // namespace

Loop::Frame VenkalOnboardingVozudiRidiLoop::frameAt(double elapsed) const
{
    if (examples.isEmpty() || !std::isfinite(elapsed))
        return Frame {};
    const double cycle = exampleSeconds * double(examples.size());
    double within = std::fmod(std::max(0.0, elapsed), cycle);
    const auto example = std::min(qsizetype(within / exampleSeconds), examples.size() - 1);
    within -= double(example) * exampleSeconds;
    for (size_t phase = 0; phase < loopPhaseSeconds.size(); ++phase) {
        if (within < loopPhaseSeconds[phase] || phase + 1 == loopPhaseSeconds.size())
            return Frame { example, LoopPhase(phase), std::clamp(within / loopPhaseSeconds[phase], 0.0, 1.0) };
        within -= loopPhaseSeconds[phase];
    }
    return Frame {};
}

QStringList VenkalOnboardingVozudiRidiLoop::linesOf(const Frame& frame) const
{
    if (frame.example < 0 || frame.example >= examples.size())
        return { previewLabel };
    const VenkalOnboardingExampleList::Example& example = examples.at(frame.example);
    QStringList lines { previewLabel, example.utterance };
    switch (frame.phase) {
    case LoopPhase::utterance:
        break;
    case LoopPhase::listening:
        lines << listeningLabel;
        break;
    case LoopPhase::working:
        lines << workingLabel;
        break;
    case LoopPhase::created:
        lines << (createdLabel ? createdLabel(example.appName) : example.appName);
        for (const VenkalOnboardingExampleList::Field& field : example.result)
            lines << field.label + QLatin1Char('\t') + field.value;
        break;
    }
    return lines;
}

VenkalOnboardingVozudiRidiLoopWidget::VenkalOnboardingVozudiRidiLoopWidget(VenkalOnboardingVozudiRidiLoop loop, QWidget* parent)
    : QWidget(parent)
    , m_loop(std::move(loop))
    , m_playback(this, !m_loop.frozenElapsed && !m_loop.examples.isEmpty(), [this] { tick(); })
{
    setObjectName(QStringLiteral("onboarding-voice-loop"));
    setAccessibleName(m_loop.previewLabel);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    tick();
}

bool VenkalOnboardingVozudiRidiLoopWidget::isAnimating() const
{
    return m_playback.isAnimating();
}

VenkalOnboardingVozudiRidiLoop::Frame VenkalOnboardingVozudiRidiLoopWidget::currentFrame() const
{
    if (m_loop.frozenElapsed)
        return m_loop.frameAt(*m_loop.frozenElapsed);
    if (m_playback.isStill())
        return VenkalOnboardingVozudiRidiLoop::stillFrame();
    return m_loop.frameAt(m_playback.elapsed());
}

void VenkalOnboardingVozudiRidiLoopWidget::tick()
{
    const Loop::Frame frame = currentFrame();
    // Assistive tools hear a new line, not every step of a fade.
    if (!m_shown || m_shown->example != frame.example || m_shown->phase != frame.phase)
        setAccessibleDescription(m_loop.linesOf(frame).mid(1).join(QLatin1Char('\n')));
    m_shown = frame;
    update();
}

int VenkalOnboardingVozudiRidiLoopWidget::heightForWidth(int width) const
{
    const int inner = width - 2 * loopMargin;
    int utterance = 0;
    int fields = 0;
    for (const VenkalOnboardingExampleList::Example& example : m_loop.examples) {
        utterance = std::max(utterance, loopWrappedHeight(utteranceFont(), example.utterance, inner));
        fields = std::max(fields, int(example.result.size()));
    }
    const int meta = QFontMetrics(loopMetaFont()).height();
    const int body = QFontMetrics(utteranceFont()).height();
    return 2 * loopMargin + meta + loopSectionGap + utterance + loopSectionGap + QFontMetrics(statusFont()).height()
        + fields * (loopLineGap + body);
}

QSize VenkalOnboardingVozudiRidiLoopWidget::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

void VenkalOnboardingVozudiRidiLoopWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    paintOnboardingDemoCard(painter, rect());
    if (m_loop.examples.isEmpty())
        return;

    const Loop::Frame frame = currentFrame();
    const VenkalOnboardingExampleList::Example& example = m_loop.examples.at(frame.example);
    const QRect inner = rect().adjusted(loopMargin, loopMargin, -loopMargin, -loopMargin);
    int y = inner.top();

    // The label, and one dot per request with the one playing in the brand colour.
    painter.setFont(loopMetaFont());
    const int meta = QFontMetrics(loopMetaFont()).height();
    painter.setPen(VenkalControlLook::textSecondary());
    painter.drawText(QRect(inner.left(), y, inner.width(), meta), Qt::AlignLeft | Qt::AlignVCenter, m_loop.previewLabel);
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < m_loop.examples.size(); ++i) {
        const qreal x = inner.right() - 6 - qreal(m_loop.examples.size() - 1 - i) * 12;
        painter.setBrush(i == frame.example ? tokens.brandDefault : tokens.borderSubtle);
        painter.drawEllipse(QPointF(x, y + meta / 2.0), 3, 3);
    }
    y += meta + loopSectionGap;

    // The request, loopFaded in as it is said.
    const double inTime = frame.phase == LoopPhase::utterance ? frame.progress * Loop::utteranceSeconds / loopFadeSeconds : 1.0;
    painter.setFont(utteranceFont());
    painter.setPen(loopFaded(VenkalControlLook::textPrimary(), inTime));
    const int utterance = loopWrappedHeight(utteranceFont(), example.utterance, inner.width());
    painter.drawText(QRect(inner.left(), y, inner.width(), utterance), Qt::TextWordWrap | Qt::AlignLeft, example.utterance);
    y += utterance + loopSectionGap;

    const int status = QFontMetrics(statusFont()).height();
    const QRect statusRect(inner.left(), y, inner.width(), status);
    painter.setFont(statusFont());
    switch (frame.phase) {
    case LoopPhase::utterance:
        break;
    case LoopPhase::listening: {
        // Three bars rise and fall while the request is heard.
        const double seconds = frame.progress * Loop::listeningSeconds;
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.brandDefault);
        for (int bar = 0; bar < 3; ++bar) {
            const double share = 0.35 + 0.65 * (0.5 + 0.5 * std::sin(seconds * 9.0 + bar * 1.3));
            const qreal height = status * 0.8 * share;
            painter.drawRoundedRect(QRectF(inner.left() + bar * 6, y + (status - height) / 2.0, 3, height), 1.5, 1.5);
        }
        painter.setPen(tokens.brandDefault);
        painter.drawText(statusRect.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_loop.listeningLabel);
        break;
    }
    case LoopPhase::working:
        painter.setPen(VenkalControlLook::textSecondary());
        painter.drawText(statusRect, Qt::AlignLeft | Qt::AlignVCenter, m_loop.workingLabel);
        break;
    case LoopPhase::created: {
        const double shown = std::min(1.0, frame.progress * Loop::createdSeconds / loopFadeSeconds);
        painter.setPen(loopFaded(tokens.brandDefault, shown));
        painter.drawText(statusRect, Qt::AlignLeft | Qt::AlignVCenter,
            m_loop.createdLabel ? m_loop.createdLabel(example.appName) : example.appName);
        int labelWidth = 0;
        const QFontMetrics metaMetrics(loopMetaFont());
        for (const VenkalOnboardingExampleList::Field& field : example.result)
            labelWidth = std::max(labelWidth, metaMetrics.horizontalAdvance(field.label));
        const int body = QFontMetrics(utteranceFont()).height();
        int fieldY = y + status;
        for (const VenkalOnboardingExampleList::Field& field : example.result) {
            fieldY += loopLineGap;
            painter.setFont(loopMetaFont());
            painter.setPen(loopFaded(VenkalControlLook::textSecondary(), shown));
            painter.drawText(QRect(inner.left(), fieldY, labelWidth, body), Qt::AlignLeft | Qt::AlignVCenter, field.label);
            painter.setFont(utteranceFont());
            painter.setPen(loopFaded(VenkalControlLook::textPrimary(), shown));
            painter.drawText(QRect(inner.left() + labelWidth + 12, fieldY, inner.width() - labelWidth - 12, body),
                Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(utteranceFont()).elidedText(field.value, Qt::ElideRight,
                                                       inner.width() - labelWidth - 12));
            fieldY += body;
        }
        break;
    }
    }
}

} // namespace venkal
