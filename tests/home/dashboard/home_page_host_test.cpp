#include "home/dashboard/home_page_host.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/root/tarvo_sheet_factories.h"
#include "app/shell/sidebar/tarvo_sidebar_divider_widget.h"
#include "home/dashboard/home_dashboard_widget.h"
#include "home/dashboard/home_parked_work_card.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/home/home_test_entries.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace venkal {
namespace {

// The host over a test hub, with a timer the test runs by hand.
class HomePageHost : public ::testing::Test {
protected:
    void SetUp() override { makeHost(); }

    void makeHost()
    {
        host.reset();
        root.reset();
        root = std::make_unique<TarvoRootViewModel>(*hub.state);
        HomePageHostModel::Hooks hooks;
        hooks.schedule = [this](int milliseconds, std::function<void()> action) {
            timers.emplace(now + milliseconds, std::move(action));
        };
        host = std::make_unique<HomePageHostModel>(*root, hooks);
        hub.analytics->events.clear();
    }

    // Moves the test's clock on, running the timers that come due on the way.
    void advance(int milliseconds)
    {
        const int until = now + milliseconds;
        while (!timers.empty() && timers.begin()->first <= until) {
            auto due = timers.extract(timers.begin());
            now = due.key();
            due.mapped()();
        }
        now = until;
    }

    void setAgents(const QList<ExpressionAgent>& agents)
    {
        ExpressionWorkspace workspace = hub.state->userData().workspace();
        workspace.agents = agents;
        hub.state->userData().setWorkspace(workspace);
    }

    // Every name and description assistive technology can reach from `interface` down.
    static QStringList accessibleTexts(QAccessibleInterface* interface)
    {
        QStringList texts;
        if (!interface)
            return texts;
        for (const QAccessible::Text kind : { QAccessible::Name, QAccessible::Description })
            if (const QString text = interface->text(kind); !text.isEmpty())
                texts.append(text);
        for (int i = 0; i < interface->childCount(); ++i)
            texts += accessibleTexts(interface->child(i));
        return texts;
    }

    // Presses as a screen reader does, through the control's accessible action.
    static void press(QWidget* control)
    {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(interface && interface->actionInterface());
        interface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    testing::ShellTestHub hub;
    std::unique_ptr<TarvoRootViewModel> root;
    std::unique_ptr<HomePageHostModel> host;
    std::multimap<int, std::function<void()>> timers;
    int now = 0;
};

// The cast feature as the tray's menu reads it: its parked casts, and the resumes asked of it.
struct ParkedCasts final : ContentActionHubService {
    QList<VoiceCommandPreviewPendingEntry> casts;
    QList<QUuid> resumedCasts;
    QList<QUuid> resumedVoiceCommands;
    void migrateLegacyUnknownOutcomesForCurrentScope() override { }
    void reconcileInterrupted(const std::optional<QString>&, const QString&) override { }
    void restoreRestartedUnknownOutcomeIfNeeded() override { }
    void refreshPendingVoiceCommandTasks() override { }
    void refreshPendingCastTasks() override { }
    void resumePendingVoiceCommandTask(const QUuid& id) override { resumedVoiceCommands.append(id); }
    void resumePendingCastTask(const QUuid& id) override { resumedCasts.append(id); }
    QList<VoiceCommandPreviewPendingEntry> pendingCastTasks() const override { return casts; }
    bool canResumePendingCastTask() const override { return true; }
};

// A desktop without a tray has no menu of parked work: the Home page lists the parked voice
// commands and casts, each named by what it holds (two of the same minute read apart), above
// everything else; a button resumes its task as the tray's entry does, by the keyboard too; the
// section goes once nothing is parked.
TEST_F(HomePageHost, ParkedVoiceCommandsAndCastsAreOfferedOnTheHomePageByWhatTheyHold)
{
    auto owned = std::make_unique<ParkedCasts>();
    ParkedCasts* feature = owned.get();
    hub.state->services().contentActions = std::move(owned);
    const QDateTime minute = QDateTime::currentDateTimeUtc();
    const VoiceCommandPreviewPendingEntry shopping { QUuid::createUuid(), minute, { QStringLiteral("Shopping list"), QStringLiteral("Buy milk") } };
    const VoiceCommandPreviewPendingEntry dentist { QUuid::createUuid(), minute, { QStringLiteral("<b>Dentist</b>") } };
    const VoiceCommandPreviewPendingEntry command { QUuid::createUuid(), minute, { QStringLiteral("Call Ana") } };
    feature->casts = { shopping, dentist };
    hub.state->panels().setPendingVozudiRidiTasks({ command });

    HomePageWidget page(*host);
    page.resize(1000, 900);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.refresh();
    HomeParkedWorkCard* card = page.parkedWorkCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(page.layout()->indexOf(card), 0) << "above everything else";
    const QList<QAbstractButton*> casts = card->findChildren<QAbstractButton*>(QStringLiteral("home-parked-cast"));
    ASSERT_EQ(casts.size(), 2);
    EXPECT_TRUE(casts[0]->accessibleName().startsWith(QStringLiteral("Pending Zoze: Shopping list +1 \u00b7 ")))
        << casts[0]->accessibleName().toStdString();
    EXPECT_TRUE(casts[1]->accessibleName().startsWith(QStringLiteral("Pending Zoze: <b>Dentist</b> \u00b7 ")))
        << "a plan's text as it stands: " << casts[1]->accessibleName().toStdString();
    const QList<QAbstractButton*> commands = card->findChildren<QAbstractButton*>(QStringLiteral("home-parked-voice-command"));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands[0]->accessibleName().startsWith(QStringLiteral("Pending Vozudi Ridi: Call Ana")));

