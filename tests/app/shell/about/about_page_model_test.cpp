#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/about/about_page_model.h"
#include "app/shell/about/about_page_widget.h"
#include "app/shell/chrome/venkal_contact.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/runtime_status_model.h"
#include "platform/fake/in_memory_pasteboard.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/account/admission/manual_admission_clock.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/services/loopback_http_server.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/text/tracked_text.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using RowKind = AboutPageModel::RowKind;

AboutPageModel::Links aboutTestLinks()
{
    return { QUrl(QStringLiteral("https://venkal.test/privacy")), QUrl(QStringLiteral("https://venkal.test/terms")),
        QStringLiteral("help@venkal.test") };
}

QList<RowKind> rowKinds(const AboutPageModel& model)
{
    QList<RowKind> kinds;
    for (const AboutPageModel::Row& row : model.rows())
        kinds << row.kind;
    return kinds;
}

class AboutPageTest : public ::testing::Test {
protected:
    AboutPageTest()
    {
        TarvoRootViewModel::Hooks hooks;
        hooks.continuousClock = clock;
        hooks.resetOnboardingDemoFlags = [this](VenkalOnboardingProgress& progress) {
            order << QStringLiteral("flags after %1 events").arg(hub.analytics->events.size());
            progress.setVozudiRidiDemoCompleted(false);
            progress.setSmartActionsDemoCompleted(false);
            progress.setTutorialCardDismissed(false);
        };
        root = std::make_unique<TarvoRootViewModel>(*hub.state, hooks);
        model = std::make_unique<AboutPageModel>(*root, aboutTestLinks());
    }

    void settle() { QTest::qWait(30); }

    std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
    testing::ShellTestHub hub { false, [this](AppState::Environment& env) { env.pasteboard = pasteboard; } };
    std::shared_ptr<testing::ManualAdmissionClock> clock = std::make_shared<testing::ManualAdmissionClock>();
    QStringList order;
    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<AboutPageModel> model;
};

TEST_F(AboutPageTest, OnboardingRowsNeedBothInternalSwitches)
{
    const QList<RowKind> plain { RowKind::privacyPolicy, RowKind::termsOfService, RowKind::contact, RowKind::checkForUpdates };
    EXPECT_EQ(rowKinds(*model), plain);
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    EXPECT_EQ(rowKinds(*model), plain);
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
    qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", "1");
    EXPECT_EQ(rowKinds(*model), plain);
    qputenv("VENKAL_INTERNAL_TEST_MODE", "yes");
    EXPECT_EQ(rowKinds(*model), (plain + QList<RowKind> { RowKind::relaunchOnboarding, RowKind::resetOnboarding }));
}

