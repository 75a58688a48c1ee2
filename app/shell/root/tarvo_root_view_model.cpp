#include "app/shell/root/tarvo_root_view_model.h"

#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/analytics/analytics_values.h"
#include "app/account/hub_sign_in_flows.h"
#include "app/design/venkal_brand_icon_asset.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_onboarding_rules.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/updates/required_update_preview.h"
#include "app/updates/venkal_update_controller.h"
#include "app/lifecycle/permission_refresher.h"
#include "app/localization/interface_language.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "account/admission/broker/admission_clock.h"
#include "account/signin/firebase_auth_service.h"
#include "app/settings/settings_model.h"
#include "app/shell/sidebar/tarvo_sidebar_model.h"
#include "app/shell/tarvo_palette.h"

#include <QCoreApplication>
#include <QPointer>
#include <QLocale>
#include <QCollator>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

// The Studio hero's order of connector kinds; a kind not listed sorts after all of them.
int heroConnectorRank(VoiceWorkflowConnectorKind kind)
{
    static const VoiceWorkflowConnectorKind order[] = { VoiceWorkflowConnectorKind::appleNotes,
        VoiceWorkflowConnectorKind::appleReminders, VoiceWorkflowConnectorKind::appleCalendar,
        VoiceWorkflowConnectorKind::obsidianVault, VoiceWorkflowConnectorKind::flomoMCP,
        VoiceWorkflowConnectorKind::notionAPI, VoiceWorkflowConnectorKind::gmailAPI,
        VoiceWorkflowConnectorKind::googleCalendarAPI, VoiceWorkflowConnectorKind::thingsURLScheme,
        VoiceWorkflowConnectorKind::todoistAPI, VoiceWorkflowConnectorKind::remoteMCP };
    const auto found = std::find(std::begin(order), std::end(order), kind);
    return found == std::end(order) ? int(std::size(order)) : int(found - std::begin(order));
}

TarvoRootViewModel::Hooks standardRootViewHooks()
{
    TarvoRootViewModel::Hooks hooks;
    // As the tray's Quit: a window that refuses to close while it asks never blocks the way out.
    hooks.terminate = [] { QCoreApplication::exit(0); };
    return hooks;
}

void resetStandardOnboardingDemoFlags(VenkalOnboardingProgress& progress)
{
    // Each is written, also when it already reads false.
    progress.setVozudiRidiDemoCompleted(false);
    progress.setSmartActionsDemoCompleted(false);
    progress.setTutorialCardDismissed(false);
}

// The contact's confirmation: cleared after its period unless a newer copy took its place or
// the page was left (both cancel the sleep).
QCoro::Task<void> expireContactCopy(QPointer<TarvoRootViewModel> model, std::shared_ptr<AdmissionClock> clock,
    QUuid copyID, CancellationToken cancellation)
{
    auto sleeping = admissionSleep(clock, TarvoRootViewModel::contactCopyConfirmationSeconds, cancellation);
    const bool elapsed = co_await std::move(sleeping);
    if (!elapsed || !model || cancellation.isCancelled())
        co_return;
    if (model->contactCopyID() == copyID)
        model->setContactCopyID(std::nullopt);
}

}  // namespace

TarvoRootViewModel::TarvoRootViewModel(AppState& state, QObject* parent)
    : TarvoRootViewModel(state, standardRootViewHooks(), parent)
{
}

