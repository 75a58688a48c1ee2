#include "account/backend/exchange/backend_retry_after.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace venkal {
namespace {

constexpr qint64 kLongestWaitSeconds = 24 * 3600;

std::optional<QDateTime> httpDate(const QByteArray& value)
{
    // The preferred form (RFC 9110) and the two obsolete ones a server may still send. The
    // two-digit year of the RFC 850 form is read in the last century first, where its weekday
    // would not match: that form is read without its weekday.
    static const char* const formats[] = { "ddd, dd MMM yyyy HH:mm:ss 'GMT'", "dd-MMM-yy HH:mm:ss 'GMT'",
        "ddd MMM d HH:mm:ss yyyy" };
    const QString whole = QString::fromLatin1(value).simplified();
    for (const char* format : formats) {
        const qsizetype comma = whole.indexOf(QLatin1String(", "));
        const QString text = QLatin1String(format).startsWith(QLatin1String("dd-")) && comma >= 0 ? whole.mid(comma + 2) : whole;
        QDateTime date = QLocale::c().toDateTime(text, QLatin1String(format));
        if (date.isValid()) {
            date.setTimeZone(QTimeZone::utc());
            if (date.date().year() < 1970)
                date = date.addYears(100);
            return date;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> backendRetryAfterSeconds(const QList<QPair<QByteArray, QByteArray>>& headers, const QDateTime& now)
{
    for (const auto& [name, raw] : headers) {
        if (name.compare("Retry-After", Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray value = raw.trimmed();
        if (!value.isEmpty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // Six digits already pass a day; more would only overflow.
            return value.size() > 6 ? kLongestWaitSeconds : std::min(value.toLongLong(), kLongestWaitSeconds);
        }
        if (const std::optional<QDateTime> date = httpDate(value))
            return std::clamp(now.secsTo(*date), qint64(0), kLongestWaitSeconds);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace venkal