TEST_F(AboutPageTest, VersionLineAndItsFallback)
{
    InfoDictionary::setMainForTesting(QVariantMap { { QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1.0") } });
    EXPECT_EQ(model->versionString(), QStringLiteral("Version: 2.1.0"));
    AppSettings settings = hub.state->settingsModel().value();
    settings.interfaceLanguage = InterfaceLanguage::chinese;
    hub.state->writeSettings(settings);
    EXPECT_EQ(model->versionString(), QStringLiteral("版本号：2.1.0"));
    InfoDictionary::setMainForTesting(QVariantMap { { QStringLiteral("CFBundleShortVersionString"), 3 } });
    EXPECT_EQ(AboutPageModel::version(), QStringLiteral("0.3.4"));
    InfoDictionary::setMainForTesting(QVariantMap {});
    EXPECT_EQ(AboutPageModel::version(), QStringLiteral("0.3.4"));
    EXPECT_EQ(AboutPageModel::tagline(InterfaceLanguage::german), QStringLiteral("Deine Stimme – genau dort, wo sie hingehört."));
}

TEST_F(AboutPageTest, ACopyConfirmsForThreeSecondsOfTheContinuousClockAndANewerCopyRestartsThem)
{
    model->activate(RowKind::contact);
    const auto written = pasteboard->ownWrittenItem();
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, (QList<QPair<QString, QByteArray>> { { "text/plain", "help@venkal.test" } }));
    const std::optional<QUuid> first = root->contactCopyID();
    ASSERT_TRUE(first);
    const AboutPageModel::Row copied = model->rows().at(2);
    EXPECT_TRUE(copied.actionCopied);
    EXPECT_EQ(copied.controlLabel, QStringLiteral("Copied"));
    EXPECT_EQ(copied.controlHelp, QStringLiteral("Copied"));
    EXPECT_EQ(copied.controlSystemName, QStringLiteral("checkmark"));

    clock->advance(2.0);
    settle();
    model->activate(RowKind::contact);
    const std::optional<QUuid> second = root->contactCopyID();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The first copy's three seconds pass: its sleep was ended by the newer copy, which stays.
    clock->advance(1.5);
    settle();
    EXPECT_EQ(root->contactCopyID(), second);
    clock->advance(1.4);
    settle();
    EXPECT_EQ(root->contactCopyID(), second) << "2.9 s after the second copy";
    clock->advance(0.2);
    ASSERT_TRUE(testing::waitUntil([&] { return !root->contactCopyID(); }, "the confirmation's end"));
    EXPECT_EQ(model->rows().at(2).controlLabel, VenkalContact::title(InterfaceLanguage::english));
}

TEST_F(AboutPageTest, ARefusedWriteShowsNoCheckAndLeavingThePageClearsIt)
{
    pasteboard->setRefuseWrites(true);
    model->copyContact();
    EXPECT_FALSE(root->contactCopyID());
    pasteboard->setRefuseWrites(false);

    root->selectPage(TarvoPage::about);
    model->copyContact();
    ASSERT_TRUE(root->contactCopyID());
    root->selectPage(TarvoPage::input);
    EXPECT_FALSE(root->contactCopyID()) << "the About page was left";
    // Coming back shows the copy icon, and the old period never fires on a later copy.
    root->selectPage(TarvoPage::about);
    EXPECT_FALSE(model->rows().at(2).actionCopied);
}

TEST_F(AboutPageTest, LinksOpenTheirPagesAndOnlyHttpsPagesCount)
{
    model->activate(RowKind::privacyPolicy);
    model->activate(RowKind::termsOfService);
    EXPECT_EQ(hub.opener->openedUrls(),
        (QList<QUrl> { QUrl(QStringLiteral("https://venkal.test/privacy")), QUrl(QStringLiteral("https://venkal.test/terms")) }));
    EXPECT_EQ(model->rows().at(0).controlHelp, std::nullopt) << "the links have no hover help";

    EXPECT_EQ(AboutPageModel::Links::securePage(QStringLiteral("http://venkal.test/privacy")), std::nullopt);
    EXPECT_EQ(AboutPageModel::Links::securePage(QStringLiteral("javascript:alert(1)")), std::nullopt);
    EXPECT_EQ(AboutPageModel::Links::securePage(QString()), std::nullopt);
    AboutPageModel bare(*root, AboutPageModel::Links {});
    EXPECT_FALSE(bare.rows().at(0).isInteractive());
    EXPECT_FALSE(bare.rows().at(2).isInteractive()) << "no address to copy";
    bare.activate(RowKind::privacyPolicy);
    EXPECT_EQ(hub.opener->openedUrls().size(), 2);
}

TEST_F(AboutPageTest, ResetAsksFirstThenLogsClearsAndStartsOnboardingInThatOrder)
{
    root->onboardingProgress().setTutorialCardDismissed(true);
    ExpressionWorkspace workspace = hub.state->userData().workspace();
    workspace.hasCompletedOnboarding = true;
    workspace.hasDismissedOnboarding = true;
    hub.state->userData().setWorkspace(workspace);
    hub.analytics->events.clear();

    model->activate(RowKind::resetOnboarding);
    EXPECT_TRUE(root->isOnboardingResetConfirmationPresented());
    EXPECT_TRUE(hub.analytics->events.isEmpty()) << "asking logs nothing";
    EXPECT_FALSE(root->isOnboardingPresented());

    const QUuid before = root->onboardingPresentationID();
    root->confirmOnboardingReset();
    ASSERT_EQ(hub.eventNames().value(0), QStringLiteral("home_interaction"));
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("action")), QStringLiteral("onboarding_reset"));
    EXPECT_EQ(order, QStringList { QStringLiteral("flags after 1 events") });
    EXPECT_FALSE(root->onboardingProgress().tutorialCardDismissed());
    EXPECT_FALSE(hub.state->userData().workspace().hasDismissedOnboarding);
    EXPECT_TRUE(root->isOnboardingPresented());
    EXPECT_EQ(root->onboardingEntryMode(), TarvoRootViewModel::OnboardingEntryMode::initialSetup);
    EXPECT_NE(root->onboardingPresentationID(), before);
}

