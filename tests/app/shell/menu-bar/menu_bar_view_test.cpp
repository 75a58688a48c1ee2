#include "app/shell/menu-bar/menu_bar_view.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/interface_language.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/shell/tarvo_page.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/fake/recording_tray_item.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/fakes/scripted_hub_services.h"
#include "ui-kit/access/shown_window_check.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal {
namespace {

class MenuBarViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HubServices services;
        const auto note = [this](const QString& call) { calls << call; };
        services.recordingControl = std::make_unique<testing::ScriptedRecordingControl>(note);
        auto contentActions = std::make_unique<testing::ScriptedContentActions>(note);
        scriptedContentActions = contentActions.get();
        services.contentActions = std::move(contentActions);
        state = std::make_unique<AppState>(
            testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), storeDir.path(), lifecycle),
            std::move(services));
        MenuBarView::Host host;
        host.openMainWindow = [this] { calls << QStringLiteral("openMainWindow"); };
        host.quit = [this] { calls << QStringLiteral("quit"); };
        view = std::make_unique<MenuBarView>(*state, std::move(host));
        calls.clear();
    }

    QAction* menuAction(const QString& identifier, QMenu* in = nullptr) const
    {
        QMenu* menu = in ? in : &view->menu();
        for (QAction* action : menu->actions()) {
            if (action->objectName() == identifier)
                return action;
        }
        return nullptr;
    }

    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MenuBarView> view;
    testing::ScriptedContentActions* scriptedContentActions = nullptr;
    QStringList calls;
};

TEST_F(MenuBarViewTest, ItemsCallTheHubServicesAndTheHost)
{
    const ExpressionWorkspace workspace = state->userData().workspace();
    ASSERT_FALSE(workspace.orderedAgents().isEmpty());
    const ExpressionAgent first = workspace.orderedAgents().first();
    QAction* runAgent = menuAction(QStringLiteral("run-agent"));
    ASSERT_NE(runAgent, nullptr);
    QAction* agentItem = menuAction(QStringLiteral("agent-") + first.id.toString(QUuid::WithoutBraces), runAgent->menu());
    ASSERT_NE(agentItem, nullptr);

    menuAction(QStringLiteral("recording"))->trigger();
    agentItem->trigger();
    menuAction(QStringLiteral("quit"))->trigger();
    EXPECT_EQ(calls, (QStringList {"toggleBaseRecording",
                                   "toggleAgentRecording " + first.id.toString(QUuid::WithoutBraces) + " hotkey global_hotkey other",
                                   "quit"}));

    // "Settings..." selects the Settings page once, and brings the window forward every time.
    calls.clear();
    QSignalSpy pageChanges(&state->userData(), &HubUserDataState::selectedTarvoPageChanged);
    menuAction(QStringLiteral("settings"))->trigger();
    EXPECT_EQ(state->userData().selectedTarvoPage(), TarvoPage::input);
    menuAction(QStringLiteral("settings"))->trigger();
    EXPECT_EQ(pageChanges.size(), 1);
    EXPECT_EQ(calls, (QStringList {"openMainWindow", "openMainWindow"}));
}

TEST_F(MenuBarViewTest, FollowsTheHubInPlace)
{
    QAction* recording = menuAction(QStringLiteral("recording"));
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->text(), QStringLiteral("Start Recording"));

    state->setIsRecording(true);
    EXPECT_EQ(recording->text(), QStringLiteral("Stop Recording"));
    state->recording().setIsBusy(true);
    EXPECT_FALSE(recording->isEnabled());
    EXPECT_FALSE(menuAction(QStringLiteral("run-agent"))->isEnabled());
    EXPECT_TRUE(menuAction(QStringLiteral("settings"))->isEnabled());

    state->recording().setLastOutput(QStringLiteral("Fish & Chips_2"));
    state->runtimeStatus().setStatusMessage(QStringLiteral("Writing"));
    QStringList header;
    for (QAction* action : view->menu().actions()) {
        if (action->objectName().startsWith(QLatin1String("header-")))
            header << action->text();
    }
    EXPECT_EQ(header.mid(2), (QStringList {"Writing", "Last Output", "Fish && Chips_2"}));
    EXPECT_EQ(menuAction(QStringLiteral("recording")), recording) << "updated, not rebuilt";

    AppSettings chinese = state->settingsModel().value();
    chinese.interfaceLanguage = InterfaceLanguage::chinese;
    state->writeSettings(chinese);
    EXPECT_EQ(recording->text(), QStringLiteral("停止录音"));
}