    KeyboardFocus::giveFocus(*casts[1], true);
    QTest::keyClick(casts[1], Qt::Key_Space);
    EXPECT_EQ(feature->resumedCasts, QList<QUuid> { dentist.id });
    press(commands[0]);
    EXPECT_EQ(feature->resumedVoiceCommands, QList<QUuid> { command.id });

    // Resumed and no longer parked: the section follows the hub.
    feature->casts.clear();
    hub.state->panels().setPendingVozudiRidiTasks({});
    ASSERT_TRUE(testing::waitUntil([&] { return !page.parkedWorkCard(); }, "the section gone"));
}

// Home names a parked task's day in the chosen language, as the tray does, on a desktop that
// speaks another.
TEST_F(HomePageHost, AParkedTasksDateOnHomeReadsInTheInterfaceLanguage)
{
    struct DefaultLocale {
        QLocale saved;
        ~DefaultLocale() { QLocale::setDefault(saved); }
    } restore;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    AppSettings settings = hub.state->settingsModel().value();
    settings.interfaceLanguage = InterfaceLanguage::german;
    hub.state->settingsModel().setValue(settings);
    hub.state->panels().setPendingVozudiRidiTasks({ { QUuid::createUuid(), QDateTime(QDate(2026, 3, 5), QTime(14, 7)), { QStringLiteral("Anruf") } } });

    const QList<HomeParkedWorkCard::Section> sections = host->parkedWork();
    ASSERT_EQ(sections.size(), 1);
    ASSERT_EQ(sections[0].entries.size(), 1);
    EXPECT_EQ(sections[0].entries[0].title, QStringLiteral("Anruf \u00b7 5. M\u00e4rz 2026, 14:07:00"));
}

// Many parked casts, one of them named by a headline longer than the window: the section's
// buttons go on as many lines as they need and the page keeps its window's width, each button
// whole inside the card, in reading order.
TEST_F(HomePageHost, ManyParkedCastsWrapOntoLinesAndThePageKeepsItsWindowsWidth)
{
    auto owned = std::make_unique<ParkedCasts>();
    ParkedCasts* feature = owned.get();
    hub.state->services().contentActions = std::move(owned);
    const QDateTime minute = QDateTime::currentDateTimeUtc();
    for (const char* headline : { "Pack the tent", "Charge the lamps", "Book the campsite", "Buy gas canisters", "Check the weather",
             "Print the map", "Tell the neighbours about the trip and ask them to water the plants while we are away for the week" })
        feature->casts.append({ QUuid::createUuid(), minute, { QString::fromLatin1(headline) } });

    HomePageWidget page(*host);
    page.resize(1120, 900);
    page.show();
    page.refresh();
    HomeParkedWorkCard* card = page.parkedWorkCard();
    ASSERT_TRUE(card);
    ASSERT_TRUE(testing::waitUntil([&] { return card->width() > 0; }, "the card laid out"));
    EXPECT_EQ(page.width(), 1120) << "the parked row widened the page";
    EXPECT_LE(page.minimumSizeHint().width(), 1120);
    const QList<QAbstractButton*> casts = card->findChildren<QAbstractButton*>(QStringLiteral("home-parked-cast"));
    ASSERT_EQ(casts.size(), 7);
    QSet<int> lines;
    for (int index = 0; index < casts.size(); ++index) {
        const QRect place(casts[index]->mapTo(card, QPoint(0, 0)), casts[index]->size());
        EXPECT_TRUE(card->rect().contains(place)) << index << " outside the card";
        lines.insert(place.top());
        if (index > 0) {
            const QRect before(casts[index - 1]->mapTo(card, QPoint(0, 0)), casts[index - 1]->size());
            EXPECT_TRUE(place.top() > before.top() || (place.top() == before.top() && place.left() > before.right()))
                << index << " out of reading order";
        }
    }
    EXPECT_GT(lines.size(), 1) << "everything on one line";
}

TEST_F(HomePageHost, WithoutAssistantsThePageStillHasItsFallbacks)
{
    HomeDashboardView view;
    ExpressionWorkspace empty;
    HomePageHostModel::fillAssistantInputs(view, empty, InterfaceLanguage::english);
    EXPECT_EQ(view.inputShortcut, Hotkey::doubleTapCommand());
    EXPECT_EQ(view.dictationMode, DictationMode::fast);
    EXPECT_FALSE(view.expressionPolishAgentID);
    EXPECT_FALSE(view.quickCommandAgentID);
    EXPECT_FALSE(view.contentActionsAgentID);
    EXPECT_FALSE(view.crossLanguageShortcut);
    EXPECT_EQ(view.quickCommandUsageCount, 0);
    EXPECT_EQ(view.contentActionsUsageCount, 0);
    EXPECT_FALSE(view.translationTargetName);
    EXPECT_TRUE(view.snippets.isEmpty());
}

TEST_F(HomePageHost, TheBuiltInAssistantsFeedTheCards)
{
    QList<ExpressionAgent> agents = ExpressionAgent::defaultBuiltIns(InterfaceLanguage::english);
    for (ExpressionAgent& agent : agents) {
        if (agent.id == built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::voiceWorkflow))
            agent.usageCount = 7;
        if (agent.id == built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage))
            agent.translationTargetLanguage = TranslationTargetLanguage::japanese;
    }
    setAgents(agents);
    const HomeDashboardView view = host->dashboardView();
    EXPECT_EQ(view.primaryCardHeight, 260);
    EXPECT_EQ(view.secondaryCardHeight, 176);
    EXPECT_EQ(view.expressionPolishAgentID, built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::messagePolish));
    EXPECT_EQ(view.contentActionsAgentID, built_in_expression_agent_kind::legacySmartTranslateID());
    EXPECT_EQ(view.quickCommandUsageCount, 7);
    ASSERT_TRUE(view.translationTargetName);
    EXPECT_FALSE(view.translationTargetName->isEmpty());
}

