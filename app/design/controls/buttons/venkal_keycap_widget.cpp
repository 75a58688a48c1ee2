#include "app/design/controls/buttons/venkal_keycap_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/tracked_text.h"

#include <QPainter>

#include <cmath>

namespace venkal {

VenkalKeycapWidget::VenkalKeycapWidget(const VenkalKeycapModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setFixedSize(static_cast<int>(std::ceil(model.width)), static_cast<int>(std::ceil(model.height)));
}

void VenkalKeycapWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF frame(0, 0, m_model.width, m_model.height);
    paintRoundedSurface(painter, frame, VenkalKeycapModel::cornerRadius, VenkalControlLook::keycapFill(), QColor());
    TrackedTextStyle style;
    style.font = VenkalControlLook::filterControlFont();
    style.maxLines = 1;
    style.alignment = Qt::AlignCenter;
    TrackedTextLayout(m_model.glyph, style).draw(painter, frame, VenkalControlLook::keycapLabel());
}

}  // namespace venkal

#include "moc_venkal_keycap_widget.cpp"
