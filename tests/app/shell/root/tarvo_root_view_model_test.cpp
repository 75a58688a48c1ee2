#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "tests/app/shell/shell_test_hub.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

// A root view model over a test hub; quitting is recorded instead of done.
class RootViewModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Onboarding done, so showing the view opens nothing of its own.
        ExpressionWorkspace workspace = hub.state->userData().workspace();
        workspace.hasCompletedOnboarding = true;
        hub.state->userData().setWorkspace(workspace);
        TarvoRootViewModel::Hooks hooks;
        hooks.terminate = [this] { terminatedAfterEvents = hub.analytics->events.size(); };
        model = std::make_unique<TarvoRootViewModel>(*hub.state, hooks);
        hub.analytics->events.clear();
    }

    AppState& state() { return *hub.state; }

    testing::ShellTestHub hub;
    std::unique_ptr<TarvoRootViewModel> model;
    std::optional<qsizetype> terminatedAfterEvents;
};

TEST_F(RootViewModelFixture, HiddenStoredSelectionShowsAndReportsTheHomePage)
{
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");  // the test-UI switch stays off
    state().userData().setSelectedTarvoPage(TarvoPage::diagnostics);
    EXPECT_EQ(model->page(), TarvoPage::dashboard);
    EXPECT_EQ(model->visiblePages().size(), 4);
    EXPECT_TRUE(hub.analytics->events.isEmpty()) << "the shown page did not change";

    model->viewDidAppear();
    ASSERT_EQ(hub.eventNames(), QStringList { QStringLiteral("screen_view") });
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("screen_name")), QStringLiteral("dashboard"));
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("entry_source")), QStringLiteral("app_launch"));
}

TEST_F(RootViewModelFixture, NavigationAnalyticsFollowTheShownPageOnly)
{
    model->selectPage(TarvoPage::dashboard);  // already shown
    EXPECT_TRUE(hub.analytics->events.isEmpty());

    model->setAccountPopoverPresented(true);
    model->selectPage(TarvoPage::about);
    EXPECT_EQ(model->page(), TarvoPage::about);
    EXPECT_FALSE(model->isAccountPopoverPresented());
    ASSERT_EQ(hub.eventNames(), (QStringList { QStringLiteral("navigation_item_clicked"), QStringLiteral("screen_view") }));
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("target_page")), QStringLiteral("about"));
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("entry_source")), QStringLiteral("sidebar"));
    EXPECT_EQ(hub.textParameter(1, QStringLiteral("entry_source")), QStringLiteral("navigation"));

    // Internal pages with both switches: the diagnostics view event comes too.
    qputenv("VENKAL_INTERNAL_TEST_MODE", "true");
    qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", "on");
    hub.analytics->events.clear();
    model->selectPage(TarvoPage::diagnostics);
    ASSERT_EQ(hub.eventNames(), (QStringList { QStringLiteral("navigation_item_clicked"), QStringLiteral("screen_view"),
                                    QStringLiteral("diagnostics_viewed") }));
    EXPECT_EQ(hub.textParameter(2, QStringLiteral("error_log_count_bucket")), QStringLiteral("0"));

    // The switches go off: the stored selection is hidden, dashboard is shown and reported
    // when the selection is written again.
    qunsetenv("VENKAL_INTERNAL_TEST_UI_VISIBLE");
    hub.analytics->events.clear();
    state().userData().setSelectedTarvoPage(TarvoPage::benchmark);
    EXPECT_EQ(model->page(), TarvoPage::dashboard);
    ASSERT_EQ(hub.analytics->events.size(), 2);
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("target_page")), QStringLiteral("dashboard"));
}

TEST_F(RootViewModelFixture, NarrowShellFoldsTheSidebarButNeverUnfoldsIt)
{
    QList<bool> changes;
    QObject::connect(model.get(), &TarvoRootViewModel::sidebarCollapsedChanged, [&](bool folded) { changes << folded; });
    model->shellWidthChanged(900);
    EXPECT_FALSE(model->isSidebarCollapsed());
    model->shellWidthChanged(759.5);
    EXPECT_TRUE(model->isSidebarCollapsed());
    model->shellWidthChanged(1400);
    EXPECT_TRUE(model->isSidebarCollapsed());
    model->dividerGestureEnded(QPointF(30, 0));
    EXPECT_FALSE(model->isSidebarCollapsed());
    model->shellWidthChanged(760);
    EXPECT_FALSE(model->isSidebarCollapsed());
    EXPECT_EQ(changes, (QList<bool> { true, false }));
}