TEST_F(HomePageHost, TheModeSwitchSavesAndLogsOnlyAChange)
{
    setAgents(ExpressionAgent::defaultBuiltIns(InterfaceLanguage::english));
    host->setDictationMode(DictationMode::fast);
    EXPECT_FALSE(hub.eventNames().contains("dictation_mode_changed"));
    host->setDictationMode(DictationMode::enhanced);
    EXPECT_EQ(host->dashboardView().dictationMode, DictationMode::enhanced);
    const QStringList names = hub.eventNames();
    ASSERT_EQ(names.count("dictation_mode_changed"), 1);
    const qsizetype index = names.indexOf("dictation_mode_changed");
    EXPECT_EQ(hub.textParameter(index, "mode"), "enhanced");
    EXPECT_EQ(hub.textParameter(index, "surface"), "home");
}

TEST_F(HomePageHost, ANewerToastGetsItsOwnThreeSeconds)
{
    host->showDashboardToast("first");
    advance(2000);
    host->showDashboardToast("second");
    EXPECT_EQ(root->dashboardToast(), "second");
    advance(1000);
    EXPECT_EQ(root->dashboardToast(), "second");
    advance(1999);
    EXPECT_EQ(root->dashboardToast(), "second");
    advance(1);
    EXPECT_EQ(root->dashboardToast(), std::nullopt);

    // Closed by hand, then its timer: nothing more happens.
    host->showDashboardToast("third");
    host->dismissToast();
    root->setDashboardToast(QStringLiteral("shown by the root"));
    advance(3000);
    EXPECT_EQ(root->dashboardToast(), "shown by the root");
}

