#pragma once

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/design/images/venkal_profile_avatar_style.h"
#include "app/design/venkal_brand_icon_asset.h"
#include "app/home/home_history_category.h"
#include "app/shell/pages/agents_section.h"
#include "app/shell/pages/tarvo_trend_metric.h"
#include "app/shell/pages/tarvo_trend_window.h"
#include "app/shell/root/page_scroll_positions.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_page.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "insertion/writeback/coordinator/writeback_fixture_launcher.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

class AdmissionClock;
class AppState;
class VenkalOnboardingProgress;
enum class InterfaceLanguage;

// The main window's root view as plain state: the fields the pages of the window read and
// write, the values derived from them and from the hub, and the reactions to the hub and to
// the user. The widget (TarvoRootViewWidget) draws from it and forwards events to it; tests
// drive it without a window.
//
// `page` is what the window shows and reports: the stored selection when it is visible,
// else the Home page. Navigation analytics follow changes of `page` only.
class TarvoRootViewModel : public QObject {
    Q_OBJECT
public:
    // The root view's vocabularies of the sheets it presents.
    enum class DictionaryManagerEntryPoint { browse, addManually };
    enum class OnboardingEntryMode { initialSetup, preview };
    // Which onboarding a presentation shows: the first-run flow, or the step-by-step setup
    // sheet (the Home tutorial card, the diagnostics preview).
    enum class OnboardingSheetKind { firstRun, setupSheet };
    using WritebackFixtureLaunchResult = venkal::WritebackFixtureLaunchResult;
    enum class ResolvedLook { dark, light, creative };
    // The buttons of the sign-in method dialog, in order.
    enum class SignInChoice { google, apple, cancel };

    static constexpr double autoCollapseWidth = 760.0;
    // How long the contact row confirms a copy, on the continuous clock.
    static constexpr double contactCopyConfirmationSeconds = 3.0;
    static constexpr const char* requiredUpdateSource = "required_update_overlay";

    // What the model does outside the hub, replaceable in tests.
    struct Hooks {
        // Ends the application through its normal quit (the termination sequence runs).
        std::function<void()> terminate;
        // Clears the onboarding demo and tutorial-card flags of the progress record; each of the
        // three is written false when none is given.
        std::function<void(VenkalOnboardingProgress&)> resetOnboardingDemoFlags;
        // The continuous clock (time asleep counts) of the contact copy's confirmation; the
        // system's when none is given.
        std::shared_ptr<AdmissionClock> continuousClock;
    };

    explicit TarvoRootViewModel(AppState& state, QObject* parent = nullptr);
    TarvoRootViewModel(AppState& state, Hooks hooks, QObject* parent = nullptr);
    ~TarvoRootViewModel() override;

    AppState& state() const { return m_state; }
    // The onboarding's device-wide flags, over the hub's standard defaults; one for the life of
    // the root view.
    VenkalOnboardingProgress& onboardingProgress() const { return *m_onboardingProgress; }

    // ---- View state, in the order the root view declares it