TEST_F(MenuBarViewTest, ParkedVoiceCommandTasksResumeThroughTheContentActions)
{
    EXPECT_EQ(menuAction(QStringLiteral("pending-vozudi-ridi")), nullptr);
    const VoiceCommandPreviewPendingEntry entry {QUuid::createUuid(), QDateTime(QDate(2026, 12, 17), QTime(8, 0))};
    state->panels().setPendingVozudiRidiRecoveryReadFailed(true);
    state->panels().setPendingVozudiRidiTasks({entry});
    QAction* submenu = menuAction(QStringLiteral("pending-vozudi-ridi"));
    ASSERT_NE(submenu, nullptr);
    EXPECT_TRUE(submenu->isEnabled());
    ASSERT_EQ(submenu->menu()->actions().size(), 2);
    submenu->menu()->actions().at(0)->trigger();
    submenu->menu()->actions().at(1)->trigger();
    EXPECT_EQ(calls, (QStringList {"refreshPendingVoiceCommandTasks",
                                   "resumePendingVoiceCommandTask " + entry.id.toString(QUuid::WithoutBraces)}));

    // A recording in progress blocks resuming; the submenu stays, disabled.
    state->setIsRecording(true);
    EXPECT_FALSE(menuAction(QStringLiteral("pending-vozudi-ridi"))->isEnabled());
    state->setIsRecording(false);
    state->panels().setPendingVozudiRidiRecoveryReadFailed(false);
    state->panels().setPendingVozudiRidiTasks({});
    EXPECT_EQ(menuAction(QStringLiteral("pending-vozudi-ridi")), nullptr);
    // No cast coordinator in this build: its submenu never shows.
    EXPECT_EQ(menuAction(QStringLiteral("pending-cast")), nullptr);
}

// The tray's menus stand in the desktop's panel and look as the desktop's menus do, in the
// platform's style: the check of a shown window finds no stock look in the menu or its submenus.
TEST_F(MenuBarViewTest, TheTraysMenusAreLeftToTheDesktopsLook)
{
    state->panels().setPendingVozudiRidiTasks({ { QUuid::createUuid(), QDateTime(QDate(2026, 12, 17), QTime(8, 0)) } });
    QAction* parked = menuAction(QStringLiteral("pending-vozudi-ridi"));
    ASSERT_TRUE(parked && parked->menu());
    for (QMenu* shown : { &view->menu(), parked->menu() }) {
        SCOPED_TRACE(shown->objectName().toStdString());
        shown->popup(QPoint(0, 0));
        ASSERT_TRUE(shown->isVisible());
        int stock = 0;
        for (const shown_window_check::Finding& finding : shown_window_check::check(*shown))
            stock += finding.kind == QLatin1String("stock look");
        EXPECT_EQ(stock, 0);
        shown->hide();
    }
}