TEST_F(HomePageHost, TheOpenPageMovesOnAtLocalMidnight)
{
    // A host whose clock stands a minute before midnight in Berlin.
    timers.clear();
    HomePageHostModel::Hooks hooks;
    hooks.zone = home_test::kBerlin;
    hooks.clock = [] { return QDateTime(QDate(2026, 3, 28), QTime(23, 59), home_test::kBerlin); };
    std::optional<int> delay;
    hooks.schedule = [&](int milliseconds, std::function<void()>) {
        if (!delay)
            delay = milliseconds;
    };
    HomePageHostModel midnightHost(*root, hooks);
    ASSERT_TRUE(delay);
    EXPECT_EQ(*delay, 61000);
}

TEST_F(HomePageHost, TheDismissedTutorialCardStaysHiddenAfterARelaunch)
{
    ASSERT_TRUE(host->showsTutorialCard());
    host->tutorialCard().runAccept();
    EXPECT_TRUE(root->isOnboardingPresented());
    EXPECT_EQ(root->onboardingEntryMode(), TarvoRootViewModel::OnboardingEntryMode::initialSetup);
    EXPECT_EQ(root->onboardingSheetKind(), TarvoRootViewModel::OnboardingSheetKind::setupSheet) << "the card opens the setup sheet";
    EXPECT_TRUE(host->showsTutorialCard());

    host->tutorialCard().runDismiss();
    EXPECT_FALSE(host->showsTutorialCard());
    EXPECT_EQ(root->dashboardToast(), "Tutorial closed.");
    EXPECT_EQ(hub.eventNames(), (QStringList { "home_interaction", "home_interaction" }));
    EXPECT_EQ(hub.textParameter(1, "action"), "tutorial_card_dismissed");

    makeHost();
    EXPECT_FALSE(host->showsTutorialCard());
}

TEST_F(HomePageHost, ARunOfVozudiRidiHidesTheTutorialCard)
{
    HomeWorkflowActivitySnapshot activity = hub.state->userData().homeWorkflowActivitySnapshot();
    activity.successfulRunCount = 1;
    hub.state->userData().setHomeWorkflowActivitySnapshot(activity);
    EXPECT_FALSE(host->showsTutorialCard());
}

TEST_F(HomePageHost, SnippetCallbacksPresentTheManagerLast)
{
    struct Seen {
        QString source;
        bool composer = false;
    };
    std::optional<Seen> seen;
    QObject::connect(root.get(), &TarvoRootViewModel::stateChanged, [&] {
        if (root->isCommonTextManagerPresented() && !seen)
            seen = Seen { root->commonTextEntrySource(), root->startsCommonTextComposer() };
    });
    host->dashboardView().onAddSnippet();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->source, "home_snippet_add");
    EXPECT_TRUE(seen->composer);
    EXPECT_EQ(hub.textParameter(0, "action"), "snippet_add_opened");

    root->setCommonTextManagerPresented(false);
    seen.reset();
    host->dashboardView().onManageSnippets();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->source, "home_snippet_manage");
    EXPECT_FALSE(seen->composer);
}

TEST_F(HomePageHost, ThePeriodChipSwitchesTheRootWindowAndTheSavingsWindow)
{
    host->dashboardView().selectMetricWindow(TarvoTrendWindow::sevenDays);
    EXPECT_EQ(root->trendWindow(), TarvoTrendWindow::sevenDays);
    EXPECT_EQ(host->dashboardView().metricWindow, TarvoTrendWindow::sevenDays);
    EXPECT_EQ(hub.eventNames(), QStringList { "home_interaction" });
    EXPECT_EQ(hub.textParameter(0, "action"), "period_selected");
    EXPECT_EQ(hub.textParameter(0, "feature"), "seven_days");
    EXPECT_EQ(hub.textParameter(0, "surface"), "home_dashboard");
}