    bool isSidebarCollapsed() const { return m_isSidebarCollapsed; }
    void setSidebarCollapsed(bool value);
    bool isSidebarDividerHovering() const { return m_isSidebarDividerHovering; }
    void setSidebarDividerHovering(bool value);
    const std::optional<ExpressionAgent>& editingAgent() const { return m_editingAgent; }
    // A change to an assistant logs the editor's opening ("edit" for one the workspace holds).
    void setEditingAgent(const std::optional<ExpressionAgent>& agent);
    const std::optional<QUuid>& pendingCreatedAgentID() const { return m_pendingCreatedAgentID; }
    void setPendingCreatedAgentID(const std::optional<QUuid>& value);
    const std::optional<QUuid>& revealCustomAgentID() const { return m_revealCustomAgentID; }
    // The Studio's Mine section clears the request once it brought the card into view.
    void setRevealCustomAgentID(const std::optional<QUuid>& value);
    bool isAccountPopoverPresented() const { return m_isAccountPopoverPresented; }
    void setAccountPopoverPresented(bool value);
    // One store for the life of the model, so every rebuild of the view finds it.
    PageScrollPositions& pageScrollPositions() { return m_pageScrollPositions; }
    bool isDictionaryBootstrapPresented() const { return m_isDictionaryBootstrapPresented; }
    void setDictionaryBootstrapPresented(bool value);
    bool isDictionaryManagerPresented() const { return m_isDictionaryManagerPresented; }
    void setDictionaryManagerPresented(bool value);
    DictionaryManagerEntryPoint dictionaryManagerEntryPoint() const { return m_dictionaryManagerEntryPoint; }
    void setDictionaryManagerEntryPoint(DictionaryManagerEntryPoint value);
    // The dictionary sheets' windows while they are shown, kept here as the profile sheet's is.
    QObject* dictionaryManagerSheet() const { return m_dictionaryManagerSheet; }
    void setDictionaryManagerSheet(QObject* sheet) { m_dictionaryManagerSheet = sheet; }
    QObject* dictionaryBootstrapSheet() const { return m_dictionaryBootstrapSheet; }
    void setDictionaryBootstrapSheet(QObject* sheet) { m_dictionaryBootstrapSheet = sheet; }
    bool isCommonTextManagerPresented() const { return m_isCommonTextManagerPresented; }
    void setCommonTextManagerPresented(bool value);
    bool startsCommonTextComposer() const { return m_startsCommonTextComposer; }
    void setStartsCommonTextComposer(bool value);
    QString commonTextEntrySource() const { return m_commonTextEntrySource; }
    void setCommonTextEntrySource(const QString& value);
    // The snippet manager's window while it is shown.
    QObject* commonTextManagerSheet() const { return m_commonTextManagerSheet; }
    void setCommonTextManagerSheet(QObject* sheet) { m_commonTextManagerSheet = sheet; }
    // The assistant editor shown for `editingAgent`.
    QObject* agentEditorSheet() const { return m_agentEditorSheet; }
    void setAgentEditorSheet(QObject* sheet) { m_agentEditorSheet = sheet; }
    bool isOnboardingPresented() const { return m_isOnboardingPresented; }
    void setOnboardingPresented(bool value);
    const std::optional<QString>& dashboardToast() const { return m_dashboardToast; }
    void setDashboardToast(const std::optional<QString>& message);
    QUuid dashboardToastID() const { return m_dashboardToastID; }
    bool isOnboardingResetConfirmationPresented() const { return m_isOnboardingResetConfirmationPresented; }
    void setOnboardingResetConfirmationPresented(bool value);
    bool isInstallDMGPreviewPresented() const { return m_isInstallDMGPreviewPresented; }
    void setInstallDMGPreviewPresented(bool value);
    // The installer preview on screen for that flag; its end calls `installDMGPreviewDismissed`.
    QObject* installDMGPreviewSheet() const { return m_installDMGPreviewSheet; }
    void setInstallDMGPreviewSheet(QObject* sheet) { m_installDMGPreviewSheet = sheet; }
    void installDMGPreviewDismissed();
    OnboardingEntryMode onboardingEntryMode() const { return m_onboardingEntryMode; }
    OnboardingSheetKind onboardingSheetKind() const { return m_onboardingSheetKind; }
    QUuid onboardingPresentationID() const { return m_onboardingPresentationID; }
    bool isStarterPackRegenerationPresented() const { return m_isStarterPackRegenerationPresented; }
    void setStarterPackRegenerationPresented(bool value);
    // The profile sheet's window while it is shown: kept here so that a rebuilt view finds it.
    QObject* starterPackRegenerationSheet() const { return m_starterPackRegenerationSheet; }
    void setStarterPackRegenerationSheet(QObject* sheet) { m_starterPackRegenerationSheet = sheet; }
    // The onboarding window while it is shown; its presentation identifier tells a new
    // presentation from the one shown.
    QObject* onboardingSheet() const { return m_onboardingSheet; }
    void setOnboardingSheet(QObject* sheet) { m_onboardingSheet = sheet; }
    bool isStudioAppConnectionsPresented() const { return m_isStudioAppConnectionsPresented; }
    void setStudioAppConnectionsPresented(bool value);
    // The App Connections sheet on screen for that flag; its end calls `studioAppConnectionsDismissed`.
    QObject* studioAppConnectionsSheet() const { return m_studioAppConnectionsSheet; }
    void setStudioAppConnectionsSheet(QObject* sheet) { m_studioAppConnectionsSheet = sheet; }
    void studioAppConnectionsDismissed();
    bool opensDictionaryAfterProfile() const { return m_opensDictionaryAfterProfile; }
    void setOpensDictionaryAfterProfile(bool value);
    bool isFirebaseSignInChoicePresented() const { return m_isFirebaseSignInChoicePresented; }
    void setFirebaseSignInChoicePresented(bool value);
    const std::optional<HomeHistoryCategory>& homeActivityDetailTab() const { return m_homeActivityDetailTab; }
    void setHomeActivityDetailTab(const std::optional<HomeHistoryCategory>& value);
    // The full-history sheet's window while it is shown, kept here as the profile sheet's is.
    QObject* homeActivityDetailSheet() const { return m_homeActivityDetailSheet; }
    void setHomeActivityDetailSheet(QObject* sheet) { m_homeActivityDetailSheet = sheet; }
    const std::optional<QSizeF>& sheetWindowSize() const { return m_sheetWindowSize; }
    // Every measured size of the root view, the first included.
    void setSheetWindowSize(const QSizeF& size);
    const std::optional<QUuid>& contactCopyID() const { return m_contactCopyID; }
    // A new value ends the confirmation period of the one before; an identifier clears itself
    // after three seconds unless a newer copy replaced it.
    void setContactCopyID(const std::optional<QUuid>& value);
    const std::optional<WritebackFixtureLaunchResult>& writebackFixtureLaunchResult() const
    {
        return m_writebackFixtureLaunchResult;
    }
    void setWritebackFixtureLaunchResult(const std::optional<WritebackFixtureLaunchResult>& value);
    AgentsSection agentsSection() const { return m_agentsSection; }
    void setAgentsSection(AgentsSection value);
    TarvoTrendWindow trendWindow() const { return m_trendWindow; }
    void setTrendWindow(TarvoTrendWindow value);
    TarvoTrendMetric trendMetric() const { return m_trendMetric; }
    void setTrendMetric(TarvoTrendMetric value);
    const std::optional<QDate>& hoveredTrendDate() const { return m_hoveredTrendDate; }
    void setHoveredTrendDate(const std::optional<QDate>& value);