TEST_F(RootViewModelFixture, AccountEntryAndSignInChoiceInThisBuild)
{
    model->activateAccountEntry();
    EXPECT_TRUE(model->isFirebaseSignInChoicePresented());
    EXPECT_EQ(model->signInChoices(),
        (QList<TarvoRootViewModel::SignInChoice> { TarvoRootViewModel::SignInChoice::google, TarvoRootViewModel::SignInChoice::cancel }));
    EXPECT_EQ(model->signInChoiceMessage(),
        QStringLiteral("In this direct-download build, sign in with Google first. Guest-mode data remains isolated."));
    model->chooseSignIn(TarvoRootViewModel::SignInChoice::cancel);
    EXPECT_FALSE(model->isFirebaseSignInChoicePresented());

    state().account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("u1"), {}, {}, false });
    model->activateAccountEntry();
    EXPECT_FALSE(model->isFirebaseSignInChoicePresented());
    EXPECT_EQ(model->page(), TarvoPage::input);
}

TEST_F(RootViewModelFixture, QuitLogsBeforeTheApplicationEnds)
{
    VenkalUpdateInfo verdict;
    verdict.latestVersion = QStringLiteral("3.0");
    state().userData().setRequiredUpdateInfo(verdict);
    model->quitForRequiredUpdate();
    ASSERT_TRUE(terminatedAfterEvents.has_value());
    EXPECT_EQ(*terminatedAfterEvents, 1);
    EXPECT_EQ(hub.eventNames(), QStringList { QStringLiteral("app_force_update_action") });
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("action")), QStringLiteral("quit"));
}

TEST_F(RootViewModelFixture, SheetFollowUps)
{
    // A saved new draft switches the Studio tab and reveals it; a cancelled one changes nothing.
    ExpressionAgent draft;
    draft.id = QUuid::createUuid();
    draft.name = QStringLiteral("Draft");
    model->setPendingCreatedAgentID(draft.id);
    model->setEditingAgent(draft);
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("open_mode")), QStringLiteral("create"));
    model->agentEditorDismissed();
    EXPECT_EQ(model->agentsSection(), AgentsSection::discover);
    EXPECT_FALSE(model->pendingCreatedAgentID());

    ExpressionWorkspace workspace = state().userData().workspace();
    workspace.agents.append(draft);
    state().userData().setWorkspace(workspace);
    model->setPendingCreatedAgentID(draft.id);
    model->agentEditorDismissed();
    EXPECT_EQ(model->agentsSection(), AgentsSection::mine);
    EXPECT_EQ(model->revealCustomAgentID(), draft.id);

    model->setCommonTextEntrySource(QStringLiteral("home_snippet_add"));
    model->setStartsCommonTextComposer(true);
    model->setCommonTextManagerPresented(true);
    model->commonTextManagerDismissed();
    EXPECT_EQ(model->commonTextEntrySource(), QStringLiteral("sheet"));
    EXPECT_FALSE(model->startsCommonTextComposer());

    model->setOpensDictionaryAfterProfile(true);
    model->setDictionaryManagerEntryPoint(TarvoRootViewModel::DictionaryManagerEntryPoint::addManually);
    model->starterPackRegenerationDismissed();
    EXPECT_TRUE(model->isDictionaryManagerPresented());
    EXPECT_EQ(model->dictionaryManagerEntryPoint(), TarvoRootViewModel::DictionaryManagerEntryPoint::browse);
    EXPECT_FALSE(model->opensDictionaryAfterProfile());
}

