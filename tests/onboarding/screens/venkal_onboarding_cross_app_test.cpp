// The desktop apps of the cross-app step: their status lines, the notice under the row, the
// icon's state as it is shown and read out, and the rotating example requests.

#include "app/localization/interface_language.h"
#include "app/shell/menu-bar/menu_bar_view_model.h"
#include "app/shell/tarvo_page.h"
#include "onboarding/screens/venkal_onboarding_apple_app_icon.h"
#include "onboarding/screens/venkal_onboarding_screen_widget.h"
#include "platform/session/desktop_reduce_motion.h"
#include "tests/app/design/design_test_resources.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/animation/animation_clock.h"

#include <QFuture>
#include <QLocale>
#include <QPromise>
#include <QTest>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal {
namespace {

using testing::resultOf;
using Apps = OnboardingAppleApps;
using Kind = VoiceWorkflowConnectorKind;
using State = Apps::ConnectionState;

Apps::Reading readingOf(Apps::States states)
{
    return [states]() -> QCoro::Task<Apps::States> { co_return states; };
}

TEST(OnboardingCrossAppValue, StatusLineOfEveryState)
{
    struct Case {
        State state;
        const char* english;
    };
    for (const Case& c : { Case { State::idle, nullptr }, Case { State::connecting, "Connecting…" },
             Case { State::connected, "Connected" }, Case { State::failed, "Didn't connect" },
             Case { State::authorized, "Access granted" }, Case { State::denied, "Access denied" },
             Case { State::unavailable, "Unavailable" },
             Case { State::notesAppMissing, "Gnote is not installed or not running" },
             Case { State::draftsFolderMissing, "The Drafts folder is not set up" } }) {
        const std::optional<QString> shown = onboarding_apple_app::status(c.state, InterfaceLanguage::english);
        if (!c.english) {
            EXPECT_FALSE(shown.has_value());
            continue;
        }
        ASSERT_TRUE(shown.has_value()) << c.english;
        EXPECT_EQ(*shown, QString::fromUtf8(c.english));
        // Each state has its own German line, not the English fallback.
        EXPECT_NE(*onboarding_apple_app::status(c.state, InterfaceLanguage::german), *shown) << c.english;
    }
}

TEST(OnboardingCrossAppValue, NoticeOnlyAfterAnAttemptThatLeftAnAppUnconnected)
{
    const QString refused = QStringLiteral(
        "Set up your calendars and task lists in the desktop's calendar app, then come back — this updates on its own.");
    struct Case {
        const char* name;
        Apps::States states;
        bool attempted;
        std::optional<bool> refusedLine; // none: no notice
    };
    const Apps::States allConnected { { Kind::appleCalendar, State::connected }, { Kind::appleReminders, State::connected },
        { Kind::appleNotes, State::connected }, { Kind::appleMail, State::connected } };
    for (const Case& c : {
             Case { "before any attempt", { { Kind::appleCalendar, State::failed } }, false, std::nullopt },
             Case { "every app connected", allConnected, true, std::nullopt },
             Case { "one refused", { { Kind::appleCalendar, State::connected }, { Kind::appleReminders, State::denied } }, true, true },
             Case { "refused among failures", { { Kind::appleNotes, State::failed }, { Kind::appleMail, State::denied } }, true, true },
             Case { "failed, none refused", { { Kind::appleNotes, State::failed }, { Kind::appleMail, State::unavailable } }, true, false },
             Case { "nothing read yet", {}, true, false },
         }) {
        Apps apps;
        resultOf(apps.refresh(readingOf(c.states)));
        const std::optional<QString> shown = onboarding_apple_app::notice(c.attempted, apps, InterfaceLanguage::english);
        ASSERT_EQ(shown.has_value(), c.refusedLine.has_value()) << c.name;
        if (shown) {
            EXPECT_EQ(*shown == refused, *c.refusedLine) << c.name;
        }
    }
}

// Settings holds input, permissions, language and theme, and no connections or shortcuts: in
// every language the onboarding sends the user there for neither. An app left unconnected is
// offered where a voice command needs it; the shortcuts are read again in the tray menu, under
// the name its agents' entry carries.
TEST(OnboardingCrossAppValue, TheLaterWaysNameOnlyPlacesTheAppHas)
{
    Apps apps;
    resultOf(apps.refresh(readingOf({ { Kind::appleNotes, State::failed } })));
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::spanish, InterfaceLanguage::german,
             InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese,
             InterfaceLanguage::korean }) {
        SCOPED_TRACE(int(language));
        MenuBarViewInputs inputs;
        inputs.language = language;
        const QList<MenuBarItem> menu = MenuBarViewModel::items(inputs, QLocale::c());
        const auto agents = std::find_if(menu.begin(), menu.end(), [](const MenuBarItem& item) {
            return item.identifier == QLatin1String("run-agent");
        });
        ASSERT_NE(agents, menu.end());
        const QString settings = tarvo_page::title(TarvoPage::input, language);
        ASSERT_FALSE(settings.isEmpty());

        const std::optional<QString> notice = onboarding_apple_app::notice(true, apps, language);
        ASSERT_TRUE(notice.has_value());
        EXPECT_FALSE(notice->contains(settings)) << notice->toStdString();
        const QString note = onboardingShortcutsNote(language);
        EXPECT_FALSE(note.contains(settings)) << note.toStdString();
        EXPECT_TRUE(note.contains(agents->title)) << note.toStdString() << " names no " << agents->title.toStdString();
    }
}

