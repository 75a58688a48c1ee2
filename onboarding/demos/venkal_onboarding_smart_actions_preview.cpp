#include "onboarding/demos/venkal_onboarding_smart_actions_preview.h"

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

using Preview = VenkalOnboardingSmartActionsPreview;
using PreviewPhase = Preview::Phase;

constexpr std::array<double, 5> previewPhaseSeconds {
    Preview::panelSeconds, Preview::pickedSeconds, Preview::waitingSeconds, Preview::resultSeconds, Preview::closingSeconds
};

constexpr int previewMargin = 14;
constexpr int chipHeight = 26;
constexpr int chipPadding = 10;
constexpr int chipGap = 8;
constexpr int previewSectionGap = 10;
// The panel comes and goes over this long; a newly shown line fades in as fast.
constexpr double previewFadeSeconds = 0.3;

QFont chipFont() { return VenkalTypography::font(VenkalTextStyle::meta); }
QFont previewMetaFont() { return VenkalTypography::font(VenkalTextStyle::meta); }
QFont resultFont() { return VenkalTypography::font(VenkalTextStyle::body); }

int previewWrappedHeight(const QFont& font, const QString& text, int width)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 10000), Qt::TextWordWrap, text).height();
}

// How far into a phase that many seconds reach, as the share of a fade.
double fadeIn(const Preview::Frame& frame, double phaseLength)
{
    return std::min(1.0, frame.progress * phaseLength / previewFadeSeconds);
}

} // namespace

Preview::Frame VenkalOnboardingSmartActionsPreview::frameAt(double elapsed) const
{
    if (!std::isfinite(elapsed))
        return Frame {};
    double within = std::fmod(std::max(0.0, elapsed), cycleSeconds);
    for (size_t phase = 0; phase < previewPhaseSeconds.size(); ++phase) {
        if (within < previewPhaseSeconds[phase] || phase + 1 == previewPhaseSeconds.size())
            return Frame { PreviewPhase(phase), std::clamp(within / previewPhaseSeconds[phase], 0.0, 1.0) };
        within -= previewPhaseSeconds[phase];
    }
    return Frame {};
}

double VenkalOnboardingSmartActionsPreview::panelOpacity(const Frame& frame)
{
    if (frame.phase == PreviewPhase::panel)
        return fadeIn(frame, panelSeconds);
    if (frame.phase == PreviewPhase::closing)
        return 1.0 - frame.progress;
    return 1.0;
}

QStringList VenkalOnboardingSmartActionsPreview::linesOf(const Frame& frame) const
{
    QStringList lines { actions.join(QStringLiteral(", ")) };
    if (frame.phase == PreviewPhase::panel)
        return lines;
    if (pickedAction < actions.size())
        lines << actions.at(pickedAction);
    lines << targetLabel;
    if (frame.phase == PreviewPhase::result || frame.phase == PreviewPhase::closing)
        lines << result;
    return lines;
}