TEST_F(HomePageHost, ThePageRedrawsWhenThePeriodChanges)
{
    HomePageWidget page(*host);
    page.resize(1100, 1800);
    page.show();
    ASSERT_TRUE(page.tutorialCard());
    page.dashboard()->periodChips()[2]->click();
    QApplication::processEvents();
    EXPECT_EQ(page.dashboard()->view().metricWindow, TarvoTrendWindow::all);
    host->tutorialCard().runDismiss();
    QApplication::processEvents();
    EXPECT_FALSE(page.tutorialCard());
    ASSERT_TRUE(page.toast());
    EXPECT_EQ(page.toast()->model().message, "Tutorial closed.");
}

// A change the page follows on its own (here the language, which every part of the dashboard
// shows) is drawn one part of the dashboard per turn of the event loop, the first in the page's
// own turn; a redraw asked for now draws it whole.
TEST_F(HomePageHost, AChangeIsDrawnAPartOfTheDashboardPerTurn)
{
    HomePageWidget page(*host);
    page.resize(1100, 1800);
    page.show();
    ASSERT_EQ(page.dashboard()->partsWaiting(), 0);
    AppSettings settings = hub.state->settingsModel().value();
    settings.interfaceLanguage = InterfaceLanguage::german;
    hub.state->settingsModel().setValue(settings);
    QCoreApplication::sendPostedEvents(&page, QEvent::MetaCall);
    EXPECT_EQ(page.dashboard()->view().language, InterfaceLanguage::german);
    EXPECT_EQ(page.dashboard()->partsWaiting(), HomeDashboardWidget::partCount - 1);
    ASSERT_TRUE(testing::waitUntil([&] { return page.dashboard()->partsWaiting() == 0; }, "the dashboard's other parts"));

    settings.interfaceLanguage = InterfaceLanguage::english;
    hub.state->settingsModel().setValue(settings);
    page.refresh();
    EXPECT_EQ(page.dashboard()->view().language, InterfaceLanguage::english);
    EXPECT_EQ(page.dashboard()->partsWaiting(), 0);
}

// The tutorial card is made anew with each drawing of the page: its button that holds the focus
// (the one whose setup sheet is open) keeps it in the new card, so the sheet gives the keyboard
// back to it on closing.
TEST_F(HomePageHost, TheTutorialCardsFocusedButtonKeepsTheFocusThroughARedraw)
{
    HomePageWidget page(*host);
    page.resize(1100, 1800);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_TRUE(page.tutorialCard());
    const QList<QAbstractButton*> buttons = page.tutorialCard()->findChildren<QAbstractButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    QAbstractButton* accept = buttons.first();
    KeyboardFocus::giveFocus(*accept, true);
    const QString name = accept->accessibleName().isEmpty() ? accept->text() : accept->accessibleName();
    page.dashboard()->periodChips()[2]->click();
    QApplication::processEvents();
    auto* focused = qobject_cast<QAbstractButton*>(page.focusWidget());
    ASSERT_TRUE(focused);
    EXPECT_NE(focused, accept) << "the card was not made again: the case shows nothing";
    EXPECT_TRUE(page.tutorialCard()->isAncestorOf(focused));
    EXPECT_EQ(focused->accessibleName().isEmpty() ? focused->text() : focused->accessibleName(), name);
    EXPECT_TRUE(KeyboardFocus::cameByKeyboard(*focused));
}