TEST(OnboardingCrossAppValue, NoNoticeWhileConnecting)
{
    Apps apps;
    resultOf(apps.refresh(readingOf({ { Kind::appleCalendar, State::denied } })));
    ASSERT_TRUE(onboarding_apple_app::notice(true, apps, InterfaceLanguage::english).has_value());
    std::optional<QPromise<bool>> held;
    QCoro::Task<void> running = apps.connectApps([&](Kind) -> QCoro::Task<bool> {
        held.emplace();
        held->start();
        QFuture<bool> answer = held->future();
        co_return co_await answer;
    });
    ASSERT_TRUE(testing::waitUntil([&] { return apps.isConnecting(); }, "the connection starts"));
    EXPECT_FALSE(onboarding_apple_app::notice(true, apps, InterfaceLanguage::english).has_value());
    for (int i = 0; i < 4 && held; ++i) {
        QPromise<bool> promise = std::move(*held);
        held.reset();
        promise.addResult(true);
        promise.finish();
        testing::waitUntil([&] { return held.has_value() || !apps.isConnecting(); }, "the next app");
    }
    resultOf(std::move(running));
    EXPECT_FALSE(onboarding_apple_app::notice(true, apps, InterfaceLanguage::english).has_value());
}

TEST(OnboardingCrossAppValue, IconReadsOutItsStateAndNamesTheAppWithoutOne)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    VenkalOnboardingAppleAppIconWidget icon(Kind::appleMail, InterfaceLanguage::english);
    const QString name = icon.accessibleName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(icon.toolTip(), name);
    EXPECT_EQ(icon.accessibleDescription(), QStringLiteral("Not connected"));
    icon.setState(State::unavailable);
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Unavailable"));
    EXPECT_EQ(icon.accessibleDescription(), QStringLiteral("Unavailable"));
    icon.setState(State::connected);
    EXPECT_EQ(icon.accessibleDescription(), QStringLiteral("Connected"));
    EXPECT_GE(icon.sizeHint().width(), 64);
}

TEST(OnboardingCrossAppValue, AnUnavailableAppSaysWhyUnderItsNameAndToAScreenReader)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    VenkalOnboardingAppleAppIconWidget icon(Kind::appleNotes, InterfaceLanguage::english);
    const QString name = icon.accessibleName();
    const QSize plain = icon.sizeHint();
    icon.setState(State::notesAppMissing);
    EXPECT_EQ(icon.accessibleName(), name);
    EXPECT_EQ(icon.accessibleDescription(), QStringLiteral("Gnote is not installed or not running"));
    EXPECT_GT(icon.sizeHint().height(), plain.height()) << "the reason is shown under the name";
    icon.setState(State::draftsFolderMissing);
    EXPECT_EQ(icon.accessibleDescription(), QStringLiteral("The Drafts folder is not set up"));
    icon.setState(State::unavailable);
    EXPECT_EQ(icon.accessibleDescription(), QStringLiteral("Unavailable"));
    // Without its reason the icon is one line of name again, like any badged icon; the badge
    // hangs below the icon's corner, so the name starts under it (a wide name ran under it).
    VenkalOnboardingAppleAppIconWidget failed(Kind::appleNotes, InterfaceLanguage::english);
    failed.setState(State::failed);
    EXPECT_EQ(icon.sizeHint(), failed.sizeHint());
    EXPECT_EQ(failed.sizeHint().width(), plain.width());
    EXPECT_GT(failed.sizeHint().height(), plain.height()) << "a badged icon sets its name under the badge";
    failed.setState(State::idle);
    EXPECT_EQ(failed.sizeHint(), plain);

    VenkalOnboardingAppleAppIconWidget german(Kind::appleNotes, InterfaceLanguage::german);
    german.setState(State::notesAppMissing);
    EXPECT_EQ(german.accessibleDescription(), QStringLiteral("Gnote ist nicht installiert oder läuft nicht"));
}

