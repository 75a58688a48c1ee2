#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"

#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/text/painted_text.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace venkal {

VoiceWorkflowAppIconView::VoiceWorkflowAppIconView(VoiceWorkflowAppIconViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&m_model, &VoiceWorkflowAppIconViewModel::changed, this, qOverload<>(&QWidget::update));
}

void VoiceWorkflowAppIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The largest square of the frame, centred.
    const qreal edge = std::min(width(), height());
    const QRectF square((width() - edge) / 2, (height() - edge) / 2, edge, edge);
    const qreal radius = std::clamp(m_model.cornerRadius(), 0.0, edge / 2);
    QPainterPath shape;
    shape.addRoundedRect(square, radius, radius);

    if (const std::optional<QImage>& icon = m_model.icon(); icon && !icon->isNull()) {
        painter.save();
        painter.setClipPath(shape);
        const QSizeF filled = QSizeF(icon->size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(square.center().x() - filled.width() / 2, square.center().y() - filled.height() / 2,
            filled.width(), filled.height());
        painter.drawImage(target, *icon);
        painter.restore();
    } else {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        // Opaque as the glass shows it: the see-through grey took the colour of whatever lay
        // under the badge, and its letter fell under the floor on a lighter card (4.48:1).
        painter.fillPath(shape, colour_contrast::composedOver(palette.neutralStrongFill, TarvoPalette::shared().hudSurfaceShown(Qt::transparent)));
        painter.setFont(VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(QFont::Black),
            std::max<qreal>(1, m_model.fallbackFontSize())));
        painter.setPen(palette.textPrimary);
        painted_text::draw(painter, square, Qt::AlignCenter | Qt::TextSingleLine, m_model.placeholderLetter());
    }

    QColor outline(Qt::white);
    outline.setAlphaF(0.10);
    painter.setPen(QPen(outline, 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace venkal

#include "moc_voice_workflow_app_icon_view.cpp"