TarvoRootViewModel::TarvoRootViewModel(AppState& state, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_hooks(std::move(hooks))
    , m_onboardingProgress(new VenkalOnboardingProgress(state.standardDefaults(), this))
{
    if (!m_hooks.continuousClock)
        m_hooks.continuousClock = AdmissionClock::system();
    m_reportedPage = page();
    m_shouldShowOnboarding = m_state.shouldShowOnboarding();
    m_shouldDismissAutomaticOnboarding = m_state.shouldDismissAutomaticOnboarding();

    HubUserDataState& userData = m_state.userData();
    connect(&userData, &HubUserDataState::selectedTarvoPageChanged, this, &TarvoRootViewModel::refreshPage);
    connect(&userData, &HubUserDataState::workspaceChanged, this, &TarvoRootViewModel::workspaceChanged);
    connect(&userData, &HubUserDataState::requiredUpdateInfoChanged, this, &TarvoRootViewModel::stateChanged);
    connect(&m_state.panels(), &HubPanelState::voiceWorkflowConnectorSetupRequestIDChanged, this,
        &TarvoRootViewModel::connectorSetupRequested);
    connect(&m_state.panels(), &HubPanelState::voiceWorkflowConnectorsChanged, this, &TarvoRootViewModel::stateChanged);
    connect(&m_state.settingsModel(), &SettingsModel::valueChanged, this, &TarvoRootViewModel::stateChanged);
    connect(&m_state.account(), &HubAccountState::firebaseAuthenticatedUserChanged, this,
        &TarvoRootViewModel::stateChanged);
    connect(&m_state.account(), &HubAccountState::isWaitingForKeyringChanged, this, &TarvoRootViewModel::stateChanged);
    connect(&m_state, &AppState::isRecordingChanged, this, &TarvoRootViewModel::stateChanged);
    connect(&m_state.recording(), &HubRecordingState::isBusyChanged, this, &TarvoRootViewModel::stateChanged);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &TarvoRootViewModel::stateChanged);
    // A request that was waiting before the window existed opens the sheet now.
    if (m_state.panels().voiceWorkflowConnectorSetupRequestID())
        connectorSetupRequested();
}

TarvoRootViewModel::~TarvoRootViewModel()
{
    m_contactCopyExpiry.cancel();
}

template <class T> void TarvoRootViewModel::assign(T& slot, const T& value)
{
    if (slot == value)
        return;
    slot = value;
    emit stateChanged();
}

// ---- Fields

void TarvoRootViewModel::setSidebarCollapsed(bool value)
{
    if (m_isSidebarCollapsed == value)
        return;
    m_isSidebarCollapsed = value;
    emit sidebarCollapsedChanged(value);
    emit stateChanged();
}

void TarvoRootViewModel::setSidebarDividerHovering(bool value) { assign(m_isSidebarDividerHovering, value); }

void TarvoRootViewModel::setEditingAgent(const std::optional<ExpressionAgent>& agent)
{
    const bool changedToAgent = agent && (!m_editingAgent || !(*m_editingAgent == *agent));
    m_editingAgent = agent;
    if (changedToAgent) {
        const bool known = m_state.expressionAgent(agent->id).has_value();
        const AnalyticsAgentFacts facts { agent->id, agent->mode, agent->origin, agent->sourceOfficialAgentID,
            agent->isBuiltIn };
        m_state.analyticsTrackers().trackCustomAgentEditorOpened(
            facts, known ? QStringLiteral("edit") : QStringLiteral("create"));
    }
    emit stateChanged();
}

