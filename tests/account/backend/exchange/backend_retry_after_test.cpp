#include "account/backend/exchange/backend_retry_after.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

TEST(BackendRetryAfter, TheWaitIsReadAsSecondsOrAsADateFromNow)
{
    const QDateTime now(QDate(2026, 12, 31), QTime(18, 0, 0), QTimeZone::utc());
    struct Case {
        const char* name;
        Headers headers;
        std::optional<qint64> seconds;
    };
    const Case cases[] = {
        { "seconds", { { "Retry-After", "30" } }, 30 },
        { "any case of the name, blanks around", { { "content-type", "application/json" }, { "retry-after", " 120 " } }, 120 },
        { "no wait", { { "Retry-After", "0" } }, 0 },
        { "an HTTP date", { { "Retry-After", "Thu, 31 Dec 2026 18:01:30 GMT" } }, 90 },
        { "the obsolete date of RFC 850", { { "Retry-After", "Thursday, 31-Dec-26 18:00:45 GMT" } }, 45 },
        { "the obsolete date of asctime", { { "Retry-After", "Thu Dec 31 18:00:10 2026" } }, 10 },
        { "a date already past", { { "Retry-After", "Thu, 31 Dec 2026 17:00:00 GMT" } }, 0 },
        { "beyond a day", { { "Retry-After", "9999999999999999999999" } }, 24 * 3600 },
        { "a date beyond a day", { { "Retry-After", "Sat, 02 Jan 2027 18:00:00 GMT" } }, 24 * 3600 },
        { "negative", { { "Retry-After", "-5" } }, std::nullopt },
        { "a fraction", { { "Retry-After", "1.5" } }, std::nullopt },
        { "words", { { "Retry-After", "soon" } }, std::nullopt },
        { "empty", { { "Retry-After", "" } }, std::nullopt },
        { "no header", { { "Content-Type", "application/json" } }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backendRetryAfterSeconds(c.headers, now), c.seconds);
    }
}

} // namespace
} // namespace venkal