TEST_F(RootViewModelFixture, EditorOpeningsFindTheBuiltInAssistantsByTheirFixedIdentifiers)
{
    namespace kinds = built_in_expression_agent_kind;
    // Without the voice commands' assistant in the workspace: its first-launch definition.
    ExpressionWorkspace workspace = state().userData().workspace();
    workspace.agents.removeIf([](const ExpressionAgent& agent) {
        return agent.id == kinds::id(BuiltInExpressionAgentKind::voiceWorkflow);
    });
    state().userData().setWorkspace(workspace);
    EXPECT_FALSE(model->builtInAgent(BuiltInExpressionAgentKind::smartReply));

    model->openBuiltInAgentEditor(BuiltInExpressionAgentKind::voiceWorkflow);
    ASSERT_TRUE(model->editingAgent());
    EXPECT_EQ(model->editingAgent()->id, kinds::id(BuiltInExpressionAgentKind::voiceWorkflow));
    EXPECT_EQ(model->editingAgent()->id.toString(QUuid::WithoutBraces).toUpper(),
        QStringLiteral("A1E00005-4D2B-4A00-9000-000000000005"));
    EXPECT_FALSE(model->pendingCreatedAgentID());
    model->agentEditorDismissed();

    // The workspace's own assistant wins over the first-launch definition.
    const std::optional<ExpressionAgent> dictation = model->builtInAgent(BuiltInExpressionAgentKind::messagePolish);
    ASSERT_TRUE(dictation);
    model->openBuiltInAgentEditor(BuiltInExpressionAgentKind::messagePolish);
    EXPECT_EQ(model->editingAgent(), dictation);
    model->agentEditorDismissed();

    model->beginCustomAgentCreation();
    ASSERT_TRUE(model->editingAgent());
    EXPECT_EQ(model->pendingCreatedAgentID(), model->editingAgent()->id);
    EXPECT_FALSE(model->editingAgent()->isBuiltIn);
    model->agentEditorDismissed();
    EXPECT_FALSE(model->pendingCreatedAgentID());
    EXPECT_EQ(model->agentsSection(), AgentsSection::discover) << "a draft never saved reveals nothing";
}

TEST_F(RootViewModelFixture, AvatarStyleIsTheProfilesAndDefaultsToMonogram)
{
    EXPECT_EQ(model->avatarStyle(), VenkalProfileAvatarStyle::monogram);
    ExpressionWorkspace workspace = state().userData().workspace();
    workspace.profile.avatarStyle = VenkalProfileAvatarStyle::blackcat;
    state().userData().setWorkspace(workspace);
    EXPECT_EQ(model->avatarStyle(), VenkalProfileAvatarStyle::blackcat);
}

TEST_F(RootViewModelFixture, ConnectorSetupRequestOpensTheConnectionsSheetAndIsCleared)
{
    state().panels().setVoiceWorkflowConnectorSetupRequestID(QUuid::createUuid());
    EXPECT_TRUE(model->isStudioAppConnectionsPresented());
    EXPECT_FALSE(state().panels().voiceWorkflowConnectorSetupRequestID());
}

TEST_F(RootViewModelFixture, HeroConnectorsKeepTheFirstOfEachKindInTheFixedOrder)
{
    const auto connector = [](VoiceWorkflowConnectorKind kind, const char* name) {
        VoiceWorkflowConnectorConfig config;
        config.id = QUuid::createUuid();
        config.kind = kind;
        config.displayName = QString::fromUtf8(name);
        return config;
    };
    state().panels().setVoiceWorkflowConnectors({ connector(VoiceWorkflowConnectorKind::appleMail, "Mail"),
        connector(VoiceWorkflowConnectorKind::notionAPI, "Notion one"),
        connector(VoiceWorkflowConnectorKind::notionAPI, "Notion two"),
        connector(VoiceWorkflowConnectorKind::appleNotes, "Notes") });
    QStringList names;
    for (const auto& config : model->agentHeroConnectors())
        names << config.displayName;
    EXPECT_EQ(names, (QStringList { QStringLiteral("Notes"), QStringLiteral("Notion one"), QStringLiteral("Mail") }));
}

TEST_F(RootViewModelFixture, OnboardingResetAndAutomaticPresentation)
{
    int flagResets = 0;
    TarvoRootViewModel::Hooks hooks;
    hooks.resetOnboardingDemoFlags = [&](VenkalOnboardingProgress&) { ++flagResets; };
    TarvoRootViewModel resetting(*hub.state, hooks);
    resetting.setOnboardingResetConfirmationPresented(true);
    const QUuid before = resetting.onboardingPresentationID();
    resetting.confirmOnboardingReset();
    EXPECT_EQ(flagResets, 1);
    EXPECT_FALSE(resetting.isOnboardingResetConfirmationPresented());
    EXPECT_TRUE(resetting.isOnboardingPresented());
    EXPECT_NE(resetting.onboardingPresentationID(), before);
    EXPECT_EQ(hub.eventNames().first(), QStringLiteral("home_interaction"));

    // Completing onboarding dismisses an initial-setup presentation, never a preview.
    ExpressionWorkspace workspace = state().userData().workspace();
    workspace.hasCompletedOnboarding = false;
    workspace.hasDismissedOnboarding = false;
    state().userData().setWorkspace(workspace);
    resetting.presentOnboarding(TarvoRootViewModel::OnboardingEntryMode::preview);
    workspace.hasCompletedOnboarding = true;
    state().userData().setWorkspace(workspace);
    EXPECT_TRUE(resetting.isOnboardingPresented());
}

