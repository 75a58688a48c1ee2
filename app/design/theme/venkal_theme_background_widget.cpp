#include "app/design/theme/venkal_theme_background_widget.h"

#include "app/shell/tarvo_palette.h"

#include <QPainter>

namespace venkal {

VenkalThemeBackgroundWidget::VenkalThemeBackgroundWidget(
    TarvoAppearanceMode mode, VenkalThemeBackgroundStyle style, bool showsWallpaper, QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_style(style)
    , m_showsWallpaper(showsWallpaper)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, qOverload<>(&QWidget::update));
}

void VenkalThemeBackgroundWidget::setMode(TarvoAppearanceMode mode)
{
    m_mode = mode;
    update();
}

VenkalThemeBackgroundFill VenkalThemeBackgroundWidget::currentFill() const
{
    return VenkalThemeBackgroundFill::resolve(m_mode, m_style, m_showsWallpaper);
}

void VenkalThemeBackgroundWidget::paintFill(QPainter& painter, const QRectF& rect, const VenkalThemeBackgroundFill& fill)
{
    switch (fill.kind) {
    case VenkalThemeBackgroundFill::Kind::flat:
        painter.fillRect(rect, fill.colour);
        break;
    case VenkalThemeBackgroundFill::Kind::wallpaper: {
        painter.save();
        painter.setClipRect(rect);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF source = fill.image.size();
        const qreal scale = std::max(rect.width() / source.width(), rect.height() / source.height());
        const QSizeF drawn = source * scale;
        const QRectF target(rect.center().x() - drawn.width() / 2.0, rect.center().y() - drawn.height() / 2.0,
            drawn.width(), drawn.height());
        painter.drawImage(target, fill.image);
        painter.restore();
        painter.fillRect(rect, fill.overlay);
        break;
    }
    case VenkalThemeBackgroundFill::Kind::tokenFill:
        painter.fillRect(rect, fill.colour);
        painter.fillRect(rect, fill.overlay);
        break;
    }
}

void VenkalThemeBackgroundWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Opaque, so that nothing of an earlier frame shows through.
    paintGround(painter, rect(), currentFill());
}

void VenkalThemeBackgroundWidget::paintGround(QPainter& painter, const QRectF& rect, const VenkalThemeBackgroundFill& fill)
{
    painter.fillRect(rect, Qt::black);
    paintFill(painter, rect, fill);
}

}  // namespace venkal

#include "moc_venkal_theme_background_widget.cpp"
