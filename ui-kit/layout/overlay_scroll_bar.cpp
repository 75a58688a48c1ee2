#include "ui-kit/layout/overlay_scroll_bar.h"


#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

namespace venkal::OverlayScrollBar {

namespace {

constexpr int overlayThumbInset = 2;
constexpr int overlayThumbMinimumLength = 24;
constexpr const char* overlayThumbProperty = "venkalOverlayThumb";

class OverlayScrollBarStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            return thickness;
        case PM_ScrollBarSliderMin:
            return overlayThumbMinimumLength;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
    {
        // A click beside the thumb pages, as the arrows and the trough did.
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition || hint == SH_ScrollBar_MiddleClickAbsolutePosition)
            return false;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
        const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const bool vertical = bar->orientation == Qt::Vertical;
        const QRect groove = bar->rect;
        const int length = vertical ? groove.height() : groove.width();
        const int range = bar->maximum - bar->minimum;
        int thumbLength = length;
        if (range > 0) {
            const qint64 page = std::max(1, bar->pageStep);
            thumbLength = int(qint64(length) * page / (range + page));
        }
        thumbLength = std::clamp(thumbLength, std::min(length, overlayThumbMinimumLength), length);
        const int travel = length - thumbLength;
        const int offset = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, travel, bar->upsideDown);
        const auto along = [&](int start, int size) {
            return vertical ? QRect(groove.left(), groove.top() + start, groove.width(), size)
                            : QRect(groove.left() + start, groove.top(), size, groove.height());
        };
        switch (sub) {
        case SC_ScrollBarGroove:
            return groove;
        case SC_ScrollBarSlider:
            return along(offset, thumbLength);
        case SC_ScrollBarSubPage:
            return along(0, offset);
        case SC_ScrollBarAddPage:
            return along(offset + thumbLength, length - offset - thumbLength);
        default:
            // No arrows and no first/last buttons.
            return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar || !widget)
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (bar->maximum <= bar->minimum)
            return;
        QColor thumb = widget->property(overlayThumbProperty).value<QColor>();
        const bool active = bar->state & (State_MouseOver | State_Sunken);
        if (active)
            thumb.setAlphaF(std::min(1.0f, thumb.alphaF() * 1.6f));
        const QRectF rect = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget))
                                .adjusted(overlayThumbInset, overlayThumbInset, -overlayThumbInset, -overlayThumbInset);
        const qreal radius = std::min(rect.width(), rect.height()) / 2.0;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(thumb);
        painter->drawRoundedRect(rect, radius, radius);
        painter->restore();
    }
};

}  // namespace

void apply(QScrollBar& bar, const QColor& thumb)
{
    bar.setProperty(overlayThumbProperty, thumb);
    if (!bar.style() || !dynamic_cast<OverlayScrollBarStyle*>(bar.style())) {
        auto* style = new OverlayScrollBarStyle;
        style->setParent(&bar);
        bar.setStyle(style);
    }
    bar.setAttribute(Qt::WA_OpaquePaintEvent, false);
    bar.setAutoFillBackground(false);
    bar.setAttribute(Qt::WA_Hover);
    bar.update();
}

}  // namespace venkal::OverlayScrollBar
