#include "voice-command-panel/cards/voice_command_panel_buttons.h"

#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/surfaces/venkal_hover_tint.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/surfaces/symbol_glyph.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace venkal::voice_command_panel_controls {

namespace {

constexpr qreal kRadius = 6;
constexpr qreal kBevelPadding = 12;
constexpr qreal kChevronSide = 10;
constexpr qreal kChevronGap = 4;

// What every painted button shares: its opacity by state, the bevel or the pointer's tint, and
// the ring; `content` draws the words (and symbol) in the colour given, inside the padding.
template <typename Content>
void paintPanelButton(QAbstractButton& button, bool bevelled, bool hovered, Content&& content)
{
    QPainter painter(&button);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setOpacity(VenkalButtonStyleModel::opacity(button.isEnabled(), button.isDown()));
    if (bevelled)
        paintRoundedSurface(painter, frame, kRadius, VenkalControlLook::neutralFill(), VenkalControlLook::outline());
    if (hovered && button.isEnabled() && !button.isDown())
        paintHoverTint(painter, frame, kRadius);
    const qreal padding = bevelled ? kBevelPadding : 0;
    content(painter, QRectF(button.rect()).adjusted(padding, 0, -padding, 0), button.palette().color(QPalette::ButtonText));
    painter.restore();
    if (KeyboardFocus::showsRing(button))
        KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(button.rect()), kRadius), VenkalControlLook::focusRing());
}

void paintWords(QPainter& painter, const QRectF& room, const QFont& font, const QString& text, const QColor& colour, int alignment)
{
    painter.setFont(font);
    painter.setPen(colour);
    painted_text::draw(painter, room, alignment | Qt::AlignVCenter, text);
}

// A chevron for the tool button's arrow: the symbol font's, else nothing (the words still say it).
void paintChevron(QPainter& painter, const QRectF& frame, Qt::ArrowType arrow, const QColor& colour)
{
    const QString name = arrow == Qt::DownArrow ? "chevron.down"_symbol
        : arrow == Qt::UpArrow                  ? "chevron.up"_symbol
        : arrow == Qt::LeftArrow                ? "chevron.left"_symbol
                                                : "chevron.right"_symbol;
    const VenkalControlLook::Symbol symbol = VenkalControlLook::symbol(name, kChevronSide);
    if (!symbol.font.family().isEmpty())
        drawSymbolGlyph(painter, frame, symbol.font, symbol.codepoint, colour);
}

} // namespace

PanelPushButton::PanelPushButton(QWidget* parent)
    : QPushButton(parent)
{
    KeyboardFocus::enable(*this, focusPolicy());
}

PanelPushButton::PanelPushButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    KeyboardFocus::enable(*this, focusPolicy());
}

QSize PanelPushButton::sizeHint() const
{
    const QSize stock = QPushButton::sizeHint();
    if (!styleSheet().isEmpty())
        return stock;
    // Painted here inside the bevel's padding on each side: the style's hint leaves the words
    // less room than that, and a longer title ("Datum verwenden") was cut at both ends.
    const qreal padding = isFlat() ? 0 : kBevelPadding;
    const int words = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + 2 * padding)) + 2;
    return QSize(std::max(stock.width(), words), stock.height());
}

void PanelPushButton::paintEvent(QPaintEvent* event)
{
    if (!styleSheet().isEmpty()) {
        // The panel's own sheet draws it; without a bevel it shows no focus, so the ring does.
        QPushButton::paintEvent(event);
        if (isFlat() && KeyboardFocus::showsRing(*this)) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), kRadius), VenkalControlLook::focusRing());
        }
        return;
    }
    paintPanelButton(*this, !isFlat(), underMouse(), [this](QPainter& painter, const QRectF& room, const QColor& colour) {
        paintWords(painter, room, font(), text(), colour, Qt::AlignHCenter);
    });
}

PanelToolButton::PanelToolButton(QWidget* parent)
    : QToolButton(parent)
{
    KeyboardFocus::enable(*this, focusPolicy());
}

QSize PanelToolButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal width = std::ceil(metrics.horizontalAdvance(text()));
    if (arrowType() != Qt::NoArrow)
        width += kChevronSide + kChevronGap;
    if (!autoRaise())
        width += 2 * kBevelPadding;
    return QSize(int(width) + 4, std::max(24, int(std::ceil(metrics.height())) + 6));
}

void PanelToolButton::paintEvent(QPaintEvent*)
{
    paintPanelButton(*this, !autoRaise(), underMouse(), [this](QPainter& painter, const QRectF& room, const QColor& colour) {
        QRectF words = room;
        if (arrowType() != Qt::NoArrow) {
            paintChevron(painter, QRectF(room.left() + 2, room.top(), kChevronSide, room.height()), arrowType(), colour);
            words.setLeft(room.left() + 2 + kChevronSide + kChevronGap);
        }
        if (!text().isEmpty())
            paintWords(painter, words, font(), text(), colour, arrowType() != Qt::NoArrow ? Qt::AlignLeft : Qt::AlignHCenter);
    });
}

} // namespace venkal::voice_command_panel_controls

#include "moc_voice_command_panel_buttons.cpp"
