#include "app/design/controls/surfaces/venkal_surface_fills_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"

#include <QPainter>

namespace venkal {

namespace {

void paintLayers(QWidget* widget, const std::vector<QColor>& layers) {
    QPainter painter(widget);
    for (const QColor& layer : layers) {
        painter.fillRect(widget->rect(), layer);
    }
}

}  // namespace

VenkalBackgroundFillWidget::VenkalBackgroundFillWidget(VenkalBackgroundStyle style, QWidget* parent)
    : QWidget(parent), m_style(std::move(style)) {
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void VenkalBackgroundFillWidget::setStyle(VenkalBackgroundStyle style) {
    m_style = std::move(style);
    update();
}

void VenkalBackgroundFillWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (const auto* colour = std::get_if<QColor>(&m_style)) {
        painter.fillRect(rect(), *colour);
        return;
    }
    QLinearGradient gradient = std::get<QLinearGradient>(m_style);
    // The style's points are unit points of the frame, whatever mode it was built in.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    painter.fillRect(rect(), gradient);
}

VenkalHudSurfaceFillWidget::VenkalHudSurfaceFillWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void VenkalHudSurfaceFillWidget::paintEvent(QPaintEvent*) {
    paintLayers(this, VenkalControlLook::hudSurfaceLayers());
}

VenkalModalBackdropWidget::VenkalModalBackdropWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void VenkalModalBackdropWidget::paintEvent(QPaintEvent*) {
    paintLayers(this, VenkalControlLook::modalBackdropLayers());
}

}  // namespace venkal

#include "moc_venkal_surface_fills_widget.cpp"
