#include "app/shell/menu_bar_icon_model.h"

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
    return localizedPair(QStringLiteral("Venkal recording"), QStringLiteral("Venkal 正在录音"), interfaceLanguage,
                         catalog);
}

}  // namespace venkal
