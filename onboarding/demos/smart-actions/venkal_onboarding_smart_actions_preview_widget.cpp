#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_widget.h"

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/access/accessible_role.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace venkal {

using PreviewModel = VenkalOnboardingSmartActionsPreview;

namespace {

TrackedTextStyle chipStyle()
{
    return onboardingTextStyle(VenkalTextStyle::meta, 1, Qt::AlignCenter);
}

qreal chipHeight()
{
    return std::ceil(QFontMetricsF(chipStyle().font).height() + 2 * PreviewModel::chipPaddingY);
}

} // namespace

VenkalOnboardingSmartActionsPreviewWidget::VenkalOnboardingSmartActionsPreviewWidget(VenkalOnboardingSmartActionsPreview model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_start(onboardingDemoNow())
{
    setObjectName(QStringLiteral("onboarding-smart-preview"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_shown = currentBeat();
    m_opacity.setImmediately(PreviewModel::isVisible(m_shown) ? 1.0 : 0.0);
    m_highlight.setImmediately(PreviewModel::isHighlighted(m_shown, 0) ? 1.0 : 0.0);
    m_result.setImmediately(PreviewModel::showsResult(m_shown) ? 1.0 : 0.0);
    AccessibleRole::setHidden(*this, !PreviewModel::isVisible(m_shown));
    m_ticker = new VenkalOnboardingDemoTicker(*this, 16, [this] { return frameKey(); });
    m_ticker->setEnabled(!m_model.frozenElapsed && !DesktopReduceMotion::isOn());
}

bool VenkalOnboardingSmartActionsPreviewWidget::isAnimating() const
{
    return m_ticker->isRunning();
}

PreviewModel::Beat VenkalOnboardingSmartActionsPreviewWidget::currentBeat() const
{
    return PreviewModel::beat(m_model.frozenElapsed.value_or(onboardingDemoNow() - m_start), DesktopReduceMotion::isOn());
}

void VenkalOnboardingSmartActionsPreviewWidget::follow(const PreviewModel::Beat& beat)
{
    if (beat == m_shown)
        return;
    const bool visible = PreviewModel::isVisible(beat);
    if (visible != PreviewModel::isVisible(m_shown)) {
        m_opacity.animateTo(visible ? 1.0 : 0.0, TimingCurve::easeInOut(PreviewModel::fadeSeconds));
        AccessibleRole::setHidden(*this, !visible);
    }
    m_shown = beat;
    const TimingCurve curve = TimingCurve::easeInOut(PreviewModel::beatSeconds);
    const double highlighted = PreviewModel::isHighlighted(beat, 0) ? 1.0 : 0.0;
    if (m_highlight.target() != highlighted)
        m_highlight.animateTo(highlighted, curve);
    const double result = PreviewModel::showsResult(beat) ? 1.0 : 0.0;
    if (m_result.target() != result)
        m_result.animateTo(result, curve);
}

std::size_t VenkalOnboardingSmartActionsPreviewWidget::frameKey()
{
    follow(currentBeat());
    return std::size_t(m_shown.kind) * 4 + (m_shown.picked ? 2 : 0) + std::hash<double> {}(m_opacity.value()) * 31
        + std::hash<double> {}(m_highlight.value()) * 131 + std::hash<double> {}(m_result.value()) * 1031;
}

int VenkalOnboardingSmartActionsPreviewWidget::heightForWidth(int) const
{
    return int(std::ceil(2 * PreviewModel::padding + chipHeight() + PreviewModel::spacing + PreviewModel::lineHeight));
}

QSize VenkalOnboardingSmartActionsPreviewWidget::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

void VenkalOnboardingSmartActionsPreviewWidget::paintEvent(QPaintEvent*)
{
    const qreal opacity = cardOpacity();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    paintOnboardingDemoCard(painter, QRectF(rect()));
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    qreal x = PreviewModel::padding;
    const qreal top = PreviewModel::padding;
    const qreal height = chipHeight();
    // Chips keep their natural widths: the row runs on past the card rather than shorten one.
    for (qsizetype position = 0; position < m_model.actions.size(); ++position) {
        const TrackedTextLayout label(m_model.actions.at(position), chipStyle());
        const QRectF chip(x, top, std::ceil(label.idealSize().width()) + 2 * PreviewModel::chipPaddingX, height);
        const qreal on = position == 0 ? highlight() : 0.0;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(onboardingMix(tokens.borderSubtle, palette.brand, on), 1.0));
        painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), PreviewModel::chipRadius, PreviewModel::chipRadius);
        label.draw(painter, chip, onboardingMix(palette.textSecondary, palette.brand, on));
        x = chip.right() + PreviewModel::chipSpacing;
    }
    const QRectF line(PreviewModel::padding, top + height + PreviewModel::spacing, width() - 2 * PreviewModel::padding, PreviewModel::lineHeight);
    const qreal result = resultAmount();
    if (result < 1) {
        painter.save();
        painter.setOpacity(opacity * (1 - result));
        TrackedTextLayout(m_model.targetLabel, onboardingTextStyle(VenkalTextStyle::meta, 1)).draw(painter, line, palette.textSecondary);
        painter.restore();
    }
    if (result > 0) {
        painter.save();
        painter.setOpacity(opacity * result);
        const TrackedTextStyle resultStyle = onboardingTextStyle(VenkalTextStyle::body, PreviewModel::resultLines);
        const qreal first = QFontMetricsF(resultStyle.font).height();
        VenkalSymbolCatalog::shared().paint(painter, QRectF(line.left(), line.top() + (first - PreviewModel::checkSize) / 2, PreviewModel::checkSize, PreviewModel::checkSize),
            QStringLiteral("checkmark.circle.fill"), TarvoPalette::shared().success(), PreviewModel::checkSize);
        const qreal left = line.left() + PreviewModel::checkSize + PreviewModel::checkSpacing;
        TrackedTextLayout(m_model.result, resultStyle).draw(painter, QRectF(left, line.top(), line.right() - left, line.height()), palette.textPrimary);
        painter.restore();
    }
}

} // namespace venkal

#include "moc_venkal_onboarding_smart_actions_preview_widget.cpp"
