#include "app/design/hud/local_live_preview_section_widget.h"

#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "audio/live-preview/status_hud_live_preview.h"
#include "ui-kit/animation/animation_clock.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

using SectionModel = LocalLivePreviewSectionModel;

QColor sectionWithOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

TrackedTextStyle sectionHeaderStyle(QFont::Weight weight, qreal minimumScale)
{
    TrackedTextStyle style;
    style.font = VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(weight), SectionModel::kHeaderFontSize);
    style.maxLines = 1;
    style.minimumScale = minimumScale;
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return style;
}

} // namespace

LocalLivePreviewSectionWidget::LocalLivePreviewSectionWidget(const StatusHUDLivePreview& preview, QWidget* parent)
    : QWidget(parent), m_preview(preview), m_model(preview)
{
    setObjectName(QStringLiteral("LocalLivePreviewSection"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames.setInterval(int(SectionModel::kShimmerFrameInterval * 1000));
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    for (auto signal : { &StatusHUDLivePreview::finalizedChanged, &StatusHUDLivePreview::volatileTextChanged,
             &StatusHUDLivePreview::isProcessingChanged, &StatusHUDLivePreview::copyChanged })
        connect(&preview, signal, this, &LocalLivePreviewSectionWidget::changed);
    updateAnimation();
}

void LocalLivePreviewSectionWidget::setReduceMotion(bool reduceMotion)
{
    m_model.setReduceMotion(reduceMotion);
    changed();
}

void LocalLivePreviewSectionWidget::changed()
{
    updateAnimation();
    setAccessibleName(m_model.showsPlaceholder() ? m_model.placeholderText() : m_model.transcriptText());
    update();
}

void LocalLivePreviewSectionWidget::updateAnimation()
{
    // The spinner always turns while processing; the pulse and the shimmer only with motion.
    const bool animating = isVisible() && (m_preview.isProcessing() || m_model.pulseAnimates());
    if (animating && !m_frames.isActive())
        m_frames.start();
    else if (!animating)
        m_frames.stop();
}

void LocalLivePreviewSectionWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The dot starts at full opacity each time it comes on screen.
    m_dotAppearedAt = AnimationClock::shared().now();
    updateAnimation();
}

void LocalLivePreviewSectionWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

QSize LocalLivePreviewSectionWidget::sizeHint() const
{
    const QFontMetricsF metrics(VenkalTypography::faceFont(
        VenkalTypography::figtreeFaceName(QFont::Normal), SectionModel::kTextFontSize));
    const qreal text = metrics.height() * SectionModel::kTextMaxLines + SectionModel::kTextLineSpacing;
    return QSize(348,
        int(std::ceil(SectionModel::kPaddingTop + SectionModel::kHeaderHeight + SectionModel::kStackSpacing + text
            + SectionModel::kPaddingBottom)));
}

TrackedTextLayout LocalLivePreviewSectionWidget::textLayoutOf() const
{
    TrackedTextStyle style;
    style.font = VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(QFont::Normal), SectionModel::kTextFontSize);
    style.alignment = Qt::AlignLeft | Qt::AlignTop;
    if (m_model.showsPlaceholder()) {
        style.maxLines = 1;
        return TrackedTextLayout(m_model.placeholderText(), style);
    }
    style.maxLines = SectionModel::kTextMaxLines;
    style.lineSpacing = SectionModel::kTextLineSpacing;
    style.truncatesHead = true;
    return TrackedTextLayout(m_model.transcriptText(), style);
}

TrackedTextLayout::Result LocalLivePreviewSectionWidget::textLayout() const
{
    return textLayoutOf().layout(parts().text.width());
}