TEST(OnboardingCrossAppValue, OnlyARefusedAppOpensWhereItsAccessIsGranted)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    struct Case {
        Kind kind;
        State state;
        const char* anchor; // none: the click does nothing
    };
    for (const Case& c : { Case { Kind::appleCalendar, State::denied, "Privacy_Calendars" },
             Case { Kind::appleReminders, State::denied, "Privacy_Reminders" },
             Case { Kind::appleNotes, State::denied, "Privacy_Automation" },
             Case { Kind::appleCalendar, State::failed, nullptr }, Case { Kind::appleReminders, State::idle, nullptr },
             Case { Kind::appleMail, State::unavailable, nullptr } }) {
        VenkalOnboardingAppleAppIconWidget icon(c.kind, InterfaceLanguage::english);
        icon.resize(icon.sizeHint());
        icon.setState(c.state);
        QStringList asked;
        QObject::connect(&icon, &VenkalOnboardingAppleAppIconWidget::privacySettingsRequested,
            [&](const QString& anchor) { asked << anchor; });
        QTest::mouseClick(&icon, Qt::LeftButton);
        EXPECT_EQ(asked, c.anchor ? QStringList { QString::fromLatin1(c.anchor) } : QStringList {}) << int(c.kind);
    }
}

// The keyboard reaches a refused app only, and Space or Return opens where its access is granted.
TEST(OnboardingCrossAppValue, ARefusedAppIsAControlForTheKeyboardToo)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    for (const State state : { State::denied, State::failed, State::connected, State::idle }) {
        VenkalOnboardingAppleAppIconWidget icon(Kind::appleCalendar, InterfaceLanguage::english);
        icon.setState(state);
        QStringList asked;
        QObject::connect(&icon, &VenkalOnboardingAppleAppIconWidget::privacySettingsRequested,
            [&](const QString& anchor) { asked << anchor; });
        EXPECT_EQ((icon.focusPolicy() & Qt::TabFocus) == Qt::TabFocus, state == State::denied) << int(state);
        QTest::keyClick(&icon, Qt::Key_Space);
        QTest::keyClick(&icon, Qt::Key_Return);
        EXPECT_EQ(asked.size(), state == State::denied ? 2 : 0) << int(state);
    }
}

// A change of state brightens or dims the icon along an ease-out of 0.3 s; the same state again
// does not start it over, and with reduced motion it changes at once.
TEST(OnboardingCrossAppValue, TheIconBrightensAsItsAppConnects)
{
    qputenv("VENKAL_DEV_ASSET_DIR", testing::checkoutResourcesFolder().toUtf8());
    ManualAnimationClock clock;
    AnimationClock::installShared(&clock);
    DesktopReduceMotion::setForTesting(false);
    VenkalOnboardingAppleAppIconWidget icon(Kind::appleReminders, InterfaceLanguage::english);
    EXPECT_EQ(icon.brightness(), 0.0);
    icon.setState(State::connecting);
    EXPECT_EQ(icon.brightness(), 0.0);
    icon.setState(State::connected);
    clock.advance(0.1);
    const qreal between = icon.brightness();
    EXPECT_GT(between, 0.0);
    EXPECT_LT(between, 1.0);
    icon.setState(State::connected);
    EXPECT_EQ(icon.brightness(), between);
    clock.advance(0.25);
    EXPECT_EQ(icon.brightness(), 1.0);

    DesktopReduceMotion::setForTesting(true);
    icon.setState(State::failed);
    EXPECT_EQ(icon.brightness(), 0.0);
    DesktopReduceMotion::setForTesting(false);
    AnimationClock::installShared(nullptr);
}

} // namespace
} // namespace venkal