VenkalOnboardingSmartActionsPreviewWidget::VenkalOnboardingSmartActionsPreviewWidget(
    VenkalOnboardingSmartActionsPreview preview, QWidget* parent)
    : QWidget(parent)
    , m_preview(std::move(preview))
    , m_playback(this, !m_preview.frozenElapsed, [this] { tick(); })
{
    setObjectName(QStringLiteral("onboarding-smart-preview"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    tick();
}

bool VenkalOnboardingSmartActionsPreviewWidget::isAnimating() const
{
    return m_playback.isAnimating();
}

VenkalOnboardingSmartActionsPreview::Frame VenkalOnboardingSmartActionsPreviewWidget::currentFrame() const
{
    if (m_preview.frozenElapsed)
        return m_preview.frameAt(*m_preview.frozenElapsed);
    if (m_playback.isStill())
        return VenkalOnboardingSmartActionsPreview::stillFrame();
    return m_preview.frameAt(m_playback.elapsed());
}

void VenkalOnboardingSmartActionsPreviewWidget::tick()
{
    const Preview::Frame frame = currentFrame();
    // Assistive tools hear each new stage, not every step of a fade.
    if (m_shownPhase != frame.phase)
        setAccessibleDescription(m_preview.linesOf(frame).join(QLatin1Char('\n')));
    m_shownPhase = frame.phase;
    update();
}

int VenkalOnboardingSmartActionsPreviewWidget::heightForWidth(int width) const
{
    return 2 * previewMargin + chipHeight + previewSectionGap + QFontMetrics(previewMetaFont()).height() + previewSectionGap
        + previewWrappedHeight(resultFont(), m_preview.result, width - 2 * previewMargin);
}

QSize VenkalOnboardingSmartActionsPreviewWidget::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

void VenkalOnboardingSmartActionsPreviewWidget::paintEvent(QPaintEvent*)
{
    const Preview::Frame frame = currentFrame();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(Preview::panelOpacity(frame));
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    paintOnboardingDemoCard(painter, rect());

    const QRect inner = rect().adjusted(previewMargin, previewMargin, -previewMargin, -previewMargin);
    const bool picked = frame.phase != PreviewPhase::panel;
    // The actions as chips; the picked one filled with the brand colour.
    painter.setFont(chipFont());
    const QFontMetrics chips(chipFont());
    int x = inner.left();
    for (qsizetype i = 0; i < m_preview.actions.size(); ++i) {
        const QString& action = m_preview.actions.at(i);
        const QRectF chip(x + 0.5, inner.top() + 0.5, chips.horizontalAdvance(action) + 2 * chipPadding, chipHeight - 1);
        const bool chosen = picked && i == Preview::pickedAction;
        const double pick = chosen && frame.phase == PreviewPhase::picked ? fadeIn(frame, Preview::pickedSeconds) : 1.0;
        QColor fill = chosen ? tokens.brandDefault : tokens.surfaceSubtle;
        if (chosen)
            fill.setAlphaF(pick);
        painter.setPen(QPen(chosen ? tokens.brandDefault : tokens.borderSubtle, 1.0));
        painter.setBrush(fill);
        painter.drawRoundedRect(chip, chipHeight / 2.0, chipHeight / 2.0);
        painter.setPen(chosen && pick > 0.5 ? QColor(Qt::white) : VenkalControlLook::textPrimary());
        painter.drawText(chip, Qt::AlignCenter, action);
        x += int(chip.width()) + chipGap;
    }
    if (!picked)
        return;

    int y = inner.top() + chipHeight + previewSectionGap;
    const int meta = QFontMetrics(previewMetaFont()).height();
    painter.setFont(previewMetaFont());
    painter.setPen(VenkalControlLook::textSecondary());
    painter.drawText(QRect(inner.left(), y, inner.width(), meta), Qt::AlignLeft | Qt::AlignVCenter, m_preview.targetLabel);
    y += meta + previewSectionGap;

    if (frame.phase == PreviewPhase::waiting) {
        // Three dots take turns while the action runs.
        painter.setPen(Qt::NoPen);
        const double seconds = frame.progress * Preview::waitingSeconds;
        for (int dot = 0; dot < 3; ++dot) {
            QColor colour = tokens.brandDefault;
            colour.setAlphaF(0.3 + 0.7 * (0.5 + 0.5 * std::sin(seconds * 8.0 - dot * 1.2)));
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(inner.left() + 4 + dot * 12, y + 8), 3.5, 3.5);
        }
        return;
    }
    if (frame.phase != PreviewPhase::result && frame.phase != PreviewPhase::closing)
        return;
    QColor text = VenkalControlLook::textPrimary();
    if (frame.phase == PreviewPhase::result)
        text.setAlphaF(fadeIn(frame, Preview::resultSeconds));
    painter.setFont(resultFont());
    painter.setPen(text);
    painter.drawText(QRect(inner.left(), y, inner.width(), inner.bottom() - y + 1), Qt::TextWordWrap | Qt::AlignLeft,
        m_preview.result);
}

} // namespace venkal