LocalLivePreviewSectionWidget::Parts LocalLivePreviewSectionWidget::parts() const
{
    Parts parts;
    const QRectF content = QRectF(rect()).adjusted(SectionModel::kPaddingLeft, SectionModel::kPaddingTop,
        -SectionModel::kPaddingRight, -SectionModel::kPaddingBottom);
    parts.header = QRectF(content.left(), content.top(), content.width(), SectionModel::kHeaderHeight);
    const qreal textTop = parts.header.bottom() + SectionModel::kStackSpacing;
    parts.text = QRectF(content.left(), textTop, content.width(), std::max<qreal>(0, content.bottom() - textTop));
    const qreal middle = parts.header.center().y();

    if (m_model.header() == SectionModel::Header::finalizing) {
        const qreal size = SectionModel::kMiniProgressSize;
        parts.progress = QRectF(content.left(), middle - size / 2, size, size);
        const qreal left = parts.progress.right() + SectionModel::kHeaderSpacing;
        parts.finalizing = QRectF(left, parts.header.top(), std::max<qreal>(0, content.right() - left),
            SectionModel::kHeaderHeight);
        return parts;
    }
    const TrackedTextLayout badgeLabel(m_model.badgeText(), sectionHeaderStyle(QFont::DemiBold, 1.0));
    const QSizeF label = badgeLabel.idealSize();
    const qreal badgeWidth = SectionModel::kBadgePaddingHorizontal * 2 + SectionModel::kDotSize
        + SectionModel::kBadgeSpacing + label.width();
    const qreal badgeHeight = label.height() + SectionModel::kBadgePaddingVertical * 2;
    parts.badge = QRectF(content.left(), middle - badgeHeight / 2, badgeWidth, badgeHeight);
    parts.dot = QRectF(parts.badge.left() + SectionModel::kBadgePaddingHorizontal, middle - SectionModel::kDotSize / 2,
        SectionModel::kDotSize, SectionModel::kDotSize);
    parts.badgeLabel = QRectF(parts.dot.right() + SectionModel::kBadgeSpacing, middle - label.height() / 2,
        label.width(), label.height());
    // The hint sits at the trailing end behind a spacer, shrinking and then truncating.
    const qreal available = std::max<qreal>(0, content.right() - (parts.badge.right() + SectionModel::kHeaderSpacing));
    const TrackedTextLayout hint(m_model.hintText(), sectionHeaderStyle(QFont::Normal, SectionModel::kHintMinimumScale));
    const qreal hintWidth = std::min(available, hint.layout(available).size.width());
    parts.hint = QRectF(content.right() - hintWidth, parts.header.top(), hintWidth, SectionModel::kHeaderHeight);
    return parts;
}

void LocalLivePreviewSectionWidget::paintEvent(QPaintEvent*)
{
    const TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& colours = palette.current();
    const Parts parts = this->parts();
    const double now = AnimationClock::shared().now();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (m_model.header() == SectionModel::Header::finalizing) {
        // A small indeterminate spinner: a three-quarter arc turning once a second.
        QPen pen(colours.brand, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const int start = int(std::fmod(now, 1.0) * -360.0 * 16.0);
        painter.drawArc(parts.progress.adjusted(1, 1, -1, -1), start, 270 * 16);
        TrackedTextLayout(m_model.finalizingText(),
            sectionHeaderStyle(QFont::DemiBold, SectionModel::kFinalizingMinimumScale))
            .draw(painter, parts.finalizing, palette.hudStatusTitle());
    } else {
        QPainterPath badge;
        badge.addRoundedRect(parts.badge, SectionModel::kBadgeCornerRadius, SectionModel::kBadgeCornerRadius);
        painter.fillPath(badge, sectionWithOpacity(colours.textTertiary, SectionModel::kBadgeFillOpacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(sectionWithOpacity(colours.brand,
            SectionModel::pulseDotOpacity(now - m_dotAppearedAt, m_model.pulseAnimates())));
        painter.drawEllipse(parts.dot);
        TrackedTextLayout(m_model.badgeText(), sectionHeaderStyle(QFont::DemiBold, 1.0))
            .draw(painter, parts.badgeLabel, palette.hudStatusTitle());
        TrackedTextLayout(m_model.hintText(), sectionHeaderStyle(QFont::Normal, SectionModel::kHintMinimumScale))
            .draw(painter, parts.hint, colours.textSecondary);
    }

    const TrackedTextLayout text = textLayoutOf();
    if (m_model.showsPlaceholder()) {
        text.draw(painter, parts.text, colours.textTertiary);
    } else {
        painter.save();
        painter.setOpacity(m_model.textOpacity());
        QTextCharFormat tail;
        tail.setForeground(colours.textTertiary);
        tail.setUnderlineStyle(QTextCharFormat::DotLine);
        tail.setUnderlineColor(colours.textTertiary);
        text.draw(painter, parts.text, colours.textSecondary,
            { { m_model.volatileStart(), m_model.volatileLength(), tail } });
        painter.restore();
        if (m_model.showsShimmer()) {
            const qreal width = parts.text.width();
            const qreal band = SectionModel::shimmerBandWidth(width);
            const qreal left = parts.text.left() + SectionModel::shimmerOffset(width, SectionModel::shimmerPhase(now));
            QLinearGradient gradient(QPointF(left, 0), QPointF(left + band, 0));
            const QColor glow = palette.hudBackground();
            gradient.setColorAt(0.0, sectionWithOpacity(glow, 0.0));
            gradient.setColorAt(0.5, sectionWithOpacity(glow, SectionModel::kShimmerPeakOpacity));
            gradient.setColorAt(1.0, sectionWithOpacity(glow, 0.0));
            painter.save();
            painter.setClipRect(parts.text);
            painter.fillRect(QRectF(left, parts.text.top(), band, parts.text.height()), gradient);
            painter.restore();
        }
    }
}

} // namespace venkal

#include "moc_local_live_preview_section_widget.cpp"
