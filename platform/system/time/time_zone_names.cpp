#include "platform/system/time/time_zone_names.h"

#include <QRegularExpression>
#include <QString>

namespace venkal {

std::optional<QTimeZone> timeZoneNamed(const QString& name)
{
    // Every part of a database name begins with a letter and holds letters, digits, '_', '-' and
    // '+' (Etc/GMT+5, America/Port-au-Prince); the longest is far below 64 characters.
    static const QRegularExpression databaseName(QStringLiteral("^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z][A-Za-z0-9_+-]*)*$"));
    static const QRegularExpression offsetName(QStringLiteral("^UTC[+-]"));
    if (name.size() > 64 || !databaseName.match(name).hasMatch() || offsetName.match(name).hasMatch())
        return std::nullopt;
    const QTimeZone zone(name.toUtf8());
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

} // namespace venkal
