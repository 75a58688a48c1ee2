#include "learning/views/dictionary_view_parts.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QtMath>

namespace venkal::dictionary_view {

namespace {

TrackedTextLabel* styledText(QWidget* parent, const QString& name, const QString& content, const QFont& font,
    PaletteColour colour, int maxLines)
{
    auto* label = new TrackedTextLabel(parent);
    label->setObjectName(name);
    TrackedTextStyle style;
    style.font = font;
    style.maxLines = maxLines;
    style.alignment = Qt::AlignLeft | Qt::AlignTop;
    label->setTextStyle(style);
    label->setText(content);
    label->setAccessibleName(content);
    label->setColourSource([colour] { return TarvoPalette::shared().current().*colour; });
    return label;
}

} // namespace

TrackedTextLabel* text(QWidget* parent, const QString& name, const QString& content, VenkalTextStyle style,
    PaletteColour colour, int maxLines)
{
    return styledText(parent, name, content, VenkalTypography::font(style), colour, maxLines);
}

TrackedTextLabel* figtreeText(QWidget* parent, const QString& name, const QString& content, QFont::Weight weight,
    qreal pixelSize, PaletteColour colour, int maxLines)
{
    return styledText(parent, name, content, VenkalTypography::sans(pixelSize, weight), colour, maxLines);
}

VenkalButtonWidget* button(QWidget* parent, const QString& name, const QString& title, VenkalButtonKind kind,
    std::function<void()> action, const QString& symbol, VenkalButtonSize size)
{
    VenkalButtonModel model;
    model.title = title;
    model.kind = kind;
    model.size = size;
    model.systemImage = symbol;
    auto* widget = new VenkalButtonWidget(model, parent);
    widget->setObjectName(name);
    widget->setAccessibleName(title);
    if (action)
        QObject::connect(widget, &QAbstractButton::clicked, widget, [action = std::move(action)] { action(); });
    return widget;
}

QLineEdit* lineField(QWidget* parent, const QString& name, const QString& value,
    std::function<void(const QString&)> onEdited, const QString& placeholder)
{
    auto* field = new VenkalTextFieldWidget(parent);
    field->setObjectName(name);
    field->setFont(VenkalTypography::font(VenkalTextStyle::body));
    field->setText(value);
    field->setPlaceholderText(placeholder);
    if (onEdited)
        QObject::connect(field, &QLineEdit::textEdited, field, [onEdited = std::move(onEdited)](const QString& typed) {
            onEdited(typed);
        });
    return field;
}

namespace {

// Qt describes its own scroll area to assistive technology as a filler before any other
// description is asked for: a class of the view's own lets the kit give it the list's role.
class ListScrollArea final : public QScrollArea {
    Q_OBJECT

public:
    using QScrollArea::QScrollArea;
};

void dressScrollArea(QScrollArea* scroll, const QString& name)
{
    if (!name.isEmpty())
        scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Tab passes over the area to the controls it holds (each scrolled into view as it takes the
    // focus): as a stop of its own it would hold the focus with nothing named or shown; a click
    // still gives it the arrow keys.
    scroll->setFocusPolicy(Qt::ClickFocus);
    // The viewport and the content inside it are see-through too: the sheet's own background
    // shows behind the rows. Named, so that the rule misses the scroll bar in its container:
    // a style-sheet background on a scroll bar replaces the overlay bar with a stock one.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, "
                                         "QScrollArea > QWidget#qt_scrollarea_viewport > QWidget "
                                         "{ background: transparent; }"));
    paintScrollBar(*scroll);
}

}  // namespace

QScrollArea* scrollArea(QWidget* parent, const QString& name)
{
    auto* scroll = new QScrollArea(parent);
    dressScrollArea(scroll, name);
    return scroll;
}

QScrollArea* listArea(QWidget* parent, const QString& name)
{
    QScrollArea* scroll = new ListScrollArea(parent);
    dressScrollArea(scroll, name);
    scroll->setFocusPolicy(Qt::StrongFocus);
    AccessibleRole::set(*scroll, QAccessible::List);
    return scroll;
}

void paintScrollBar(QScrollArea& scroll)
{
    OverlayScrollBar::apply(
        *scroll.verticalScrollBar(), HUDPaint::withOpacity(TarvoPalette::shared().current().textPrimary, 0.32));
}

QWidget* titled(QWidget* parent, const QString& title, QWidget* input, int spacing)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    auto* label = text(column, input->objectName() + QStringLiteral("-title"), title, VenkalTextStyle::bodyStrong,
        &TarvoPaletteValues::textPrimary);
    layout->addWidget(label);
    input->setParent(column);
    input->setAccessibleName(title);
    layout->addWidget(input);
    return column;
}