TEST(AboutPageReset, TheStandardResetWritesAllThreeFlagsFalseEvenWhereTheyReadFalse)
{
    testing::ShellTestHub hub;
    TarvoRootViewModel root(*hub.state);
    root.onboardingProgress().setSmartActionsDemoCompleted(true);
    ASSERT_FALSE(hub.defaults->keys().contains(VenkalOnboardingProgress::tutorialCardDismissedKey));
    root.setOnboardingResetConfirmationPresented(true);
    root.confirmOnboardingReset();
    for (const QString& key : { VenkalOnboardingProgress::vozudiRidiDemoCompletedKey,
             VenkalOnboardingProgress::smartActionsDemoCompletedKey, VenkalOnboardingProgress::tutorialCardDismissedKey })
        EXPECT_EQ(hub.defaults->object(key), QVariant(false)) << key.toStdString();
    EXPECT_TRUE(root.isOnboardingPresented());
}

TEST_F(AboutPageTest, RelaunchLogsAndPresentsWithoutTouchingProgress)
{
    root->onboardingProgress().setVozudiRidiDemoCompleted(true);
    model->activate(RowKind::relaunchOnboarding);
    ASSERT_EQ(hub.eventNames(), QStringList { QStringLiteral("home_interaction") });
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("action")), QStringLiteral("onboarding_relaunched"));
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("feature")), QStringLiteral("onboarding"));
    EXPECT_TRUE(root->isOnboardingPresented());
    EXPECT_TRUE(root->onboardingProgress().vozudiRidiDemoCompleted());
}

TEST(AboutPageUpdateCheck, TheUsersCheckIsLoggedAndItsOutcomeSaidOnTheStatusLine)
{
    testing::LoopbackHttpServer feed;
    feed.route("/feed.json", [](const testing::LoopbackHttpRequest&) {
        return testing::LoopbackHttpResponse::json(200, R"({"latest_version": "1.0.0"})");
    });
    testing::ShellTestHub hub(false, [&](AppState::Environment& env) {
        env.updates = VenkalUpdateController::Configuration { feed.url(QStringLiteral("/feed.json")),
            QUrl(QStringLiteral("https://downloads.venkal.test/")), QStringLiteral("1.0.0") };
    });
    TarvoRootViewModel root(*hub.state);
    AboutPageModel model(root, aboutTestLinks());
    model.activate(RowKind::checkForUpdates);
    ASSERT_EQ(hub.eventNames(), QStringList { QStringLiteral("app_update_check_requested") });
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("source")), QStringLiteral("about"));
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("auth_state")), QStringLiteral("signed_out"));
    EXPECT_EQ(hub.state->runtimeStatus().statusMessage(), QStringLiteral("Checking for updates..."));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return hub.state->runtimeStatus().statusMessage() == QStringLiteral("Venkal is up to date (1.0.0)."); },
        "the check's outcome on the status line"));

    // A build without a feed says so instead of staying silent.
    testing::ShellTestHub bare;
    TarvoRootViewModel bareRoot(*bare.state);
    AboutPageModel(bareRoot, aboutTestLinks()).checkForUpdates();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            return bare.state->runtimeStatus().statusMessage()
                == QStringLiteral("This build has no update feed, so it cannot check for updates.");
        },
        "the missing feed on the status line"));
}

