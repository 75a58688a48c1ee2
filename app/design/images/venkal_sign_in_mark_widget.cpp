#include "app/design/images/venkal_sign_in_mark_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"

#include <QPainter>

#include <cmath>

namespace venkal {

VenkalSignInMarkWidget::VenkalSignInMarkWidget(VenkalSignInMark mark, qreal size, QWidget* parent)
    : QWidget(parent), m_mark(mark), m_size(std::isfinite(size) && size > 0 ? size : 0.0)
{
    setObjectName(mark == VenkalSignInMark::google ? QStringLiteral("sign-in-mark-google")
                                                   : QStringLiteral("sign-in-mark-apple"));
    const int edge = static_cast<int>(std::ceil(m_size));
    setFixedSize(edge, edge);
    refresh();
    VenkalControlLook::onAppearanceChange(this, [this] { refresh(); });
}

void VenkalSignInMarkWidget::refresh()
{
    m_hasPicture = m_size > 0 && !VenkalSignInMarks::image(m_mark).isNull();
    if (!m_hasPicture)
        hide();
    else if (isHidden() && parentWidget())
        show();
    update();
}

QSize VenkalSignInMarkWidget::sizeHint() const
{
    return m_hasPicture ? size() : QSize(0, 0);
}

void VenkalSignInMarkWidget::paintEvent(QPaintEvent*)
{
    // Read on every draw: the mark follows the palette and the files on disk.
    const QImage picture = VenkalSignInMarks::image(m_mark);
    if (picture.isNull() || m_size <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    QRectF target(QPointF(), QSizeF(picture.size()).scaled(square.size(), Qt::KeepAspectRatio));
    target.moveCenter(square.center());
    painter.drawImage(target, picture);
}

}  // namespace venkal

#include "moc_venkal_sign_in_mark_widget.cpp"
