#include "app/design/hud/processing_hud_bar_widget.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace venkal {

ProcessingHUDBarWidget::ProcessingHUDBarWidget(ProcessingHUDBarModel model, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("ProcessingHUDBarView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames.setInterval(1000 / ProcessingHUDBarModel::framesPerSecond);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &ProcessingHUDBarWidget::showNextFrame);
}

void ProcessingHUDBarWidget::setModel(ProcessingHUDBarModel model)
{
    m_model = std::move(model);
    update();
}

void ProcessingHUDBarWidget::setSurfaceIsShared(bool shared)
{
    m_surfaceIsShared = shared;
    update();
}

void ProcessingHUDBarWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_frames.start();
}

void ProcessingHUDBarWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

double ProcessingHUDBarWidget::currentFillWidth() const
{
    const double fill = ProcessingHUDBarModel::fillWidth(m_model.resolvedProgress(m_now()), trackRect().width());
    // Whole device pixels: a fill that moved by a fraction of one would only shade its end
    // anew, and the frame that draws no other pixel is never asked for.
    const double ratio = std::max(devicePixelRatioF(), 1.0);
    return std::round(fill * ratio) / ratio;
}

QRectF ProcessingHUDBarWidget::trackRect() const
{
    const double bottom = height() - ProcessingHUDBarModel::trackBottomPadding;
    return QRectF(ProcessingHUDBarModel::horizontalPadding, bottom - ProcessingHUDBarModel::trackHeight,
        width() - 2 * ProcessingHUDBarModel::horizontalPadding, ProcessingHUDBarModel::trackHeight);
}

void ProcessingHUDBarWidget::showNextFrame()
{
    if (m_paintedFill && *m_paintedFill == currentFillWidth())
        return;
    // The track's row only: the glyph and the title stay as they were painted.
    update(trackRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

void ProcessingHUDBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TarvoPalette& palette = TarvoPalette::shared();
    const TarvoPaletteValues& values = palette.current();
    const QRectF card(0, height() - ProcessingHUDBarModel::height, width(), ProcessingHUDBarModel::height);
    painter.setClipPath(continuousRoundedRect(card, 8));
    if (!m_surfaceIsShared)
        HUDPaint::surfaceCard(painter, card, 8, VenkalColorTokens::current().borderDefault);

    const bool darkSurface = palette.usesDarkHUDSurface();
    const double headerHeight = ProcessingHUDBarModel::height - ProcessingHUDBarModel::trackHeight
        - ProcessingHUDBarModel::trackBottomPadding;
    const double left = card.left() + ProcessingHUDBarModel::horizontalPadding;
    const QRectF glyph(left, card.top() + (headerHeight - 20) / 2, 20, 20);
    paintRoundedSurface(painter, glyph, 4, darkSurface ? palette.hudStatusIconBackground() : QColor(Qt::transparent), QColor());
    HUDPaint::symbol(painter, glyph, m_model.symbol, 11, QFont::DemiBold,
        darkSurface ? palette.hudStatusIconForeground() : palette.hudStatusTitle());
    const double trailing = m_model.reservesCancelSpace ? ProcessingHUDBarModel::cancelTrailingPadding
                                                        : ProcessingHUDBarModel::horizontalPadding;
    const QRectF title(glyph.right() + 7, card.top(), card.right() - trailing - glyph.right() - 7, headerHeight);
    HUDPaint::text(painter, title, m_model.title, HUDPaint::figtree(HUDPaint::Face::medium, 12), palette.hudStatusTitle(),
        1, 0.9);

    const QRectF groove = trackRect();
    painter.fillPath(continuousRoundedRect(groove, 2), HUDPaint::withOpacity(values.textTertiary, 0.28));
    const double fill = currentFillWidth();
    m_paintedFill = fill;
    if (fill > 0)
        painter.fillPath(continuousRoundedRect(QRectF(groove.topLeft(), QSizeF(fill, groove.height())), 2), values.brand);
}

} // namespace venkal

#include "moc_processing_hud_bar_widget.cpp"
