#include "app/design/controls/buttons/venkal_check_box_widget.h"

#include "app/design/controls/buttons/venkal_button_model.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_symbol_catalog.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/painted_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace venkal {

VenkalCheckBox::VenkalCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    KeyboardFocus::enable(*this, focusPolicy());
    VenkalControlLook::onAppearanceChange(this, [this] { update(); });
}

VenkalCheckBox::VenkalCheckBox(const QString& text, QWidget* parent)
    : VenkalCheckBox(parent)
{
    setText(text);
}

QSize VenkalCheckBox::sizeHint() const
{
    if (text().isEmpty())
        return QSize(boxSide + 4, boxSide + 4);
    const QFontMetricsF metrics(font());
    return QSize(boxSide + 8 + int(std::ceil(metrics.horizontalAdvance(text()))) + 2, std::max(boxSide + 4, int(std::ceil(metrics.height()))));
}

void VenkalCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.setOpacity(VenkalButtonStyleModel::opacity(isEnabled(), isDown()));
    const QRectF box(2, (height() - boxSide) / 2.0, boxSide, boxSide);
    const bool checked = checkState() != Qt::Unchecked;
    if (checked) {
        const QColor fill = VenkalControlLook::accentFill();
        paintRoundedSurface(painter, box, 4, fill, QColor());
        const bool partial = checkState() == Qt::PartiallyChecked;
        const VenkalControlLook::Symbol mark = VenkalControlLook::symbol(partial ? "minus"_symbol : "checkmark"_symbol, 11);
        if (!mark.font.family().isEmpty())
            drawSymbolGlyph(painter, box, mark.font, mark.codepoint, VenkalControlLook::accentWords());
    } else {
        paintRoundedSurface(painter, box, 4, VenkalControlLook::inputSurface(), VenkalControlLook::inputOutline(), 1.5);
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painted_text::draw(painter, QRectF(box.right() + 8, 0, width() - box.right() - 8, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    painter.restore();
    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(painter, continuousRoundedRect(box.adjusted(-1, -1, 1, 1), 5), VenkalControlLook::focusRing());
}

} // namespace venkal

#include "moc_venkal_check_box_widget.cpp"