void TarvoRootViewModel::setPendingCreatedAgentID(const std::optional<QUuid>& value)
{
    assign(m_pendingCreatedAgentID, value);
}
void TarvoRootViewModel::setRevealCustomAgentID(const std::optional<QUuid>& value)
{
    assign(m_revealCustomAgentID, value);
}
void TarvoRootViewModel::setAccountPopoverPresented(bool value) { assign(m_isAccountPopoverPresented, value); }
void TarvoRootViewModel::setDictionaryBootstrapPresented(bool value) { assign(m_isDictionaryBootstrapPresented, value); }
void TarvoRootViewModel::setDictionaryManagerPresented(bool value) { assign(m_isDictionaryManagerPresented, value); }
void TarvoRootViewModel::setDictionaryManagerEntryPoint(DictionaryManagerEntryPoint value)
{
    assign(m_dictionaryManagerEntryPoint, value);
}
void TarvoRootViewModel::setCommonTextManagerPresented(bool value) { assign(m_isCommonTextManagerPresented, value); }
void TarvoRootViewModel::setStartsCommonTextComposer(bool value) { assign(m_startsCommonTextComposer, value); }
void TarvoRootViewModel::setCommonTextEntrySource(const QString& value) { assign(m_commonTextEntrySource, value); }
void TarvoRootViewModel::setOnboardingPresented(bool value) { assign(m_isOnboardingPresented, value); }
void TarvoRootViewModel::setDashboardToast(const std::optional<QString>& message)
{
    m_dashboardToast = message;
    m_dashboardToastID = QUuid::createUuid();
    emit stateChanged();
}
void TarvoRootViewModel::setOnboardingResetConfirmationPresented(bool value)
{
    assign(m_isOnboardingResetConfirmationPresented, value);
}
void TarvoRootViewModel::setInstallDMGPreviewPresented(bool value) { assign(m_isInstallDMGPreviewPresented, value); }

void TarvoRootViewModel::installDMGPreviewDismissed()
{
    m_installDMGPreviewSheet = nullptr;
    setInstallDMGPreviewPresented(false);
}
void TarvoRootViewModel::setStarterPackRegenerationPresented(bool value)
{
    assign(m_isStarterPackRegenerationPresented, value);
}
void TarvoRootViewModel::setStudioAppConnectionsPresented(bool value) { assign(m_isStudioAppConnectionsPresented, value); }

void TarvoRootViewModel::studioAppConnectionsDismissed()
{
    m_studioAppConnectionsSheet = nullptr;
    setStudioAppConnectionsPresented(false);
}
void TarvoRootViewModel::setOpensDictionaryAfterProfile(bool value) { assign(m_opensDictionaryAfterProfile, value); }
void TarvoRootViewModel::setFirebaseSignInChoicePresented(bool value)
{
    assign(m_isFirebaseSignInChoicePresented, value);
}
void TarvoRootViewModel::setHomeActivityDetailTab(const std::optional<HomeHistoryCategory>& value)
{
    assign(m_homeActivityDetailTab, value);
}

void TarvoRootViewModel::homeActivityDetailDismissed()
{
    m_homeActivityDetailSheet = nullptr;
    setHomeActivityDetailTab(std::nullopt);
}
void TarvoRootViewModel::setSheetWindowSize(const QSizeF& size)
{
    assign(m_sheetWindowSize, std::optional<QSizeF>(size));
}
void TarvoRootViewModel::setContactCopyID(const std::optional<QUuid>& value)
{
    if (m_contactCopyID == value)
        return;
    m_contactCopyID = value;
    // The period of the earlier value ends here, so its sleep can never clear this one.
    m_contactCopyExpiry.cancel();
    m_contactCopyExpiry = CancellationToken();
    if (value) {
        QCoro::connect(expireContactCopy(QPointer<TarvoRootViewModel>(this), m_hooks.continuousClock, *value,
                           m_contactCopyExpiry),
            this, [] {});
    }
    emit stateChanged();
}
void TarvoRootViewModel::setWritebackFixtureLaunchResult(const std::optional<WritebackFixtureLaunchResult>& value)
{
    assign(m_writebackFixtureLaunchResult, value);
}
void TarvoRootViewModel::setAgentsSection(AgentsSection value) { assign(m_agentsSection, value); }
void TarvoRootViewModel::setTrendWindow(TarvoTrendWindow value) { assign(m_trendWindow, value); }
void TarvoRootViewModel::setTrendMetric(TarvoTrendMetric value) { assign(m_trendMetric, value); }
void TarvoRootViewModel::setHoveredTrendDate(const std::optional<QDate>& value) { assign(m_hoveredTrendDate, value); }

// ---- Derived values

QList<TarvoPage> TarvoRootViewModel::visiblePages() const
{
    return tarvo_page::visiblePages(VenkalRuntimeFeatures::internalTestMode(), VenkalRuntimeFeatures::showsInternalTestUI());
}

