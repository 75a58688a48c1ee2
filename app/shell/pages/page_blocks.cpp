#include "app/shell/pages/page_blocks.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/behind_glass.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/plain_label.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace venkal {

namespace {

const TarvoPaletteValues& pageBlocksPalette()
{
    return TarvoPalette::shared().current();
}

QPainterPath pageBlocksShape(const QRectF& rect, const PageSurfaceWidget::Look& look)
{
    if (look.capsule) {
        QPainterPath path;
        path.addRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
        return path;
    }
    return continuousRoundedRect(rect, look.radius);
}

void paintPageBlocksLook(QPainter& painter, const QRectF& bounds, const PageSurfaceWidget::Look& look, qreal shadowMargin)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = bounds.adjusted(0, 0, 0, -shadowMargin);
    if (look.shadow) {
        // A soft shadow: a few widening, fading copies of the shape below it.
        const QColor base = PageBlocks::shadow();
        for (int step = 4; step >= 1; --step) {
            QColor layer = base;
            layer.setAlphaF(base.alphaF() / 4.0);
            const qreal grow = look.shadowRadius * step / 16.0;
            painter.fillPath(pageBlocksShape(shape.adjusted(grow, grow, -grow, grow).translated(0, look.shadowOffsetY / 2.0), look), layer);
        }
    }
    const QColor fill = look.fill ? look.fill() : QColor();
    if (look.capsule) {
        painter.fillPath(pageBlocksShape(shape, look), fill);
        return;
    }
    paintRoundedSurface(painter, shape, look.radius, fill, look.stroke ? look.stroke() : QColor(), look.lineWidth);
}

} // namespace

QColor PageBlocks::card() { return pageBlocksPalette().card; }
QColor PageBlocks::sidebarCard() { return pageBlocksPalette().sidebarCard; }
QColor PageBlocks::neutralFill() { return pageBlocksPalette().neutralFill; }
QColor PageBlocks::panel() { return pageBlocksPalette().panel; }
QColor PageBlocks::sidebar() { return pageBlocksPalette().sidebar; }
QColor PageBlocks::content() { return pageBlocksPalette().content; }
QColor PageBlocks::textPrimary() { return pageBlocksPalette().textPrimary; }
QColor PageBlocks::textSecondary() { return pageBlocksPalette().textSecondary; }
QColor PageBlocks::warning() { return pageBlocksPalette().warning; }
QColor PageBlocks::danger() { return pageBlocksPalette().danger; }
QColor PageBlocks::dangerSoft() { return pageBlocksPalette().dangerSoft; }
QColor PageBlocks::shadow() { return pageBlocksPalette().shadow; }
QColor PageBlocks::outline() { return TarvoPalette::shared().outline(); }
QColor PageBlocks::success() { return TarvoPalette::shared().success(); }
QColor PageBlocks::cardShown() { return colour_contrast::composedOver(card(), behind_glass::veiledWallpaper()); }
QColor PageBlocks::onWarning() { return colour_contrast::legibleOn(content(), colour_contrast::composedOver(warning(), cardShown())); }
QColor PageBlocks::dangerOnSoft() { return colour_contrast::legibleOn(danger(), colour_contrast::composedOver(dangerSoft(), cardShown())); }

TrackedTextLabel* PageBlocks::label(const QString& text, VenkalTextStyle style, ColourSource colour, int maxLines, QWidget* parent)
{
    TrackedTextLabel* made = makeSettingsLabel(venkalFont(style), std::move(colour), maxLines, 1.0, parent);
    made->setText(text);
    if (maxLines == 0)
        made->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return made;
}

QLabel* PageBlocks::selectableLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* made = new PlainLabel(parent);
    // Scripts and facts come from a file: shown as they are, never as markup.
    made->setText(text);
    made->setWordWrap(true);
    made->setFont(font);
    made->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette colours = made->palette();
    colours.setColor(QPalette::WindowText, colour);
    made->setPalette(colours);
    // A new policy drops the height-for-width that word wrap asked for: without it a layout
    // would give the text its ideal (widest) height and cut the lines it wraps onto.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    made->setSizePolicy(policy);
    return made;
}

QLabel* PageBlocks::plainLabel(const QString& text, VenkalTextStyle style, const QColor& colour, QWidget* parent)
{
    QLabel* made = selectableLabel(text, venkalFont(style).trackedFont(), colour, parent);
    made->setTextInteractionFlags(Qt::NoTextInteraction);
    return made;
}

VenkalButtonWidget* PageBlocks::button(const VenkalButtonModel& model, std::optional<QColor> tint, QWidget* parent)
{
    auto* made = new VenkalButtonWidget(model, parent);
    if (tint) {
        VenkalButtonStyleModel style = model.style();
        style.tint = tint;
        made->chrome()->setStyle(style);
    }
    made->setEnabled(model.isEnabled);
    return made;
}

// ---- Surface

PageSurfaceWidget::PageSurfaceWidget(Look look, QBoxLayout* layout, qreal padding, QWidget* parent)
    : PageSurfaceWidget(std::move(look), layout, padding, padding, parent)
{
}

PageSurfaceWidget::PageSurfaceWidget(Look look, QBoxLayout* layout, qreal horizontalPadding, qreal verticalPadding, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_layout(layout)
{
    setLayout(layout);
    const int horizontal = qRound(horizontalPadding);
    const int vertical = qRound(verticalPadding);
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical + qRound(shadowMargin()));
}

void PageSurfaceWidget::setLook(Look look)
{
    m_look = std::move(look);
    update();
}

qreal PageSurfaceWidget::shadowMargin() const
{
    return m_look.shadow ? m_look.shadowOffsetY : 0.0;
}

void PageSurfaceWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPageBlocksLook(painter, QRectF(rect()), m_look, shadowMargin());
}

// ---- Progress bar

PageProgressBar::PageProgressBar(int value, int total, PageBlocks::ColourSource tint, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_total(std::max(total, 1))
    , m_tint(std::move(tint))
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PageProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    const qreal radius = track.height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(PageBlocks::neutralFill());
    painter.drawRoundedRect(track, radius, radius);
    const qreal fraction = std::clamp(double(m_value) / double(m_total), 0.0, 1.0);
    if (fraction <= 0)
        return;
    painter.setBrush(m_tint());
    painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, track.height()), radius, radius);
}

// ---- Symbol and dot

PageSymbolWidget::PageSymbolWidget(const QString& name, qreal pixelSize, PageBlocks::ColourSource colour, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_pixelSize(pixelSize)
    , m_colour(std::move(colour))
{
    setFixedSize(qCeil(pixelSize * 1.2), qCeil(pixelSize * 1.2));
}

void PageSymbolWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VenkalSymbolCatalog::shared().paint(painter, QRectF(rect()), m_name, m_colour(), m_pixelSize);
}

PageDotWidget::PageDotWidget(qreal diameter, QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setFixedSize(qCeil(diameter), qCeil(diameter));
}

void PageDotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(QRectF(rect()));
}

// ---- Tile

PageTileButton::PageTileButton(PageSurfaceWidget::Look look, QBoxLayout* layout, qreal padding, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
{
    setLayout(layout);
    const int margin = qRound(padding);
    layout->setContentsMargins(margin, margin, margin, margin);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PageTileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(0.72);
    paintPageBlocksLook(painter, QRectF(rect()), m_look, 0.0);
}

} // namespace venkal

#include "moc_page_blocks.cpp"