    // ---- Derived values, computed on every read

    QList<TarvoPage> visiblePages() const;
    TarvoPage page() const;
    InterfaceLanguage language() const;
    ResolvedLook resolvedLook() const;
    TarvoAppearanceMode resolvedLookMode() const;
    bool isLightMode() const { return resolvedLook() == ResolvedLook::light; }
    bool isCreativeMode() const { return resolvedLook() == ResolvedLook::creative; }
    QList<ExpressionAgent> customAgents() const;
    // The first assistant of the workspace's order that carries the kind's fixed identifier.
    std::optional<ExpressionAgent> builtInAgent(BuiltInExpressionAgentKind kind) const;
    QList<VoiceWorkflowConnectorConfig> agentHeroConnectors() const;
    // The brand mark for the look at `size` points; the brand asset's own mark (a shape drawn in
    // the text colour) when none of the candidates exists. None only for a size that is not
    // finite or not positive.
    std::optional<VenkalBrandImage> brandPanelImage(double size) const;
    // The profile's avatar style.
    VenkalProfileAvatarStyle avatarStyle() const;
    // A Chinese and English pair in the interface language.
    QString text(const QString& chinese, const QString& english) const;

    // The sidebar and the page header.
    QString displayName() const;
    QString dashboardGreetingTitle() const;
    // The stored account waits for the keyring and no session is there yet: the window says so
    // instead of naming a guest.
    bool accountWaitsForKeyring() const;
    QString pageHeaderTitle() const;
    bool hasPageHeader() const;
    QColor statusDotColour() const;
    QString sidebarNavLabel(TarvoPage page) const;

    // The sign-in method dialog.
    QString signInChoiceTitle() const;
    QString signInChoiceMessage() const;
    QList<SignInChoice> signInChoices() const;
    QString signInChoiceTitle(SignInChoice choice) const;

    // ---- The user's actions

    // A navigation row: selects the page unless it is already the selection.
    void selectPage(TarvoPage page);
    void activateAccountEntry();
    // The divider's press-to-release movement.
    void dividerGestureEnded(QPointF translation);
    // The width of the shell (inside its insets): below 760 an unfolded sidebar folds.
    void shellWidthChanged(double width);
    void chooseSignIn(SignInChoice choice);
    void confirmOnboardingReset();
    void presentOnboarding(
        OnboardingEntryMode mode = OnboardingEntryMode::initialSetup, OnboardingSheetKind kind = OnboardingSheetKind::firstRun);
    // The setup sheet in preview, for the internal diagnostics page: it stores, reports and
    // gates nothing.
    void presentSetupSheetPreview() { presentOnboarding(OnboardingEntryMode::preview, OnboardingSheetKind::setupSheet); }
    void closeAccountPanel();
    // The required-update overlay.
    void requiredUpdateOverlayShown();
    void openRequiredUpdateDownload();
    void quitForRequiredUpdate();
    // Whether the overlay has a page to open, and whether it is internal test mode's preview
    // that may be taken away again.
    bool requiredUpdateOffersDownload() const;
    bool requiredUpdateOffersClearPreview() const;
    void clearRequiredUpdatePreview();
    // Sheet dismissals with follow-ups.
    void agentEditorDismissed();
    // The assistant editor's openings (the Studio page and the Home page).
    void openAgentEditor(const ExpressionAgent& agent) { setEditingAgent(agent); }
    // A new custom draft, remembered so that its save reveals it on Mine.
    void openNewCustomAgentEditor();
    void beginCustomAgentCreation() { openNewCustomAgentEditor(); }
    // The kind's assistant of the workspace, else its first-launch definition; voice commands
    // through `openVoiceWorkflowEditor`.
    void openBuiltInAgentEditor(BuiltInExpressionAgentKind kind);
    // The first built-in assistant whose identifier is the voice commands' one (the retired smart
    // reply's never is), else its first-launch definition.
    void openVoiceWorkflowEditor();
    void commonTextManagerDismissed();
    void starterPackRegenerationDismissed();
    void dictionaryManagerDismissed();
    void dictionaryBootstrapDismissed();
    void homeActivityDetailDismissed();