TarvoPage TarvoRootViewModel::page() const
{
    const TarvoPage selected = m_state.userData().selectedTarvoPage();
    return visiblePages().contains(selected) ? selected : TarvoPage::dashboard;
}

InterfaceLanguage TarvoRootViewModel::language() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

TarvoRootViewModel::ResolvedLook TarvoRootViewModel::resolvedLook() const
{
    switch (TarvoPalette::folded(m_state.settingsModel().value().appearanceMode)) {
    case TarvoAppearanceMode::dark:
        return ResolvedLook::dark;
    case TarvoAppearanceMode::creative:
        return ResolvedLook::creative;
    default:
        return ResolvedLook::light;
    }
}

TarvoAppearanceMode TarvoRootViewModel::resolvedLookMode() const
{
    switch (resolvedLook()) {
    case ResolvedLook::dark:
        return TarvoAppearanceMode::dark;
    case ResolvedLook::creative:
        return TarvoAppearanceMode::creative;
    case ResolvedLook::light:
        break;
    }
    return TarvoAppearanceMode::light;
}

QList<ExpressionAgent> TarvoRootViewModel::customAgents() const
{
    QList<ExpressionAgent> result;
    for (const ExpressionAgent& agent : m_state.userData().workspace().orderedAgents()) {
        if (!agent.isBuiltIn && agent.origin != ExpressionAgentOrigin::officialAgent)
            result.append(agent);
    }
    return result;
}

std::optional<ExpressionAgent> TarvoRootViewModel::builtInAgent(BuiltInExpressionAgentKind kind) const
{
    const QUuid id = built_in_expression_agent_kind::id(kind);
    for (const ExpressionAgent& agent : m_state.userData().workspace().orderedAgents()) {
        if (agent.id == id)
            return agent;
    }
    return std::nullopt;
}

QList<VoiceWorkflowConnectorConfig> TarvoRootViewModel::agentHeroConnectors() const
{
    QList<VoiceWorkflowConnectorConfig> firstOfKind;
    for (const VoiceWorkflowConnectorConfig& connector : m_state.panels().voiceWorkflowConnectors()) {
        const bool seen = std::any_of(firstOfKind.cbegin(), firstOfKind.cend(),
            [&](const VoiceWorkflowConnectorConfig& kept) { return kept.kind == connector.kind; });
        if (!seen)
            firstOfKind.append(connector);
    }
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(firstOfKind.begin(), firstOfKind.end(),
        [&](const VoiceWorkflowConnectorConfig& a, const VoiceWorkflowConnectorConfig& b) {
            const int rankA = heroConnectorRank(a.kind);
            const int rankB = heroConnectorRank(b.kind);
            if (rankA != rankB)
                return rankA < rankB;
            return collator.compare(a.displayName.trimmed(), b.displayName.trimmed()) < 0;
        });
    return firstOfKind;
}

std::optional<VenkalBrandImage> TarvoRootViewModel::brandPanelImage(double size) const
{
    const QStringList candidates = isLightMode()
        ? QStringList { QStringLiteral("VenkalMenuBarIcon"), QStringLiteral("VenkalMenuBarIconDark") }
        : QStringList { QStringLiteral("VenkalPanelLogoWhite"), QStringLiteral("VenkalMenuBarIconDark"),
              QStringLiteral("VenkalMenuBarIcon") };
    if (auto found = VenkalBrandIconAsset::image(candidates, size, false))
        return found;
    // The application's own mark is a black shape: drawn as a template it takes the look's text
    // colour instead of vanishing on a dark background.
    return VenkalBrandIconAsset::fallbackImage(size, true);
}

VenkalProfileAvatarStyle TarvoRootViewModel::avatarStyle() const
{
    return m_state.userData().workspace().profile.avatarStyle;
}