// Each card's edit button is named after its feature and opens that feature's built-in
// assistant in the assistant editor, voice commands included, whether clicked or pressed the
// way a screen reader or the keyboard's Space does; each opening reports the feature.
TEST_F(HomePageHost, EachEditButtonNamesItsFeatureAndOpensItsAssistant)
{
    setAgents(ExpressionAgent::defaultBuiltIns(InterfaceLanguage::english));
    HomePageWidget page(*host);
    page.resize(1100, 1800);
    page.show();
    const HomeDashboardView view = host->dashboardView();
    struct Case {
        QString feature;
        BuiltInExpressionAgentKind opens;
        const char* reported;
    };
    const std::vector<Case> cases { { view.inputTitle(), BuiltInExpressionAgentKind::messagePolish, "dictation" },
        { view.quickCommandTitle(), BuiltInExpressionAgentKind::voiceWorkflow, "intent" },
        { view.crossLanguageTitle(), BuiltInExpressionAgentKind::crossLanguage, "translation" },
        { view.contentActionsTitle(), BuiltInExpressionAgentKind::smartTranslate, "actions" } };
    // The page is drawn again after each opening: the buttons are found afresh, the visible ones.
    const auto editButtons = [&] {
        QList<QAbstractButton*> buttons = page.findChildren<QAbstractButton*>(QStringLiteral("home-capability-edit"));
        buttons.removeIf([&](QAbstractButton* button) { return !button->isVisibleTo(&page); });
        return buttons;
    };
    ASSERT_EQ(editButtons().size(), qsizetype(cases.size()));
    for (const bool byAccessibleAction : { false, true }) {
        for (const Case& expected : cases) {
            SCOPED_TRACE(expected.feature.toStdString() + (byAccessibleAction ? " pressed" : " clicked"));
            const QString name = QStringLiteral("Edit ") + expected.feature;
            QAbstractButton* button = nullptr;
            for (QAbstractButton* candidate : editButtons())
                if (QAccessible::queryAccessibleInterface(candidate)->text(QAccessible::Name) == name)
                    button = candidate;
            ASSERT_TRUE(button) << "no button is read as " << name.toStdString();
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            EXPECT_FALSE(accessible->state().disabled);
            EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Opens the assistant editor"));
            EXPECT_EQ(button->toolTip(), accessible->text(QAccessible::Description));

            root->setEditingAgent(std::nullopt);
            hub.analytics->events.clear();
            if (byAccessibleAction)
                press(button);
            else
                button->click();
            // A screen reader's press is the button's animated click, a moment later.
            ASSERT_TRUE(testing::waitUntil([&] { return root->editingAgent().has_value(); }, "the editor opened"));
            EXPECT_EQ(root->editingAgent()->id, built_in_expression_agent_kind::id(expected.opens));
            EXPECT_TRUE(root->editingAgent()->isBuiltIn);
            EXPECT_EQ(root->page(), TarvoPage::dashboard);
            ASSERT_FALSE(hub.eventNames().isEmpty());
            EXPECT_EQ(hub.eventNames().first(), "home_interaction");
            EXPECT_EQ(hub.textParameter(0, "action"), "feature_settings_opened");
            EXPECT_EQ(hub.textParameter(0, "feature"), QLatin1String(expected.reported));
        }
    }
}

// What the tutorial card says reaches assistive technology, and its dismissal's toast is an
// alert read by its message: a screen reader speaks an alert as it is shown.
TEST_F(HomePageHost, TheTutorialCardAndItsToastReachAssistiveTechnology)
{
    HomePageWidget page(*host);
    page.resize(1100, 1800);
    page.show();
    ASSERT_TRUE(page.tutorialCard());
    const VenkalDashboardPromptCardModel card = host->tutorialCard();
    const QStringList shown = accessibleTexts(QAccessible::queryAccessibleInterface(&page));
    for (const QString& text : { card.eyebrow, card.title, card.detail })
        EXPECT_TRUE(shown.contains(text)) << text.toStdString();

    press(page.tutorialCard()->findChild<QAbstractButton*>(QStringLiteral("dashboard-prompt-card-dismiss")));
    ASSERT_TRUE(testing::waitUntil([&] { return page.toast() != nullptr; }, "the toast"));

    QAccessibleInterface* toast = QAccessible::queryAccessibleInterface(page.toast());
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->role(), QAccessible::AlertMessage);
    EXPECT_EQ(toast->text(QAccessible::Name), QStringLiteral("Tutorial closed."));
    EXPECT_FALSE(toast->state().invisible);
}