    // Every time the window shows the root view.
    void viewDidAppear();

signals:
    // Any field or derived value may have changed.
    void stateChanged();
    void pageChanged(venkal::TarvoPage page);
    void sidebarCollapsedChanged(bool isCollapsed);

private:
    template <class T> void assign(T& slot, const T& value);
    void refreshPage();
    void logScreenView(TarvoPage page, const QString& entrySource);
    void workspaceChanged();
    // The initial-setup onboarding the workspace asks for, unasked: the setup sheet where a run
    // ended with it open (once the permissions are read), else the first run.
    void presentAutomaticOnboarding(bool permissionsRead = false);
    void connectorSetupRequested();
    void refreshPermissionStatuses();

    AppState& m_state;
    Hooks m_hooks;
    VenkalOnboardingProgress* m_onboardingProgress;
    CancellationToken m_contactCopyExpiry;
    TarvoPage m_reportedPage = TarvoPage::dashboard;
    bool m_shouldShowOnboarding = false;
    bool m_shouldDismissAutomaticOnboarding = false;
    // The window appeared while the stored session was still being read.
    bool m_awaitsStoredSession = false;
    // The setup sheet is to resume once the permissions have been read.
    bool m_awaitsPermissionsForSetupSheet = false;

    bool m_isSidebarCollapsed = false;
    bool m_isSidebarDividerHovering = false;
    std::optional<ExpressionAgent> m_editingAgent;
    std::optional<QUuid> m_pendingCreatedAgentID;
    std::optional<QUuid> m_revealCustomAgentID;
    bool m_isAccountPopoverPresented = false;
    PageScrollPositions m_pageScrollPositions;
    bool m_isDictionaryBootstrapPresented = false;
    bool m_isDictionaryManagerPresented = false;
    DictionaryManagerEntryPoint m_dictionaryManagerEntryPoint = DictionaryManagerEntryPoint::browse;
    QPointer<QObject> m_dictionaryManagerSheet;
    QPointer<QObject> m_dictionaryBootstrapSheet;
    bool m_isCommonTextManagerPresented = false;
    bool m_startsCommonTextComposer = false;
    QString m_commonTextEntrySource = QStringLiteral("sheet");
    QPointer<QObject> m_commonTextManagerSheet;
    QPointer<QObject> m_agentEditorSheet;
    bool m_isOnboardingPresented = false;
    std::optional<QString> m_dashboardToast;
    QUuid m_dashboardToastID = QUuid::createUuid();
    bool m_isOnboardingResetConfirmationPresented = false;
    bool m_isInstallDMGPreviewPresented = false;
    QPointer<QObject> m_installDMGPreviewSheet;
    OnboardingEntryMode m_onboardingEntryMode = OnboardingEntryMode::initialSetup;
    OnboardingSheetKind m_onboardingSheetKind = OnboardingSheetKind::firstRun;
    QUuid m_onboardingPresentationID = QUuid::createUuid();
    bool m_isStarterPackRegenerationPresented = false;
    QPointer<QObject> m_starterPackRegenerationSheet;
    QPointer<QObject> m_onboardingSheet;
    bool m_isStudioAppConnectionsPresented = false;
    QPointer<QObject> m_studioAppConnectionsSheet;
    bool m_opensDictionaryAfterProfile = false;
    bool m_isFirebaseSignInChoicePresented = false;
    std::optional<HomeHistoryCategory> m_homeActivityDetailTab;
    QPointer<QObject> m_homeActivityDetailSheet;
    std::optional<QSizeF> m_sheetWindowSize;
    std::optional<QUuid> m_contactCopyID;
    std::optional<WritebackFixtureLaunchResult> m_writebackFixtureLaunchResult;
    AgentsSection m_agentsSection = AgentsSection::discover;
    TarvoTrendWindow m_trendWindow = TarvoTrendWindow::today;
    TarvoTrendMetric m_trendMetric = TarvoTrendMetric::characters;
    std::optional<QDate> m_hoveredTrendDate;
};

}  // namespace venkal
