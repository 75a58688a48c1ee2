#include "account/backend/text/server_display_text.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(ServerDisplayText, ControlCharactersGoLineBreaksBecomeSpaces)
{
    EXPECT_EQ(ServerDisplayText::sanitized(QStringLiteral("a\r\nb\tc\u0000d\u001b[2Je\u0085f\u007f"), 100),
        QStringLiteral("a  b cd[2Jef"));
    EXPECT_EQ(ServerDisplayText::sanitized(QStringLiteral("日本語 ✓"), 100), QStringLiteral("日本語 ✓"));
}

TEST(ServerDisplayText, CapNeverSplitsASurrogatePair)
{
    const QString emoji = QStringLiteral("ab\U0001F600cd");
    EXPECT_EQ(ServerDisplayText::sanitized(emoji, 3), QStringLiteral("ab…"));
    EXPECT_EQ(ServerDisplayText::sanitized(emoji, 4), QStringLiteral("ab\U0001F600…"));
    EXPECT_EQ(ServerDisplayText::sanitized(emoji, 6), emoji);
}

TEST(ServerDisplayText, RedactedUrlHidesCredentials)
{
    const QUrl url(QStringLiteral("https://user:p%40ss@api.test/fn?version=1&api_key=K&id_token=T&x=a%20b#frag"));
    const QString shown = ServerDisplayText::redactedUrl(url);
    EXPECT_EQ(shown, QStringLiteral("https://api.test/fn?version=1&api_key=REDACTED&id_token=REDACTED&x=a%20b"));
    EXPECT_FALSE(shown.contains(QStringLiteral("p%40ss")));
}

} // namespace
} // namespace venkal
