#include "platform/fake/recording_url_opener.h"
#include "platform/linux/desktop_url_opener.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(UrlOpener, SystemOpenerCanBeReplacedForTests)
{
    const auto desktop = UrlOpener::system();
    EXPECT_NE(dynamic_cast<DesktopUrlOpener*>(desktop.get()), nullptr);

    auto recorder = std::make_shared<RecordingUrlOpener>();
    UrlOpener::setSystemForTesting(recorder);
    EXPECT_TRUE(UrlOpener::system()->open(QUrl(QStringLiteral("https://example.com/a"))));
    recorder->setResult(false);
    EXPECT_FALSE(UrlOpener::system()->open(QUrl(QStringLiteral("mailto:someone@example.com"))));
    EXPECT_EQ(recorder->openedUrls(),
        (QList<QUrl> {
            QUrl(QStringLiteral("https://example.com/a")), QUrl(QStringLiteral("mailto:someone@example.com")) }));

    UrlOpener::setSystemForTesting(nullptr);
    EXPECT_NE(dynamic_cast<DesktopUrlOpener*>(UrlOpener::system().get()), nullptr);
}

TEST(UrlOpener, DesktopOpenerRefusesWhatIsNotAUrl)
{
    DesktopUrlOpener opener;
    EXPECT_FALSE(opener.open(QUrl()));
    EXPECT_FALSE(opener.open(QUrl(QStringLiteral("relative/path"))));
}

} // namespace
} // namespace venkal