// A parked task's date reads in the language the person chose, whatever the desktop speaks: a
// German page does not say "Mar" because the desktop is English, nor an English one write its
// digits in Arabic-Indic because the desktop is Arabic; a desktop that speaks the chosen language
// keeps its own region's form.
TEST_F(MenuBarViewTest, AParkedTasksDateReadsInTheInterfaceLanguageNotTheDesktops)
{
    struct Case {
        const char* desktop;
        InterfaceLanguage language;
        QString expected;
        // The whole title, not only its start: a stray field or bracket shows at the end.
        bool whole = false;
    };
    const QList<Case> cases {
        { "en_US", InterfaceLanguage::german, QStringLiteral("5. März 2026, 14:07:00") },
        { "en_US", InterfaceLanguage::japanese, QStringLiteral("2026年3月5日, 14時07分00秒") },
        { "en_US", InterfaceLanguage::korean, QStringLiteral("2026년 3월 5일") },
        { "en_US", InterfaceLanguage::chinese, QStringLiteral("2026年3月5日") },
        { "ar_EG", InterfaceLanguage::english, QStringLiteral("Mar 5, 2026") },
        { "ar_EG", InterfaceLanguage::german, QStringLiteral("5. März 2026") },
        { "en_GB", InterfaceLanguage::english, QStringLiteral("5 Mar 2026, 14:07:00") },
        { "de_AT", InterfaceLanguage::german, QStringLiteral("5. März 2026") },
        // Desktops whose own time formats hold fields Qt does not write (the flexible day
        // period, the zone in brackets): the title still reads whole.
        { "zh_TW", InterfaceLanguage::chinese, QStringLiteral("2026年3月5日, 下午2:07:00"), true },
        { "zh_HK", InterfaceLanguage::chinese, QStringLiteral("2026年3月5日, 下午2:07:00"), true },
        { "zh_MO", InterfaceLanguage::chinese, QStringLiteral("2026年3月5日, 下午2:07:00"), true },
        { "zh_CN", InterfaceLanguage::chinese, QStringLiteral("2026年3月5日, 14:07:00"), true },
        { "es_ES", InterfaceLanguage::spanish, QStringLiteral("5 de mar de 2026, 14:07:00"), true },
        { "en_US", InterfaceLanguage::german, QStringLiteral("5. März 2026, 14:07:00"), true },
    };
    struct DefaultLocale {
        QLocale saved;
        ~DefaultLocale() { QLocale::setDefault(saved); }
    } restore;
    const QDateTime created(QDate(2026, 3, 5), QTime(14, 7));
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.desktop)));
        AppSettings settings = state->settingsModel().value();
        settings.interfaceLanguage = c.language;
        state->writeSettings(settings);
        state->panels().setPendingVozudiRidiTasks({ { QUuid::createUuid(), created } });
        QAction* submenu = menuAction(QStringLiteral("pending-vozudi-ridi"));
        ASSERT_NE(submenu, nullptr) << c.desktop;
        const QString title = submenu->menu()->actions().at(0)->text();
        EXPECT_TRUE(c.whole ? title == c.expected : title.startsWith(c.expected))
            << c.desktop << " " << rawValue(c.language).toStdString() << ": " << title.toStdString();
        const bool arabicDigits = std::any_of(title.cbegin(), title.cend(), [](QChar ch) { return ch.unicode() >= 0x0660 && ch.unicode() <= 0x0669; });
        EXPECT_FALSE(arabicDigits) << title.toStdString();
        state->panels().setPendingVozudiRidiTasks({});
    }
}

TEST_F(MenuBarViewTest, TheFeaturesOwnResumeRuleHoldsTheParkedTasksBack)
{
    // A preview on screen: the hub sees nothing busy, but the feature would refuse every pick.
    scriptedContentActions->resumesVoiceCommandTask = false;
    const VoiceCommandPreviewPendingEntry entry {QUuid::createUuid(), QDateTime(QDate(2026, 12, 17), QTime(8, 0))};
    state->panels().setPendingVozudiRidiTasks({entry});
    QAction* submenu = menuAction(QStringLiteral("pending-vozudi-ridi"));
    ASSERT_NE(submenu, nullptr);
    EXPECT_FALSE(submenu->isEnabled());

    scriptedContentActions->resumesVoiceCommandTask = true;
    state->panels().setPendingVozudiRidiTasks({});
    state->panels().setPendingVozudiRidiTasks({entry});
    EXPECT_TRUE(menuAction(QStringLiteral("pending-vozudi-ridi"))->isEnabled());
}

TEST_F(MenuBarViewTest, AttachedToATrayItemAPrimaryClickOpensTheMenu)
{
    RecordingTrayItem tray;
    view->attach(tray);
    EXPECT_EQ(view->textPath(), MenuTextPath::widgets);
    tray.activate();
    EXPECT_TRUE(view->menu().isVisible());
    view->menu().hide();
    EXPECT_TRUE(calls.isEmpty()) << "a click opens the menu, it runs nothing";
}

TEST(MenuBarViewEmptySlots, ItemsWithoutTheirServiceDoNothing)
{
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    AppState state(testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), storeDir.path(), lifecycle),
                   HubServices {});
    MenuBarView view(state, MenuBarView::Host {});
    for (QAction* action : view.menu().actions())
        action->trigger();
    for (const MenuBarAction action : {MenuBarAction::toggleAgentRecording, MenuBarAction::resumePendingVozudiRidi,
                                       MenuBarAction::resumePendingCast, MenuBarAction::refreshPendingCast})
        view.perform(action, QUuid::createUuid());
    EXPECT_EQ(state.userData().selectedTarvoPage(), TarvoPage::input);
}

}  // namespace
}  // namespace venkal
