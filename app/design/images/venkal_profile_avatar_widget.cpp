#include "app/design/images/venkal_profile_avatar_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/images/venkal_profile_avatar_asset.h"
#include "ui-kit/text/painted_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace venkal {
namespace {

// Full greyscale, alpha kept.
QImage greyscaleAvatar(const QImage& picture)
{
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int level = qGray(line[x]);
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    return grey;
}

}  // namespace

VenkalProfileAvatarWidget::VenkalProfileAvatarWidget(const VenkalProfileAvatarModel& model, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-avatar"));
    setModel(model);
}

void VenkalProfileAvatarWidget::setModel(const VenkalProfileAvatarModel& model)
{
    m_model = model;
    const int edge = static_cast<int>(std::ceil(std::isfinite(model.size) && model.size > 0 ? model.size : 0.0));
    setFixedSize(edge, edge);
    m_pictureMade = false;
    m_greyPicture = QImage();
    update();
}

bool VenkalProfileAvatarWidget::showsPicture() const
{
    return !picture().isNull();
}

const QImage& VenkalProfileAvatarWidget::picture() const
{
    // Made again on a screen of another scale.
    if (m_pictureMade && (m_greyPicture.isNull() || qFuzzyCompare(m_pictureRatio, devicePixelRatioF())))
        return m_greyPicture;
    m_pictureMade = true;
    // At the widget's own size in device pixels: a larger picture would be scaled down at
    // every paint (and its greyscale made pixel by pixel).
    m_pictureRatio = devicePixelRatioF();
    const int edge = qMax(1, qCeil(width() * m_pictureRatio));
    const QImage picture = VenkalProfileAvatarAsset::image(m_model.pictureName(), edge);
    m_greyPicture = picture.isNull() ? QImage() : greyscaleAvatar(picture);
    m_greyPicture.setDevicePixelRatio(m_pictureRatio);
    return m_greyPicture;
}

QSize VenkalProfileAvatarWidget::sizeHint() const
{
    return size();
}

void VenkalProfileAvatarWidget::paintEvent(QPaintEvent*)
{
    const qreal side = m_model.size;
    if (!std::isfinite(side) || side <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, side, side);
    QPainterPath circle;
    circle.addEllipse(square);
    painter.setClipPath(circle);

    painter.fillPath(circle, VenkalProfileAvatarModel::discFill());
    // The border lies inside the disc's edge.
    const qreal half = VenkalProfileAvatarModel::discBorderWidth / 2.0;
    painter.setPen(QPen(VenkalProfileAvatarModel::discBorder(), VenkalProfileAvatarModel::discBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(square.adjusted(half, half, -half, -half));

    if (const QImage& grey = picture(); !grey.isNull()) {
        QSizeF fitted = grey.deviceIndependentSize().scaled(square.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(square.center());
        painter.drawImage(target, grey);
        return;
    }
    painter.setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, m_model.initialPixelSize()));
    painter.setPen(VenkalProfileAvatarModel::initialColour());
    painted_text::draw(painter, square, Qt::AlignCenter, m_model.initial());
}

}  // namespace venkal

#include "moc_venkal_profile_avatar_widget.cpp"
