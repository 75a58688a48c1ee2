#include "app/updates/venkal_update_controller.h"

#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/url_opener.h"

#include "tests/support/services/loopback_http_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class OpenedUrls final : public UrlOpener {
public:
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Serves one fixed answer for the feed on 127.0.0.1.
struct FeedServer {
    FeedServer()
    {
        server.route("/feed.json", [this](const testing::LoopbackHttpRequest&) {
            ++requests;
            return testing::LoopbackHttpResponse::json(status, body);
        });
    }

    QUrl url() const { return server.url(QStringLiteral("/feed.json")); }
    void respond(int newStatus, const QByteArray& newBody)
    {
        status = newStatus;
        body = newBody;
    }

    testing::LoopbackHttpServer server;
    int status = 200;
    QByteArray body;
    int requests = 0;
};

struct UpdateControllerFixture : ::testing::Test {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<OpenedUrls> opener = std::make_shared<OpenedUrls>();
    FeedServer server;
    const QUrl downloadPage { QStringLiteral("https://downloads.example.org/linux") };

    std::unique_ptr<VenkalUpdateController> controller(QUrl feed, QString version = QStringLiteral("1.2.0"))
    {
        return std::make_unique<VenkalUpdateController>(
            defaults, opener, VenkalUpdateController::Configuration { feed, downloadPage, version });
    }

