#include "account/backend/exchange/backend_value_readers.h"

#include "account/backend/exchange/backend_request_address.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

namespace venkal {

std::optional<QUuid> firebaseUUID(const QString& remoteID)
{
    const QString trimmed = remoteID.trimmed();
    static const QRegularExpression standard(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (standard.match(trimmed).hasMatch())
        return QUuid::fromString(trimmed);
    static const QRegularExpression bare(QStringLiteral("^[0-9a-f]{32}$"));
    const QString lower = trimmed.toLower();
    if (!bare.match(lower).hasMatch())
        return std::nullopt;
    const QString hyphenated = lower.left(8) + u'-' + lower.mid(8, 4) + u'-' + lower.mid(12, 4) + u'-'
        + lower.mid(16, 4) + u'-' + lower.mid(20);
    return QUuid::fromString(hyphenated);
}

std::optional<QDateTime> firebaseDate(const std::optional<QString>& text, RFC3339Fractions fractions)
{
    const auto trimmed = firebaseTrimmedNonEmpty(text);
    if (!trimmed)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?(Z|[+-]\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(*trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QString fraction = match.captured(7);
    if (!fraction.isEmpty() && fractions == RFC3339Fractions::refused)
        return std::nullopt;
    const int milliseconds = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(8);
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone.startsWith(u'-') ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds)).toUTC();
}

QString firebaseMIMEType(const QUrl& fileUrl)
{
    const QString extension = QFileInfo(fileUrl.path()).suffix().toLower();
    if (extension == QLatin1String("wav"))
        return QStringLiteral("audio/wav");
    if (extension == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    if (extension == QLatin1String("m4a") || extension == QLatin1String("mp4"))
        return QStringLiteral("audio/mp4");
    if (extension == QLatin1String("aac"))
        return QStringLiteral("audio/aac");
    if (extension == QLatin1String("aiff") || extension == QLatin1String("aif"))
        return QStringLiteral("audio/aiff");
    if (extension == QLatin1String("caf"))
        return QStringLiteral("audio/x-caf");
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (extension == QLatin1String("txt") || extension == QLatin1String("text"))
        return QStringLiteral("text/plain");
    if (extension == QLatin1String("md") || extension == QLatin1String("markdown"))
        return QStringLiteral("text/markdown");
    return QStringLiteral("application/octet-stream");
}

} // namespace venkal