QString TarvoRootViewModel::text(const QString& chinese, const QString& english) const
{
    return interface_language::localized(language(), chinese, english);
}

bool TarvoRootViewModel::accountWaitsForKeyring() const
{
    return m_state.account().isWaitingForKeyring() && !m_state.account().hasFirebaseSession();
}

QString TarvoRootViewModel::displayName() const
{
    // Not "Guest": the stored account is the person's, and it comes back with the keyring.
    if (accountWaitsForKeyring())
        return interface_language::localized(language(), QStringLiteral("等待密钥环"), QStringLiteral("Waiting for the keyring"));
    const auto& user = m_state.account().firebaseAuthenticatedUser();
    return TarvoSidebarRules::displayName(m_state.userData().workspace().profile.displayName,
        m_state.account().firebasePreferredProfileName(), m_state.account().hasFirebaseSession() && user && !user->isAnonymous,
        language());
}

QString TarvoRootViewModel::dashboardGreetingTitle() const
{
    if (accountWaitsForKeyring())
        return interface_language::localized(
            language(), QStringLiteral("你的账号正在等待密钥环"), QStringLiteral("Your account is waiting for the keyring"));
    const auto& user = m_state.account().firebaseAuthenticatedUser();
    return TarvoSidebarRules::dashboardGreetingTitle(m_state.account().hasFirebaseSession(),
        user && user->isAnonymous, m_state.userData().workspace().profile.displayName, language());
}

QString TarvoRootViewModel::pageHeaderTitle() const
{
    return TarvoSidebarRules::pageHeaderTitle(page(), language(), dashboardGreetingTitle());
}

bool TarvoRootViewModel::hasPageHeader() const
{
    return TarvoSidebarRules::hasPageHeader(page());
}

QColor TarvoRootViewModel::statusDotColour() const
{
    return TarvoSidebarRules::statusDotColour(m_state.recording().isBusy() || m_state.isRecording());
}

QString TarvoRootViewModel::sidebarNavLabel(TarvoPage page) const
{
    return TarvoSidebarRules::navLabel(page, language());
}

QString TarvoRootViewModel::signInChoiceTitle() const
{
    return text(QStringLiteral("选择登录方式"), QStringLiteral("Choose a sign-in method"));
}

QString TarvoRootViewModel::signInChoiceMessage() const
{
    if (HubSignInFlows::isAppleSignInSupportedInCurrentBuild())
        return text(QStringLiteral("选择一个账号登录方式，访客模式下的数据会保持隔离。"),
            QStringLiteral("Choose an account sign-in method. Guest-mode data remains isolated."));
    return text(QStringLiteral("当前官网版请先使用 Google 登录，访客模式下的数据会保持隔离。"),
        QStringLiteral("In this direct-download build, sign in with Google first. Guest-mode data remains isolated."));
}

QList<TarvoRootViewModel::SignInChoice> TarvoRootViewModel::signInChoices() const
{
    if (HubSignInFlows::isAppleSignInSupportedInCurrentBuild())
        return { SignInChoice::google, SignInChoice::apple, SignInChoice::cancel };
    return { SignInChoice::google, SignInChoice::cancel };
}