SymbolButton::SymbolButton(const QString& symbol, qreal pixelSize, QFont::Weight weight, PaletteColour colour,
    QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_pixelSize(pixelSize)
    , m_weight(weight)
    , m_colour(colour)
{
    setCursor(Qt::PointingHandCursor);
    KeyboardFocus::enable(*this);
}

void SymbolButton::setSquare(qreal side, PaletteColour fill, qreal opacity)
{
    m_side = side;
    m_fill = fill;
    m_fillOpacity = opacity;
    setFixedSize(qCeil(side), qCeil(side));
}

void SymbolButton::setSquareOutline(qreal radius, PaletteColour stroke, qreal opacity)
{
    m_radius = radius;
    m_stroke = stroke;
    m_strokeOpacity = opacity;
    update();
}

void SymbolButton::setDecorative()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    unsetCursor();
    // Nor is it a button to announce: assistive technology reads the text beside it.
    AccessibleRole::setHidden(*this, true);
}

void SymbolButton::setSymbol(const QString& symbol, PaletteColour colour)
{
    m_symbol = symbol;
    m_colour = colour;
    update();
}

QSize SymbolButton::sizeHint() const
{
    if (m_side > 0)
        return QSize(qCeil(m_side), qCeil(m_side));
    return QSize(qCeil(m_pixelSize + 8), qCeil(m_pixelSize + 8));
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarvoPaletteValues& values = TarvoPalette::shared().current();
    // A disabled button looks it: it must not pass for one that does something.
    if (!isEnabled())
        painter.setOpacity(0.35);
    else if (isDown())
        painter.setOpacity(0.72);
    if (m_fill || m_stroke) {
        paintRoundedSurface(painter, QRectF(rect()), m_radius,
            m_fill ? HUDPaint::withOpacity(values.*m_fill, m_fillOpacity) : QColor(),
            m_stroke ? HUDPaint::withOpacity(values.*m_stroke, m_strokeOpacity) : QColor());
    }
    HUDPaint::symbol(painter, QRectF(rect()), m_symbol, m_pixelSize, m_weight, values.*m_colour);
    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), m_radius), VenkalControlLook::focusRing());
}

Group::Group(const QString& label, QWidget* parent) : QWidget(parent)
{
    setAccessibleName(label);
    AccessibleRole::set(*this, QAccessible::Grouping);
}

CardFrame::CardFrame(QWidget* parent) : QWidget(parent) { }

void CardFrame::setLook(PaletteColour fill, std::function<QColor()> stroke, qreal strokeWidth, qreal radius,
    qreal shadowRadius, qreal shadowOffset)
{
    m_fill = fill;
    m_stroke = std::move(stroke);
    m_strokeWidth = strokeWidth;
    m_radius = radius;
    m_shadowRadius = shadowRadius;
    m_shadowOffset = shadowOffset;
    update();
}

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarvoPaletteValues& values = TarvoPalette::shared().current();
    const qreal inset = m_strokeWidth / 2;
    const QRectF card = QRectF(rect()).adjusted(inset, inset, -inset, -inset - std::min<qreal>(m_shadowOffset, 6));
    if (m_shadowRadius > 0 && values.shadow.alpha() > 0) {
        // A soft shadow below the card, in a few widening steps of the shadow colour.
        for (int step = 3; step >= 1; --step) {
            QColor layer = values.shadow;
            layer.setAlphaF(layer.alphaF() / 4);
            const qreal grow = m_shadowRadius * step / 6.0;
            painter.fillPath(continuousRoundedRect(card.translated(0, m_shadowOffset / 2).adjusted(-grow / 3, 0,
                                 grow / 3, grow / 3), m_radius + grow / 3), layer);
        }
    }
    QPen pen(m_stroke ? m_stroke() : QColor(Qt::transparent), m_strokeWidth);
    const QPainterPath shape = continuousRoundedRect(card, m_radius);
    painter.fillPath(shape, values.*m_fill);
    if (pen.color().alpha() > 0) {
        painter.setPen(pen);
        painter.drawPath(shape);
    }
}

ChipLabel::ChipLabel(const QString& content, std::function<QColor()> fill, std::function<QColor()> foreground,
    QWidget* parent, const QFont* font)
    : QWidget(parent)
    , m_text(content)
    , m_fill(std::move(fill))
    , m_foreground(std::move(foreground))
    , m_font(font ? *font : VenkalTypography::font(VenkalTextStyle::caption))
{
    setAccessibleName(content);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return QSize(qCeil(metrics.horizontalAdvance(m_text) + 20), qCeil(metrics.height() + 12));
}

void ChipLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    painter.fillPath(continuousRoundedRect(capsule, capsule.height() / 2), fillColour());
    painter.setFont(m_font);
    painter.setPen(textColour());
    painted_text::draw(painter, capsule.adjusted(10, 0, -10, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace venkal::dictionary_view

#include "dictionary_view_parts.moc"

#include "moc_dictionary_view_parts.cpp"