// The check's progress and outcome show in its own row, not only on the tray's status line, and
// an update found whose page nothing opened does not say that it is open.
TEST(AboutPageUpdateCheck, TheRowThatAskedSaysWhatTheCheckFound)
{
    struct Row {
        const char* feed;
        QString downloadPage;
        QString said;
    };
    const Row rows[] = {
        { nullptr, QString(), QStringLiteral("This build has no update feed, so it cannot check for updates.") },
        { R"({"latest_version": "1.0.0"})", QStringLiteral("https://downloads.venkal.test/"),
            QStringLiteral("Venkal is up to date (1.0.0).") },
        { R"({"latest_version": "2.0.0"})", QString(),
            QStringLiteral("Version 2.0.0 is available. Install it the way you installed this version.") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.said.toStdString());
        testing::LoopbackHttpServer feed;
        const QByteArray body = row.feed ? QByteArray(row.feed) : QByteArray();
        feed.route("/feed.json", [body](const testing::LoopbackHttpRequest&) {
            return testing::LoopbackHttpResponse::json(200, body);
        });
        testing::ShellTestHub hub(false, [&](AppState::Environment& env) {
            env.updates = VenkalUpdateController::Configuration {
                row.feed ? feed.url(QStringLiteral("/feed.json")) : QUrl(), QUrl(row.downloadPage), QStringLiteral("1.0.0") };
        });
        TarvoRootViewModel root(*hub.state);
        AboutPageWidget page(root, aboutTestLinks());
        AboutActionRowWidget* update = page.row(RowKind::checkForUpdates);
        ASSERT_TRUE(update);
        const QString before = update->row().body;
        update->control()->click();
        ASSERT_TRUE(testing::waitUntil([&] { return page.row(RowKind::checkForUpdates)->row().body == row.said; },
            "the outcome in the row"));
        EXPECT_NE(before, row.said);
    }
}

TEST_F(AboutPageTest, ThePageFollowsTheRootViewInPlace)
{
    AboutPageWidget page(*root, aboutTestLinks());
    AboutActionRowWidget* contact = page.row(RowKind::contact);
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->control()->toolTip(), VenkalContact::title(InterfaceLanguage::english));
    page.model().copyContact();
    EXPECT_EQ(page.row(RowKind::contact), contact) << "updated, not rebuilt";
    EXPECT_EQ(contact->control()->accessibleName(), QStringLiteral("Copied"));
    EXPECT_EQ(contact->control()->systemName(), QStringLiteral("checkmark"));
    EXPECT_EQ(page.title()->text(), QStringLiteral("About"));
}

TEST_F(AboutPageTest, ARowWithNothingToOpenIsReadAsUnavailable)
{
    // No pages and no address: those rows are pictures only.
    AboutPageWidget page(*root, AboutPageModel::Links {});
    AboutActionRowWidget* privacy = page.row(RowKind::privacyPolicy);
    AboutActionRowWidget* update = page.row(RowKind::checkForUpdates);
    ASSERT_TRUE(privacy);
    ASSERT_TRUE(update);
    for (QWidget* unavailable : { static_cast<QWidget*>(privacy), static_cast<QWidget*>(privacy->control()) }) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(unavailable);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->state().disabled) << unavailable->objectName().toStdString();
    }
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(privacy);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Privacy policy"));
    for (QWidget* available : { static_cast<QWidget*>(update), static_cast<QWidget*>(update->control()) })
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(available)->state().disabled);
}

}  // namespace
}  // namespace venkal