// The cards above the dashboard read as showing only while in view, as its own parts do: scrolled
// to History, the parked work and the tutorial card lie a screen above, with their buttons.
TEST_F(HomePageHost, TheCardsAboveTheDashboardReadAsShowingOnlyWhileInView)
{
    hub.state->panels().setPendingVozudiRidiTasks(
        { { QUuid::createUuid(), QDateTime::currentDateTimeUtc(), { QStringLiteral("Call Ana") } } });
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(1120, 480);
    auto* page = new HomePageWidget(*host);
    area.setWidget(page);
    area.show();
    ASSERT_TRUE(page->tutorialCard());
    ASSERT_TRUE(page->parkedWorkCard());
    // Read through its ancestors: a part out of view hides what it holds.
    const auto showing = [&](QWidget* control) {
        for (QWidget* up = control; up && up != page; up = up->parentWidget()) {
            if (QAccessible::queryAccessibleInterface(up)->state().invisible)
                return false;
        }
        return control != nullptr;
    };
    const auto cardsButtons = [&] {
        return QList<QWidget*> { page->tutorialCard()->findChild<QAbstractButton*>(QStringLiteral("dashboard-prompt-card-dismiss")),
            page->parkedWorkCard()->findChild<QAbstractButton*>(QStringLiteral("home-parked-voice-command")) };
    };
    ASSERT_TRUE(testing::waitUntil([&] {
        const QList<QWidget*> buttons = cardsButtons();
        return std::all_of(buttons.cbegin(), buttons.cend(), showing);
    }, "at the top: both cards' buttons shown"));
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 480) << "the page must reach a screen below its top";
    bar->setValue(bar->maximum());
    EXPECT_TRUE(testing::waitUntil([&] {
        const QList<QWidget*> buttons = cardsButtons();
        return std::none_of(buttons.cbegin(), buttons.cend(), showing);
    }, "scrolled to the end: both cards hidden"));
    bar->setValue(0);
    EXPECT_TRUE(testing::waitUntil([&] {
        const QList<QWidget*> buttons = cardsButtons();
        return std::all_of(buttons.cbegin(), buttons.cend(), showing);
    }, "back at the top: both cards shown again"));
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

// Home in the main window, reached by Tab from the sidebar: its controls come in the order they
// are read, from the tutorial card at the top down to the history at the bottom, in any
// language, and still after the page drew itself again.
TEST(HomePageInTheWindow, TabReadsThePageFromTheTopDown)
{
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::german }) {
        SCOPED_TRACE(rawValue(language).toStdString());
        testing::ShellTestHub hub;
        AppSettings settings = hub.state->settingsModel().value();
        settings.interfaceLanguage = language;
        hub.state->settingsModel().setValue(settings);
        ASSERT_TRUE(hub.state->addCommonTextSnippet(QStringLiteral("Greeting"), QStringLiteral("Hello"), QStringLiteral("test")));
        TarvoRootViewModel root(*hub.state);
        TarvoRootViewWidget view(root);
        TarvoSheetFactories sheets;
        sheets.dashboardPage = home_page_host::pageMaker();
        view.setSheetFactories(std::move(sheets));
        view.resize(1280, 900);
        view.show();
        QApplication::setActiveWindow(&view);
        ASSERT_EQ(QApplication::activeWindow(), &view);
        const auto named = [&](const QString& name) { return view.findChild<QWidget*>(name); };
        ASSERT_TRUE(testing::waitUntil([&] { return named(QStringLiteral("home-tutorial-card")) && named(QStringLiteral("history-view-all")); },
            "Home with its tutorial card and history"));
        const auto walk = [&] {
            // The stops from the divider on, by the landmark each is or lies in.
            const QStringList landmarks { QStringLiteral("home-tutorial-card"), QStringLiteral("home-period-today"),
                QStringLiteral("home-snippet-manage"), QStringLiteral("history-view-all"), QStringLiteral("history-category-all") };
            QStringList reached;
            KeyboardFocus::giveFocus(*view.divider(), true);
            for (int step = 0; step < 200 && reached.size() < landmarks.size(); ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                for (QWidget* at = QApplication::focusWidget(); at && at != &view; at = at->parentWidget()) {
                    if (landmarks.contains(at->objectName()) && !reached.contains(at->objectName())) {
                        reached.append(at->objectName());
                        break;
                    }
                }
                if (QApplication::focusWidget() == view.divider())
                    break;
            }
            EXPECT_EQ(reached, landmarks);
        };
        walk();
        // A change of what the page shows draws it again.
        ASSERT_TRUE(hub.state->addCommonTextSnippet(QStringLiteral("Sign-off"), QStringLiteral("Best"), QStringLiteral("test")));
        QPointer<QWidget> before = named(QStringLiteral("home-snippet-manage"));
        ASSERT_TRUE(testing::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !before;
        }, "Home drawn again"));
        walk();
    }
}

} // namespace
} // namespace venkal
