#include "app/design/controls/buttons/venkal_button_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/surfaces/venkal_hover_tint.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/tracked_text.h"

#include <QColor>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

const char* const kChromeProperty = "venkalButtonChrome";

QRectF chromeRect(const QWidget* button, const VenkalButtonStyleModel& style) {
    // The chrome is one control height tall, centred in whatever the layout gave.
    const qreal h = style.metrics().controlHeight;
    const QRectF r(button->rect());
    return QRectF(r.left(), r.top() + (r.height() - h) / 2.0, r.width(), h);
}

}  // namespace

VenkalButtonChrome::VenkalButtonChrome(QAbstractButton* button, const VenkalButtonStyleModel& style)
    : QObject(button), m_button(button), m_style(style) {
    button->setAttribute(Qt::WA_Hover, true);
    // Keeps the button's own focus policy; the ring and Return follow the keyboard.
    KeyboardFocus::enable(*button, button->focusPolicy());
    button->installEventFilter(this);
    button->setProperty(kChromeProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    rebuild();
    // The colours are the appearance's at the time they were worked out: a button on a window
    // left open across a change kept its old label colour on the new fill.
    VenkalControlLook::onAppearanceChange(this, [this] { rebuild(); });
}

VenkalButtonChrome* VenkalButtonChrome::apply(QAbstractButton* button, const VenkalButtonStyleModel& style) {
    if (VenkalButtonChrome* existing = of(button)) {
        existing->setStyle(style);
        return existing;
    }
    return new VenkalButtonChrome(button, style);
}

VenkalButtonChrome* VenkalButtonChrome::of(const QAbstractButton* button) {
    return qobject_cast<VenkalButtonChrome*>(button->property(kChromeProperty).value<QObject*>());
}

void VenkalButtonChrome::setStyle(const VenkalButtonStyleModel& style) {
    m_style = style;
    rebuild();
}

void VenkalButtonChrome::rebuild() {
    m_colours = m_style.colours(VenkalControlLook::buttonColours());
    m_button->setMinimumHeight(static_cast<int>(m_style.metrics().controlHeight));
    if (!qobject_cast<VenkalButtonWidget*>(m_button)) {
        // A foreign button measures its label in its own style's font; ours is larger, so
        // the chrome sets the width the label needs (or the style's fixed width).
        TrackedTextStyle label;
        label.font = VenkalControlLook::figtree(VenkalControlLook::Weight::regular, m_style.metrics().labelPixelSize);
        const qreal width = m_style.frameWidth(TrackedTextLayout(m_button->text(), label).idealSize().width());
        m_button->setMinimumWidth(static_cast<int>(std::ceil(width)));
        if (m_style.width) {
            m_button->setMaximumWidth(static_cast<int>(std::ceil(width)));
        }
    }
    m_button->update();
}

bool VenkalButtonChrome::showsHoverTint() const {
    return m_hover.showsHoverTint(m_button->isEnabled(), m_button->isDown());
}

qreal VenkalButtonChrome::opacity() const {
    return VenkalButtonStyleModel::opacity(m_button->isEnabled(), m_button->isDown());
}

bool VenkalButtonChrome::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_button) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        m_hover.pointerEntered(m_button->isEnabled());
        m_button->update();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_hover.pointerLeft(m_button->isEnabled());
        m_button->update();
        break;
    case QEvent::EnabledChange:
        m_hover.enabledChanged(m_button->isEnabled());
        m_button->update();
        break;
    case QEvent::Paint:
        // A generic button: draw its text as the label. Our own button paints itself.
        if (!qobject_cast<VenkalButtonWidget*>(m_button)) {
            QPainter painter(m_button);
            paint(painter, [this](QPainter& p, const QRectF& r, const QColor& c) { paintPlainLabel(p, r, c); });
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void VenkalButtonChrome::paint(QPainter& painter,
                               const std::function<void(QPainter&, const QRectF&, const QColor&)>& label) const {
    const QRectF rect = chromeRect(m_button, m_style);
    const qreal radius = VenkalButtonStyleModel::cornerRadius;
    painter.save();
    painter.setOpacity(opacity());
    paintRoundedSurface(painter, rect, radius, m_colours.fill, QColor());
    if (showsHoverTint())
        paintHoverTint(painter, rect, radius);
    paintRoundedSurface(painter, rect, radius, QColor(), VenkalControlLook::outline(),
                        VenkalButtonStyleModel::outlineWidth);
    const qreal padding = m_style.horizontalPadding();
    label(painter, rect.adjusted(padding, 0, -padding, 0), m_colours.label);
    painter.restore();
    if (KeyboardFocus::showsRing(*m_button)) {
        KeyboardFocus::paintRing(painter, continuousRoundedRect(rect, radius), ringColour());
    }
}

QColor VenkalButtonChrome::ringColour() const {
    // The ring lies along the inside of the button's edge: the fill on one side, the window on
    // the other, and a focus indicator needs 3:1 against both. The filled kind is filled with
    // the brand colour's own near-black (near-white when dark), which the brand ring vanished
    // into; its label colour is the window's own, so that ring vanished into the window and only
    // a faint line showed where it met the fill. An opaque fill takes the shade between its
    // fill and its label that stands out most from both sides.
    const QColor brand = VenkalControlLook::focusRing();
    const QColor& fill = m_colours.fill;
    if (fill.alphaF() < 0.5) {
        return brand;
    }
    const QColor window = VenkalControlLook::content();
    const auto worst = [&](const QColor& ring) { return std::min(colour_contrast::ratio(ring, fill), colour_contrast::ratio(ring, window)); };
    if (worst(brand) >= 3.0) {
        return brand;
    }
    const QColor& label = m_colours.label;
    QColor best = label;
    constexpr int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        const QColor shade = QColor::fromRgbF(fill.redF() + (label.redF() - fill.redF()) * t,
                                              fill.greenF() + (label.greenF() - fill.greenF()) * t,
                                              fill.blueF() + (label.blueF() - fill.blueF()) * t);
        if (worst(shade) > worst(best)) {
            best = shade;
        }
    }
    return best;
}

