#include "app/errors/formatted_app_error_log_entry.h"

#include <QStringList>
#include <QTimeZone>

namespace venkal {

QString errorLogTimestampText(const QDateTime& instant)
{
    return instant.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString formattedAppErrorLogEntry(const AppErrorLogEntry& entry)
{
    QStringList lines {
        QStringLiteral("time: ") + errorLogTimestampText(entry.recordedAt),
        QStringLiteral("title: ") + entry.title,
        QStringLiteral("detail: ") + entry.detail,
        QStringLiteral("area: ") + entry.area,
    };
    if (entry.errorType)
        lines.append(QStringLiteral("error_type: ") + *entry.errorType);
    if (entry.nsDomain)
        lines.append(QStringLiteral("ns_domain: ") + *entry.nsDomain);
    if (entry.nsCode)
        lines.append(QStringLiteral("ns_code: ") + QString::number(*entry.nsCode));
    // The status follows the error code, not the field order: copied texts keep this shape.
    if (entry.httpStatus)
        lines.append(QStringLiteral("http_status: ") + QString::number(*entry.httpStatus));
    if (entry.serverDetail && !entry.serverDetail->isEmpty())
        lines.append(QStringLiteral("server_detail:\n") + *entry.serverDetail);
    if (!entry.context.isEmpty()) {
        lines.append(QStringLiteral("context:"));
        // QMap iterates in ascending key order.
        for (auto it = entry.context.cbegin(); it != entry.context.cend(); ++it)
            lines.append(it.key() + QStringLiteral(": ") + it.value());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace venkal