QString TarvoRootViewModel::signInChoiceTitle(SignInChoice choice) const
{
    switch (choice) {
    case SignInChoice::google:
        return text(QStringLiteral("使用 Google 登录"), QStringLiteral("Sign in with Google"));
    case SignInChoice::apple:
        return text(QStringLiteral("使用 Apple 登录"), QStringLiteral("Sign in with Apple"));
    case SignInChoice::cancel:
        break;
    }
    return text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

// ---- Actions

void TarvoRootViewModel::selectPage(TarvoPage page)
{
    if (m_state.userData().selectedTarvoPage() == page)
        return;
    m_state.userData().setSelectedTarvoPage(page);
}

void TarvoRootViewModel::activateAccountEntry()
{
    const auto& user = m_state.account().firebaseAuthenticatedUser();
    switch (TarvoSidebarRules::accountEntryAction(
        m_state.account().hasFirebaseSession(), user && user->isAnonymous, m_state.userData().selectedTarvoPage())) {
    case TarvoAccountEntryAction::openSignInChoice:
        setFirebaseSignInChoicePresented(true);
        break;
    case TarvoAccountEntryAction::showSettings:
        m_state.userData().setSelectedTarvoPage(TarvoPage::input);
        break;
    case TarvoAccountEntryAction::nothing:
        break;
    }
}

void TarvoRootViewModel::dividerGestureEnded(QPointF translation)
{
    setSidebarCollapsed(TarvoSidebarRules::collapsedAfterDividerGesture(m_isSidebarCollapsed, translation));
}

void TarvoRootViewModel::shellWidthChanged(double width)
{
    // Folds only; widening the window again never unfolds.
    if (width < autoCollapseWidth && !m_isSidebarCollapsed)
        setSidebarCollapsed(true);
}

void TarvoRootViewModel::chooseSignIn(SignInChoice choice)
{
    // The dialog closes as soon as a button is chosen; the hub shows how the sign-in went.
    setFirebaseSignInChoicePresented(false);
    switch (choice) {
    case SignInChoice::google:
        QCoro::connect(m_state.signInToFirebaseWithGoogleInteractively(QStringLiteral("settings")), this, [](bool) {});
        break;
    case SignInChoice::apple:
        if (HubSignInFlows::isAppleSignInSupportedInCurrentBuild())
            QCoro::connect(m_state.signInToFirebaseWithAppleInteractively(QStringLiteral("settings")), this, [](bool) {});
        break;
    case SignInChoice::cancel:
        m_state.cancelFirebaseSignIn();
        break;
    }
}

void TarvoRootViewModel::confirmOnboardingReset()
{
    setOnboardingResetConfirmationPresented(false);
    m_state.analyticsTrackers().trackHomeInteraction(QStringLiteral("onboarding_reset"), QStringLiteral("onboarding"));
    if (m_hooks.resetOnboardingDemoFlags)
        m_hooks.resetOnboardingDemoFlags(*m_onboardingProgress);
    else
        resetStandardOnboardingDemoFlags(*m_onboardingProgress);
    m_state.clearOnboardingProgress();
    presentOnboarding(OnboardingEntryMode::initialSetup);
}

void TarvoRootViewModel::presentOnboarding(OnboardingEntryMode mode, OnboardingSheetKind kind)
{
    m_onboardingEntryMode = mode;
    m_onboardingSheetKind = kind;
    m_onboardingPresentationID = QUuid::createUuid();
    m_isOnboardingPresented = true;
    emit stateChanged();
}

void TarvoRootViewModel::closeAccountPanel()
{
    setAccountPopoverPresented(false);
}

void TarvoRootViewModel::requiredUpdateOverlayShown()
{
    m_state.recordRequiredUpdateViewedIfNeeded(QString::fromLatin1(requiredUpdateSource));
}

void TarvoRootViewModel::openRequiredUpdateDownload()
{
    m_state.openRequiredUpdateFallback(QString::fromLatin1(requiredUpdateSource));
}

bool TarvoRootViewModel::requiredUpdateOffersDownload() const
{
    return !m_state.updateController().downloadPageFor(m_state.userData().requiredUpdateInfo()).isEmpty();
}

bool TarvoRootViewModel::requiredUpdateOffersClearPreview() const
{
    return VenkalRuntimeFeatures::showsInternalTestUI();
}

void TarvoRootViewModel::clearRequiredUpdatePreview()
{
    clearDiagnosticsRequiredUpdatePreview(m_state, QString::fromLatin1(requiredUpdateSource));
}

void TarvoRootViewModel::quitForRequiredUpdate()
{
    m_state.trackRequiredUpdateAction(QStringLiteral("quit"), QString::fromLatin1(requiredUpdateSource));
    if (m_hooks.terminate)
        m_hooks.terminate();
}

void TarvoRootViewModel::openNewCustomAgentEditor()
{
    const ExpressionAgent draft = ExpressionAgent::newCustomDraft();
    m_pendingCreatedAgentID = draft.id;
    setEditingAgent(draft);
}

void TarvoRootViewModel::openBuiltInAgentEditor(BuiltInExpressionAgentKind kind)
{
    if (kind == BuiltInExpressionAgentKind::voiceWorkflow) {
        openVoiceWorkflowEditor();
        return;
    }
    const std::optional<ExpressionAgent> agent = builtInAgent(kind);
    openAgentEditor(agent ? *agent : built_in_expression_agent_kind::defaultAgent(kind, language()));
}

void TarvoRootViewModel::openVoiceWorkflowEditor()
{
    for (const ExpressionAgent& agent : m_state.userData().workspace().orderedAgents()) {
        if (agent.isBuiltIn
            && built_in_expression_agent_kind::fromAgentID(agent.id) == BuiltInExpressionAgentKind::voiceWorkflow) {
            openAgentEditor(agent);
            return;
        }
    }
    openAgentEditor(built_in_expression_agent_kind::defaultAgent(BuiltInExpressionAgentKind::voiceWorkflow, language()));
}

void TarvoRootViewModel::agentEditorDismissed()
{
    if (m_pendingCreatedAgentID) {
        const QUuid created = *m_pendingCreatedAgentID;
        const QList<ExpressionAgent> agents = customAgents();
        const bool saved = std::any_of(
            agents.cbegin(), agents.cend(), [&](const ExpressionAgent& agent) { return agent.id == created; });
        if (saved) {
            m_agentsSection = AgentsSection::mine;
            m_revealCustomAgentID = created;
        }
    }
    m_pendingCreatedAgentID.reset();
    m_editingAgent.reset();
    emit stateChanged();
}

void TarvoRootViewModel::commonTextManagerDismissed()
{
    m_isCommonTextManagerPresented = false;
    m_startsCommonTextComposer = false;
    m_commonTextEntrySource = QStringLiteral("sheet");
    m_commonTextManagerSheet = nullptr;
    emit stateChanged();
}

void TarvoRootViewModel::starterPackRegenerationDismissed()
{
    m_isStarterPackRegenerationPresented = false;
    if (m_opensDictionaryAfterProfile) {
        m_opensDictionaryAfterProfile = false;
        m_dictionaryManagerEntryPoint = DictionaryManagerEntryPoint::browse;
        m_isDictionaryManagerPresented = true;
    }
    emit stateChanged();
}

void TarvoRootViewModel::dictionaryManagerDismissed()
{
    m_dictionaryManagerSheet = nullptr;
    setDictionaryManagerPresented(false);
}

void TarvoRootViewModel::dictionaryBootstrapDismissed()
{
    m_dictionaryBootstrapSheet = nullptr;
    setDictionaryBootstrapPresented(false);
}

void TarvoRootViewModel::viewDidAppear()
{
    // Until the stored session is read, the account whose workspace is shown may yet turn out
    // gone (its secret lost from the keyring): the onboarding decision waits for the account.
    FirebaseAuthService* auth = m_state.firebaseAuthService();
    if (auth && auth->isRestoringPersistedSession()) {
        if (!m_awaitsStoredSession) {
            m_awaitsStoredSession = true;
            connect(
                auth, &FirebaseAuthService::persistedSessionRestored, this,
                [this] {
                    m_awaitsStoredSession = false;
                    if (m_state.shouldShowOnboarding())
                        presentAutomaticOnboarding();
                },
                Qt::SingleShotConnection);
        }
    } else if (m_state.shouldShowOnboarding()) {
        presentAutomaticOnboarding();
    }
    refreshPermissionStatuses();
    logScreenView(page(), QStringLiteral("app_launch"));
}

// ---- Reactions

void TarvoRootViewModel::refreshPage()
{
    const TarvoPage shown = page();
    if (shown == m_reportedPage) {
        emit stateChanged();
        return;
    }
    const TarvoPage left = m_reportedPage;
    m_reportedPage = shown;
    m_isAccountPopoverPresented = false;
    // Leaving the About page ends the contact's confirmation.
    if (left == TarvoPage::about)
        setContactCopyID(std::nullopt);
    const QString key = rawValue(shown);
    m_state.analyticsTrackers().trackNavigationItemClicked(key, QStringLiteral("sidebar"));
    logScreenView(shown, QStringLiteral("navigation"));
    emit pageChanged(shown);
    emit stateChanged();
}

void TarvoRootViewModel::logScreenView(TarvoPage page, const QString& entrySource)
{
    const QString key = rawValue(page);
    m_state.analytics().logScreenView(key, key, entrySource);
    if (page == TarvoPage::diagnostics) {
        m_state.analytics().logEvent(QStringLiteral("diagnostics_viewed"),
            { { QStringLiteral("error_log_count_bucket"),
                AnalyticsValue(analyticsCountBucket(m_state.errorCenter().appErrorLogEntries().size())) } });
    }
}

void TarvoRootViewModel::workspaceChanged()
{
    const bool shouldShow = m_state.shouldShowOnboarding();
    const bool shouldDismiss = m_state.shouldDismissAutomaticOnboarding();
    const bool becameShown = shouldShow && !m_shouldShowOnboarding;
    const bool becameDismissed = shouldDismiss && !m_shouldDismissAutomaticOnboarding;
    m_shouldShowOnboarding = shouldShow;
    m_shouldDismissAutomaticOnboarding = shouldDismiss;
    if (becameShown)
        presentAutomaticOnboarding();
    // A preview presentation stays until the flow or the user closes it.
    if (becameDismissed && m_onboardingEntryMode == OnboardingEntryMode::initialSetup)
        setOnboardingPresented(false);
    emit stateChanged();
}

void TarvoRootViewModel::presentAutomaticOnboarding(bool permissionsRead)
{
    // One shown goes on where it is: the window appears again each time it comes back from
    // minimized (a second start, the task bar), and an onboarding presented anew over it closed
    // the one shown, recorded as the person's own close and skipped.
    if (m_isOnboardingPresented)
        return;
    if (!holdsOpenSetupSheetProgress(m_state.userData().workspace())) {
        presentOnboarding(OnboardingEntryMode::initialSetup, OnboardingSheetKind::firstRun);
        return;
    }
    // The sheet resumes past the permissions step only with both permissions granted, else it
    // goes back to that step and on from there, and its place is lost: it opens once the
    // permissions have been read, which at the start they have not yet been.
    if (permissionsRead) {
        presentOnboarding(OnboardingEntryMode::initialSetup, OnboardingSheetKind::setupSheet);
        return;
    }
    if (m_awaitsPermissionsForSetupSheet)
        return;
    m_awaitsPermissionsForSetupSheet = true;
    QCoro::connect(m_state.refreshPermissions(false, PermissionRefresher::statusRefreshSource, false), this, [this] {
        m_awaitsPermissionsForSetupSheet = false;
        if (m_state.shouldShowOnboarding())
            presentAutomaticOnboarding(true);
    });
}

void TarvoRootViewModel::connectorSetupRequested()
{
    if (!m_state.panels().voiceWorkflowConnectorSetupRequestID())
        return;
    setStudioAppConnectionsPresented(true);
    m_state.panels().setVoiceWorkflowConnectorSetupRequestID(std::nullopt);
}

void TarvoRootViewModel::refreshPermissionStatuses()
{
    QCoro::connect(m_state.refreshPermissions(false, PermissionRefresher::statusRefreshSource, false), this, [] {});
}

}  // namespace venkal

#include "moc_tarvo_root_view_model.cpp"