void VenkalButtonChrome::paintPlainLabel(QPainter& painter, const QRectF& rect, const QColor& colour) const {
    TrackedTextStyle style;
    style.font = VenkalControlLook::figtree(VenkalControlLook::Weight::regular, m_style.metrics().labelPixelSize);
    style.maxLines = 1;
    style.alignment = Qt::AlignCenter;
    TrackedTextLayout(m_button->text(), style).draw(painter, rect, colour);
}

VenkalButtonWidget::VenkalButtonWidget(const VenkalButtonModel& model, QWidget* parent)
    : QAbstractButton(parent), m_model(model), m_chrome(VenkalButtonChrome::apply(this, model.style())) {
    setText(model.title);
    setEnabled(model.isEnabled);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Read through the kit: a checkable button (a segment of a choice) toggles by its click.
    AccessibleRole::set(*this, QAccessible::Button);
    if (model.width) {
        setFixedWidth(static_cast<int>(std::ceil(*model.width)));
    }
}

void VenkalButtonWidget::setTitle(const QString& title) {
    m_model.title = title;
    setText(title);
    updateGeometry();
    update();
}

qreal VenkalButtonWidget::titleWidth() const {
    TrackedTextStyle style;
    style.font = VenkalControlLook::figtree(VenkalControlLook::Weight::regular, m_model.style().metrics().labelPixelSize);
    return TrackedTextLayout(m_model.title, style).idealSize().width();
}

qreal VenkalButtonWidget::symbolWidth() const {
    if (m_model.systemImage.isEmpty()) {
        return 0.0;
    }
    const auto symbol = VenkalControlLook::symbol(m_model.systemImage, m_model.style().metrics().symbolPixelSize);
    return symbol.codepoint ? symbolGlyphInk(symbol.font, symbol.codepoint).width() : 0.0;
}

QSize VenkalButtonWidget::sizeHint() const {
    const VenkalButtonStyleModel style = m_model.style();
    const qreal w = style.frameWidth(m_model.labelWidth(symbolWidth(), titleWidth()));
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(style.metrics().controlHeight));
}

QSize VenkalButtonWidget::minimumSizeHint() const {
    return sizeHint();
}

bool VenkalButtonWidget::hitButton(const QPoint& pos) const {
    return continuousRoundedRect(chromeRect(this, m_chrome->style()), VenkalButtonStyleModel::cornerRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void VenkalButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_chrome->paint(painter, [this](QPainter& p, const QRectF& rect, const QColor& colour) {
        const VenkalButtonMetrics metrics = m_model.style().metrics();
        const qreal symbolW = symbolWidth();
        const qreal titleW = titleWidth();
        const qreal rowWidth = m_model.labelWidth(symbolW, titleW);
        qreal x = rect.left() + (rect.width() - rowWidth) / 2.0;
        if (symbolW > 0) {
            const auto symbol = VenkalControlLook::symbol(m_model.systemImage, metrics.symbolPixelSize);
            drawSymbolGlyph(p, QRectF(x, rect.top(), symbolW, rect.height()), symbol.font, symbol.codepoint, colour);
            x += symbolW + metrics.symbolSpacing;
        }
        TrackedTextStyle style;
        style.font = VenkalControlLook::figtree(VenkalControlLook::Weight::regular, metrics.labelPixelSize);
        style.maxLines = 1;
        style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        // The title keeps its ideal width: it is never truncated, the button grows instead
        // (or, with a fixed width, the title overflows the padding rather than eliding).
        TrackedTextLayout(m_model.title, style).draw(p, QRectF(x, rect.top(), std::ceil(titleW) + 1, rect.height()), colour);
    });
}

}  // namespace venkal

#include "moc_venkal_button_widget.cpp"
