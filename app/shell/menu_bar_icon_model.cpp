#include "app/shell/menu_bar_icon_model.h"

#include "app/localization/venkal_copy.h"

#include <QRectF>

namespace venkal {

QStringList MenuBarIconModel::brandImageNames()
{
    return {QStringLiteral("VenkalMenuBarIcon"), QStringLiteral("VenkalMenuBarIconDark")};
}

QRectF MenuBarIconModel::recordingDotRect() const
{
    const QPointF origin(kMarkSize - kDotDiameter + kDotOffset.x(), kMarkSize - kDotDiameter + kDotOffset.y());
    return QRectF(origin, QSizeF(kDotDiameter, kDotDiameter));
}

QString MenuBarIconModel::accessibilityLabel(const LocalizedTextLookup& catalog) const
{
    if (!isRecording)
        return QStringLiteral("Venkal");
    return VenkalCopy(interfaceLanguage, catalog)
        .text(QStringLiteral("Venkal 正在录音"), QStringLiteral("Venkal recording"));
}

}  // namespace venkal