    // Waits for the one result of a check.
    static std::pair<VenkalUpdateCheckResult, bool> result(QSignalSpy& spy)
    {
        if (spy.isEmpty()) {
            EXPECT_TRUE(spy.wait(20'000));
        }
        if (spy.isEmpty())
            return {};
        const auto arguments = spy.takeFirst();
        return { arguments.at(0).value<VenkalUpdateCheckResult>(), arguments.at(1).toBool() };
    }
};

TEST_F(UpdateControllerFixture, ChecksReturnAtOnceAndReportNoFeedWhenNoneIsConfigured)
{
    auto updater = controller(QUrl());
    QSignalSpy spy(updater.get(), &VenkalUpdateController::checkFinished);
    updater->checkForUpdates();
    EXPECT_TRUE(updater->isChecking());
    EXPECT_TRUE(spy.isEmpty());
    const auto [found, interactive] = result(spy);
    EXPECT_EQ(found.outcome, VenkalUpdateCheckResult::Outcome::noFeedConfigured);
    EXPECT_TRUE(interactive);
    EXPECT_FALSE(updater->isChecking());
    EXPECT_TRUE(opener->opened.isEmpty());
}

TEST_F(UpdateControllerFixture, InteractiveCheckOpensTheFeedsHttpsPageForANewerVersion)
{
    server.respond(200, R"({"latest_version": "1.10.0", "download_page_url": "https://example.com/v1.10"})");
    auto updater = controller(server.url());
    QSignalSpy spy(updater.get(), &VenkalUpdateController::checkFinished);
    updater->checkForUpdates();
    const auto [found, interactive] = result(spy);
    EXPECT_EQ(found.outcome, VenkalUpdateCheckResult::Outcome::updateAvailable);
    EXPECT_EQ(found.latestVersion, QStringLiteral("1.10.0"));
    EXPECT_TRUE(interactive);
    EXPECT_EQ(opener->opened, QList { QUrl(QStringLiteral("https://example.com/v1.10")) });
    EXPECT_EQ(server.requests, 1);
}

TEST_F(UpdateControllerFixture, FeedPageThatIsNotHttpsGivesWayToTheDownloadPage)
{
    server.respond(200, R"({"latest_version": "2.0", "download_page_url": "file:///tmp/evil.desktop"})");
    auto updater = controller(server.url());
    QSignalSpy spy(updater.get(), &VenkalUpdateController::checkFinished);
    updater->checkForUpdates();
    EXPECT_EQ(result(spy).first.downloadPage, downloadPage);
    EXPECT_EQ(opener->opened, QList { downloadPage });
}

TEST_F(UpdateControllerFixture, BackgroundCheckOnlyReportsAnUpdate)
{
    server.respond(200, R"({"latest_version": "9.0.0"})");
    auto updater = controller(server.url());
    QSignalSpy spy(updater.get(), &VenkalUpdateController::checkFinished);
    updater->checkForUpdatesInBackground(false);
    const auto [found, interactive] = result(spy);
    EXPECT_EQ(found.outcome, VenkalUpdateCheckResult::Outcome::updateAvailable);
    EXPECT_FALSE(interactive);
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_EQ(updater->lastResult(), found);
}

TEST_F(UpdateControllerFixture, FeedAnswersThatAreNotANewerVersion)
{
    struct Case {
        int status;
        QByteArray body;
        VenkalUpdateCheckResult::Outcome expected;
    };
    using Outcome = VenkalUpdateCheckResult::Outcome;
    const Case cases[] = {
        { 200, R"({"latest_version": "1.2.0"})", Outcome::upToDate },
        { 200, R"({"latest_version": "1.1.9"})", Outcome::upToDate },
        { 200, R"({"latest_version": ""})", Outcome::invalidFeed },
        { 200, R"({"version": "3.0"})", Outcome::invalidFeed },
        { 200, "<rss></rss>", Outcome::invalidFeed },
        { 200, R"(["1.3.0"])", Outcome::invalidFeed },
        { 404, R"({"latest_version": "3.0"})", Outcome::feedUnavailable },
        { 500, "", Outcome::feedUnavailable },
        { 200, R"({"latest_version": "3.0", "pad": ")" + QByteArray(70 * 1024, 'x') + "\"}",
            Outcome::feedUnavailable },
    };
    for (const Case& c : cases) {
        server.respond(c.status, c.body);
        auto updater = controller(server.url());
        QSignalSpy spy(updater.get(), &VenkalUpdateController::checkFinished);
        updater->checkForUpdates();
        EXPECT_EQ(result(spy).first.outcome, c.expected) << c.status << " " << c.body.left(60).constData();
    }
    EXPECT_TRUE(opener->opened.isEmpty());
}

TEST_F(UpdateControllerFixture, RefusesAPlainHttpFeedOffThisMachine)
{
    auto updater = controller(QUrl(QStringLiteral("http://updates.example.com/feed.json")));
    QSignalSpy spy(updater.get(), &VenkalUpdateController::checkFinished);
    updater->checkForUpdates();
    EXPECT_EQ(result(spy).first.outcome, VenkalUpdateCheckResult::Outcome::insecureFeed);
}

TEST_F(UpdateControllerFixture, BackgroundCheckRespectingTheSwitchedOffPreferenceAsksNothing)
{
    server.respond(200, R"({"latest_version": "9.0.0"})");
    auto updater = controller(server.url());
    EXPECT_TRUE(updater->automaticallyChecksForUpdates());
    QSignalSpy changed(updater.get(), &VenkalUpdateController::automaticallyChecksForUpdatesChanged);
    updater->setAutomaticallyChecksForUpdates(false);
    updater->setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(defaults->object(VenkalUpdateController::automaticChecksKey), QVariant(false));

    EXPECT_FALSE(updater->isUpdaterStarted());
    QSignalSpy spy(updater.get(), &VenkalUpdateController::checkFinished);
    updater->checkForUpdatesInBackground(true);
    EXPECT_TRUE(updater->isUpdaterStarted());
    EXPECT_FALSE(updater->isChecking());
    EXPECT_FALSE(spy.wait(200));
    EXPECT_EQ(server.requests, 0);

    // The start-up check does not ask the preference.
    updater->checkForUpdatesInBackground(false);
    EXPECT_EQ(result(spy).first.outcome, VenkalUpdateCheckResult::Outcome::updateAvailable);
    EXPECT_EQ(server.requests, 1);
}

TEST_F(UpdateControllerFixture, ACheckAskedWhileOneRunsJoinsIt)
{
    server.respond(200, R"({"latest_version": "9.0.0"})");
    auto updater = controller(server.url());
    QSignalSpy spy(updater.get(), &VenkalUpdateController::checkFinished);
    updater->checkForUpdatesInBackground(false);
    updater->checkForUpdates();
    const auto [found, interactive] = result(spy);
    EXPECT_TRUE(interactive);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(opener->opened.size(), 1);
    EXPECT_FALSE(spy.wait(200));
}

TEST_F(UpdateControllerFixture, RequiredUpdatePageIsTheVerdictsHttpsAddressElseTheDownloadPage)
{
    auto updater = controller(QUrl());
    VenkalUpdateInfo verdict;
    verdict.updateURL = QUrl(QStringLiteral("http://plain.example.com/get"));
    EXPECT_TRUE(updater->openDownloadPage(verdict));
    verdict.updateURL = QUrl(QStringLiteral("https://secure.example.com/get"));
    EXPECT_TRUE(updater->openDownloadPage(verdict));
    EXPECT_TRUE(updater->openDownloadPage());
    EXPECT_EQ(opener->opened,
        (QList { downloadPage, QUrl(QStringLiteral("https://secure.example.com/get")), downloadPage }));

    auto withoutPage = std::make_unique<VenkalUpdateController>(
        defaults, opener, VenkalUpdateController::Configuration { QUrl(), QUrl(), QStringLiteral("1.0") });
    EXPECT_FALSE(withoutPage->openDownloadPage());
}

}  // namespace
}  // namespace venkal