TEST_F(RootViewModelFixture, EachOpenerPresentsItsOwnOnboarding)
{
    TarvoRootViewModel root(*hub.state);
    // The reset, the About page and a first run keep the first-run flow.
    root.confirmOnboardingReset();
    EXPECT_EQ(root.onboardingSheetKind(), TarvoRootViewModel::OnboardingSheetKind::firstRun);
    const QUuid first = root.onboardingPresentationID();
    // The diagnostics page previews the setup sheet, a presentation of its own.
    root.presentSetupSheetPreview();
    EXPECT_EQ(root.onboardingSheetKind(), TarvoRootViewModel::OnboardingSheetKind::setupSheet);
    EXPECT_EQ(root.onboardingEntryMode(), TarvoRootViewModel::OnboardingEntryMode::preview);
    EXPECT_NE(root.onboardingPresentationID(), first);
    root.presentOnboarding();
    EXPECT_EQ(root.onboardingSheetKind(), TarvoRootViewModel::OnboardingSheetKind::firstRun);
}

// What the start opens by itself follows what the workspace records: a first run where nothing
// is decided, the setup sheet where a run ended with it open (its progress saved, no decision:
// the first run over it would forget the progress once closed), nothing once the onboarding was
// closed or finished.
TEST_F(RootViewModelFixture, TheStartOpensTheOnboardingTheWorkspaceLeftOff)
{
    ExpressionWorkspace::OnboardingProgress onProfile;
    onProfile.stepRawValue = 6;
    onProfile.draftProfile.displayName = QStringLiteral("Ana");
    const struct {
        const char* left;
        bool completed;
        bool dismissed;
        bool progress;
        std::optional<TarvoRootViewModel::OnboardingSheetKind> opened;
    } cases[] = {
        { "nothing decided", false, false, false, TarvoRootViewModel::OnboardingSheetKind::firstRun },
        { "the setup sheet open", false, false, true, TarvoRootViewModel::OnboardingSheetKind::setupSheet },
        { "the setup sheet closed", false, true, true, std::nullopt },
        { "the first run closed", false, true, false, std::nullopt },
        { "onboarding finished", true, false, false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        ExpressionWorkspace workspace = state().userData().workspace();
        workspace.hasCompletedOnboarding = c.completed;
        workspace.hasDismissedOnboarding = c.dismissed;
        workspace.onboardingProgress = c.progress ? std::optional(onProfile) : std::nullopt;
        state().userData().setWorkspace(workspace);
        TarvoRootViewModel started(*hub.state);
        started.viewDidAppear();
        EXPECT_EQ(started.isOnboardingPresented(), c.opened.has_value());
        if (c.opened) {
            EXPECT_EQ(started.onboardingSheetKind(), *c.opened);
            EXPECT_EQ(started.onboardingEntryMode(), TarvoRootViewModel::OnboardingEntryMode::initialSetup);
        }
    }
}

// The window appears again whenever it comes back from minimized (a second start, the task bar):
// the onboarding shown over it, the start's own or one opened by hand, is the same presentation
// after it. A new one replaced the sheet, and the sheet's close was recorded as the person's.
TEST_F(RootViewModelFixture, TheWindowAppearingAgainKeepsTheOnboardingItShows)
{
    ExpressionWorkspace workspace = state().userData().workspace();
    workspace.hasCompletedOnboarding = false;
    workspace.hasDismissedOnboarding = false;
    workspace.onboardingProgress = std::nullopt;
    state().userData().setWorkspace(workspace);
    using Mode = TarvoRootViewModel::OnboardingEntryMode;
    for (const std::optional<Mode> openedByHand : { std::optional<Mode>(), std::optional(Mode::preview) }) {
        SCOPED_TRACE(openedByHand ? "opened by hand" : "the start's own");
        TarvoRootViewModel root(*hub.state);
        if (openedByHand)
            root.presentOnboarding(*openedByHand);
        root.viewDidAppear();
        ASSERT_TRUE(root.isOnboardingPresented());
        const QUuid shown = root.onboardingPresentationID();
        const Mode mode = root.onboardingEntryMode();
        root.viewDidAppear();
        EXPECT_TRUE(root.isOnboardingPresented());
        EXPECT_EQ(root.onboardingPresentationID(), shown);
        EXPECT_EQ(root.onboardingEntryMode(), mode);
    }
}

}  // namespace
}  // namespace venkal
