#include "home/dashboard/home_page_host.h"

#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/assistants/agents/built_in_agent_lookup.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/feedback/venkal_dashboard_prompt_card_widget.h"
#include "app/design/feedback/venkal_toast_presenter.h"
#include "app/design/feedback/venkal_toast_widget.h"
#include "app/home/history_model.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/interface_locale.h"
#include "app/localization/vocabulary_titles.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "app/settings/settings_model.h"
#include "app/settings/translation_target_language.h"
#include "app/shell/menu-bar/menu_bar_view.h"
#include "app/shell/menu-bar/menu_bar_view_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/tarvo_page.h"
#include "dictation/pipeline/hub_voice_pipeline.h"
#include "dictation/pipeline/kept_recordings_notifier.h"
#include "home/dashboard/home_dashboard_widget.h"
#include "home/history/home_history_hub_list.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/access/parts_in_view.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QBoxLayout>
#include <QTimer>

#include <algorithm>

namespace venkal {

namespace {


qint64 agentUsageCount(const std::optional<ExpressionAgent>& agent)
{
    return agent ? agent->usageCount : 0;
}

std::optional<QUuid> agentID(const std::optional<ExpressionAgent>& agent)
{
    return agent ? std::optional<QUuid>(agent->id) : std::nullopt;
}

std::optional<Hotkey> agentShortcut(const std::optional<ExpressionAgent>& agent)
{
    return agent ? std::optional<Hotkey>(agent->shortcut) : std::nullopt;
}

} // namespace

HomePageHostModel::HomePageHostModel(TarvoRootViewModel& root, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_root(root)
    , m_hooks(std::move(hooks))
    , m_lastTrendWindow(root.trendWindow())
    , m_lastToast(root.dashboardToast())
    , m_lastToastID(root.dashboardToastID())
{
    setObjectName(QStringLiteral("home-page-host"));
    if (!m_hooks.schedule) {
        m_hooks.schedule = [this](int milliseconds, std::function<void()> action) {
            QTimer::singleShot(milliseconds, this, std::move(action));
        };
    }
    AppState& hub = root.state();
    connect(&hub.settingsModel(), &SettingsModel::valueChanged, this, &HomePageHostModel::changed);
    connect(&hub.historyModel(), &HistoryModel::entriesChanged, this, &HomePageHostModel::changed);
    connect(&hubKeptRecordingsNotifier(hub), &KeptRecordingsNotifier::changed, this, &HomePageHostModel::changed);
    connect(&hub.userData(), &HubUserDataState::workspaceChanged, this, &HomePageHostModel::changed);
    connect(&hub.userData(), &HubUserDataState::expressionAnalyticsChanged, this, &HomePageHostModel::changed);
    connect(&hub.userData(), &HubUserDataState::homeWorkflowActivitySnapshotChanged, this, &HomePageHostModel::changed);
    connect(&hub, &AppState::homeSavingsRevisionChanged, this, &HomePageHostModel::changed);
    connect(&hub.account(), &HubAccountState::isWaitingForKeyringChanged, this, &HomePageHostModel::changed);
    connect(&hub.account(), &HubAccountState::hasFirebaseSessionChanged, this, &HomePageHostModel::changed);
    connect(&root, &TarvoRootViewModel::stateChanged, this, &HomePageHostModel::rootChanged);
    // What the parked tasks' section shows, as the tray's menu follows it; the page is drawn
    // again only when the section changes (a dictation's start and end leave it as it was).
    m_lastParkedWork = parkedWork();
    const auto parkedWorkMayHaveChanged = [this] {
        QList<HomeParkedWorkCard::Section> now = parkedWork();
        if (now == m_lastParkedWork)
            return;
        m_lastParkedWork = std::move(now);
        emit changed();
    };
    MenuBarView::onParkedTaskChanges(hub, this, parkedWorkMayHaveChanged);
    VenkalOnboardingProgress& progress = root.onboardingProgress();
    connect(&progress, &VenkalOnboardingProgress::tutorialCardDismissedChanged, this, &HomePageHostModel::changed);
    connect(&progress, &VenkalOnboardingProgress::vozudiRidiDemoCompletedChanged, this, &HomePageHostModel::changed);
    armMidnight();
}

void HomePageHostModel::armMidnight()
{
    // "Today" ends at the next local midnight: an open page moves on with it.
    const QDateTime now = m_hooks.clock ? m_hooks.clock() : QDateTime::currentDateTimeUtc();
    const QDateTime midnight = now.toTimeZone(m_hooks.zone).date().addDays(1).startOfDay(m_hooks.zone);
    const qint64 milliseconds = std::clamp<qint64>(now.msecsTo(midnight) + 1000, 1000, 25LL * 3600 * 1000);
    QPointer<HomePageHostModel> self(this);
    m_hooks.schedule(int(milliseconds), [self] {
        if (!self)
            return;
        emit self->changed();
        self->armMidnight();
    });
}

HomePageHostModel::~HomePageHostModel() = default;

HomePageHostModel& HomePageHostModel::of(TarvoRootViewModel& root)
{
    if (auto* existing = root.findChild<HomePageHostModel*>(QStringLiteral("home-page-host"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new HomePageHostModel(root, Hooks {}, &root);
}

AppState& HomePageHostModel::state() const
{
    return m_root.state();
}

InterfaceLanguage HomePageHostModel::language() const
{
    return state().settingsModel().value().interfaceLanguage;
}

QString HomePageHostModel::text(const QString& chinese, const QString& english) const
{
    return interface_language::localized(language(), chinese, english);
}

void HomePageHostModel::rootChanged()
{
    // The root view changes for many reasons; the page follows only its own fields.
    if (m_root.trendWindow() == m_lastTrendWindow && m_root.dashboardToast() == m_lastToast
        && m_root.dashboardToastID() == m_lastToastID)
        return;
    m_lastTrendWindow = m_root.trendWindow();
    m_lastToast = m_root.dashboardToast();
    m_lastToastID = m_root.dashboardToastID();
    emit changed();
}

std::optional<ExpressionAgent> HomePageHostModel::builtInAgent(BuiltInExpressionAgentKind kind) const
{
    return m_root.builtInAgent(kind);
}

std::optional<ExpressionAgent> HomePageHostModel::builtInAgent(
    const ExpressionWorkspace& workspace, BuiltInExpressionAgentKind kind)
{
    const QUuid id = built_in_expression_agent_kind::id(kind);
    for (const ExpressionAgent& agent : workspace.orderedAgents()) {
        if (agent.id == id)
            return agent;
    }
    return std::nullopt;
}

void HomePageHostModel::fillAssistantInputs(
    HomeDashboardView& view, const ExpressionWorkspace& workspace, InterfaceLanguage language)
{
    const std::optional<ExpressionAgent> dictation = builtInAgent(workspace, BuiltInExpressionAgentKind::messagePolish);
    const std::optional<ExpressionAgent> translation = builtInAgent(workspace, BuiltInExpressionAgentKind::crossLanguage);
    const std::optional<ExpressionAgent> workflow = builtInAgent(workspace, BuiltInExpressionAgentKind::voiceWorkflow);
    std::optional<ExpressionAgent> actions;
    for (const ExpressionAgent& agent : workspace.orderedAgents()) {
        if (agent.id == built_in_expression_agent_kind::legacySmartTranslateID()) {
            actions = agent;
            break;
        }
    }
    const std::optional<ExpressionAgent> inputAgent = messagePolishAgent(workspace);
    view.inputShortcut = inputAgent ? inputAgent->shortcut : Hotkey::doubleTapCommand();
    view.crossLanguageShortcut = agentShortcut(translation);
    view.contentActionsShortcut = agentShortcut(actions);
    view.expressionPolishAgentID = agentID(dictation);
    view.quickCommandAgentID = agentID(workflow);
    view.crossLanguageAgentID = agentID(translation);
    view.contentActionsAgentID = agentID(actions);
    view.quickCommandUsageCount = agentUsageCount(workflow);
    view.contentActionsUsageCount = agentUsageCount(actions);
    view.dictationMode = dictation ? dictation->dictationMode : DictationMode::fast;
    view.translationTargetName.reset();
    if (translation) {
        if (translation->translationTargetLanguage)
            view.translationTargetName = title(*translation->translationTargetLanguage, language);
    }
    view.snippets = workspace.orderedCommonTexts();
}

HomeDashboardView HomePageHostModel::dashboardView()
{
    AppState& hub = state();
    QPointer<HomePageHostModel> self(this);
    HomeDashboardView view;
    view.language = language();
    view.inputEntries = hub.homeInputHistoryEntries();
    view.workflowEntries = hub.homeWorkflowHistoryEntries();
    view.inputAnalytics = hub.userData().expressionAnalytics();
    view.workflowActivity = hub.userData().homeWorkflowActivitySnapshot();
    fillAssistantInputs(view, hub.userData().workspace(), view.language);
    view.workflowShortcut = hub.homeWorkflowShortcut();
    view.metricWindow = m_root.trendWindow();
    view.setMetricWindow = [self](TarvoTrendWindow window) {
        if (self)
            self->m_root.setTrendWindow(window);
    };
    // Each card's edit button opens its assistant in the assistant editor; voice commands open
    // their built-in assistant through the root view's own voice-workflow opening.
    const auto opens = [self](BuiltInExpressionAgentKind kind, const char* feature) {
        return [self, kind, feature] {
            if (self)
                self->openFeatureSettings(kind, QLatin1String(feature));
        };
    };
    view.onEditInputFlow = opens(BuiltInExpressionAgentKind::messagePolish, "dictation");
    view.onEditQuickCommand = opens(BuiltInExpressionAgentKind::voiceWorkflow, "intent");
    view.onEditCrossLanguage = opens(BuiltInExpressionAgentKind::crossLanguage, "translation");
    view.onEditContentActions = opens(BuiltInExpressionAgentKind::smartTranslate, "actions");
    view.onManageActivity = [self](HomeHistoryCategory category) {
        if (self)
            self->m_root.setHomeActivityDetailTab(category);
    };
    // Copy, delete, word fix and the list's analytics are the History list's own, under the
    // dashboard's surface.
    home_history_hub_list::Options options;
    options.surface = QStringLiteral("home_dashboard");
    const HomeHistoryList list = home_history_hub_list::inputs(hub, options);
    view.onCopyActivityOutput = list.onCopy;
    view.onDeleteActivity = list.onDelete;
    view.keptRecordings = list.keptRecordings;
    view.onSendKeptRecordingAgain = list.onSendAgain;
    view.onDiscardKeptRecording = list.onDiscard;
    view.onCancelKeptRecordingWait = list.onCancelSending;
    view.onHistoryInteraction = list.onInteraction;
    view.onHistoryLearningCardInteraction = list.onLearningCardInteraction;
    view.onHistoryLearningCardReading = list.onLearningCardReading;
    view.onFixHistoryWord = list.onFixWord;
    view.onSetDictationMode = [self](DictationMode mode) {
        if (self)
            self->setDictationMode(mode);
    };
    const QDateTime now = m_hooks.clock ? m_hooks.clock() : QDateTime::currentDateTimeUtc();
    view.savingsSummary = hub.homeSavingsSummary(m_root.trendWindow(), now);
    view.accountWaitsForKeyring = m_root.accountWaitsForKeyring();
    view.onAddSnippet = [self] {
        if (!self)
            return;
        self->state().analyticsTrackers().trackHomeInteraction(QStringLiteral("snippet_add_opened"), QStringLiteral("snippets"));
        self->m_root.setCommonTextEntrySource(QStringLiteral("home_snippet_add"));
        self->m_root.setStartsCommonTextComposer(true);
        self->m_root.setCommonTextManagerPresented(true);
    };
    view.onManageSnippets = [self] {
        if (!self)
            return;
        self->state().analyticsTrackers().trackHomeInteraction(
            QStringLiteral("snippet_manager_opened"), QStringLiteral("snippets"));
        self->m_root.setCommonTextEntrySource(QStringLiteral("home_snippet_manage"));
        self->m_root.setStartsCommonTextComposer(false);
        self->m_root.setCommonTextManagerPresented(true);
    };
    view.primaryCardHeight = 260;
    view.secondaryCardHeight = 176;
    view.onInteraction = [self](const QString& action, const QString& feature) {
        if (self)
            self->state().analyticsTrackers().trackHomeInteraction(action, feature);
    };
    view.clock = m_hooks.clock;
    view.zone = m_hooks.zone;
    view.internalTestMode = VenkalRuntimeFeatures::internalTestMode();
    view.internalTestUIVisible = view.internalTestMode && VenkalRuntimeFeatures::internalTestUIVisible();
    return view;
}

void HomePageHostModel::openFeatureSettings(BuiltInExpressionAgentKind kind, const QString& feature)
{
    state().analyticsTrackers().trackHomeInteraction(QStringLiteral("feature_settings_opened"), feature);
    m_root.openBuiltInAgentEditor(kind);
}

void HomePageHostModel::setDictationMode(DictationMode mode)
{
    const std::optional<ExpressionAgent> agent = builtInAgent(BuiltInExpressionAgentKind::messagePolish);
    if (!agent)
        return;
    const DictationMode previous = agent->dictationMode;
    ExpressionAgent changedAgent = *agent;
    changedAgent.dictationMode = mode;
    const std::optional<QUuid> saved = state().upsertExpressionAgent(changedAgent);
    if (!saved || previous == mode)
        return;
    state().analytics().logEvent(QStringLiteral("dictation_mode_changed"),
        { { QStringLiteral("mode"), AnalyticsValue(rawValue(mode)) },
            { QStringLiteral("surface"), AnalyticsValue(QStringLiteral("home")) } });
}

QList<HomeParkedWorkCard::Section> HomePageHostModel::parkedWork() const
{
    const MenuBarViewInputs read = MenuBarView::inputsOf(state());
    const QLocale locale = interface_language::displayLocale(read.language);
    const auto section = [&](const QString& kind, const QString& title, const QList<VoiceCommandPreviewPendingEntry>& tasks,
                             bool enabled) {
        HomeParkedWorkCard::Section made { kind, title, {} };
        for (const VoiceCommandPreviewPendingEntry& task : tasks)
            made.entries.append({ task.id, MenuBarViewModel::pendingEntryTitle(task, locale), enabled });
        return made;
    };
    QList<HomeParkedWorkCard::Section> sections;
    if (!read.pendingVozudiRidiTasks.isEmpty()) {
        sections.append(section(QStringLiteral("voice-command"), MenuBarViewModel::pendingVozudiRidiTitle(read.language),
            read.pendingVozudiRidiTasks, read.canResumePendingVozudiRidi));
    }
    if (!read.pendingCastTasks.isEmpty()) {
        sections.append(section(QStringLiteral("cast"), MenuBarViewModel::pendingCastTitle(read.language), read.pendingCastTasks,
            read.castCanResume && !read.isRecording));
    }
    return sections;
}

void HomePageHostModel::resumeParkedWork(const QString& kind, const QUuid& id)
{
    MenuBarView::performParkedTaskAction(state(),
        kind == QLatin1String("cast") ? MenuBarAction::resumePendingCast : MenuBarAction::resumePendingVozudiRidi, id);
}

bool HomePageHostModel::showsTutorialCard() const
{
    return m_root.onboardingProgress().showsTutorialCard(
        state().userData().homeWorkflowActivitySnapshot().successfulRunCount >= 1);
}

VenkalDashboardPromptCardModel HomePageHostModel::tutorialCard()
{
    QPointer<HomePageHostModel> self(this);
    VenkalDashboardPromptCardModel card;
    card.tone = VenkalDashboardPromptCardModel::Tone::tutorial;
    card.systemImage = QStringLiteral("signpost.right");
    card.eyebrow = text(QStringLiteral("教程"), QStringLiteral("Tutorial"));
    card.title = text(QStringLiteral("动手试试 Vozudi Ridi"), QStringLiteral("Try Vozudi Ridi hands-on"));
    card.detail = text(QStringLiteral("你跳过了语音演示，现在花 30 秒试一下"),
        QStringLiteral("You skipped the voice walkthrough, give it a 30-second try now"));
    card.acceptLabel = text(QStringLiteral("打开教程"), QStringLiteral("Open the tutorial"));
    card.dismissLabel = text(QStringLiteral("关闭"), QStringLiteral("Dismiss"));
    card.accept = [self] {
        if (self)
            self->acceptTutorial();
    };
    card.dismiss = [self] {
        if (self)
            self->dismissTutorial();
    };
    return card;
}

void HomePageHostModel::acceptTutorial()
{
    state().analyticsTrackers().trackHomeInteraction(QStringLiteral("tutorial_card_opened"), QStringLiteral("onboarding"));
    m_root.presentOnboarding(
        TarvoRootViewModel::OnboardingEntryMode::initialSetup, TarvoRootViewModel::OnboardingSheetKind::setupSheet);
}

void HomePageHostModel::dismissTutorial()
{
    state().analyticsTrackers().trackHomeInteraction(QStringLiteral("tutorial_card_dismissed"), QStringLiteral("onboarding"));
    m_root.onboardingProgress().setTutorialCardDismissed(true);
    showDashboardToast(text(QStringLiteral("已关闭教程。"), QStringLiteral("Tutorial closed.")));
}

void HomePageHostModel::showDashboardToast(const QString& message)
{
    // Every new message gets a new token; the timer clears only its own toast.
    m_root.setDashboardToast(message);
    const QUuid token = m_root.dashboardToastID();
    QPointer<HomePageHostModel> self(this);
    m_hooks.schedule(toastMilliseconds, [self, token] {
        if (self && self->m_root.dashboardToastID() == token)
            self->m_root.setDashboardToast(std::nullopt);
    });
}

void HomePageHostModel::dismissToast()
{
    m_root.setDashboardToast(std::nullopt);
}

std::optional<VenkalToastModel> HomePageHostModel::toast()
{
    const std::optional<QString> message = m_root.dashboardToast();
    if (!message)
        return std::nullopt;
    QPointer<HomePageHostModel> self(this);
    VenkalToastModel model = VenkalToastModel::answer(VenkalToastModel::Kind::success, *message, language());
    model.onDismiss = [self] {
        if (self)
            self->dismissToast();
    };
    return model;
}

// ---- The page

namespace {

// The card's and the toast's texts are read as they show; the card as a whole is named by its
// title and detail.
void exposeTutorialCard(VenkalDashboardPromptCardWidget& card, const VenkalDashboardPromptCardModel& model)
{
    card.setAccessibleName(model.title);
    setPlainDescription(card, model.detail);
    AccessibleRole::set(card, QAccessible::Grouping);
}

// A button of the tutorial card by its place among the card's buttons: a new card has the same
// buttons in the same order.
QString tutorialCardButtonPlace(const QWidget& card, const QWidget& control)
{
    const QList<QAbstractButton*> buttons = card.findChildren<QAbstractButton*>();
    const auto place = std::find(buttons.cbegin(), buttons.cend(), &control);
    return place == buttons.cend() ? QString() : QString::number(place - buttons.cbegin());
}

} // namespace

HomePageWidget::HomePageWidget(HomePageHostModel& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("home-page"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(30);
    m_dashboard = new HomeDashboardWidget(m_host.dashboardView(), this);
    stack->addWidget(m_dashboard);
    // The cards above the dashboard (parked work, the tutorial) read as showing only while in
    // view, as the dashboard's own parts do: scrolled to History, a screen reader met them a
    // screen above with their buttons.
    new PartsInView(*this, [this] {
        return QList<QWidget*> { m_parkedWork.data(), m_tutorialCard.data() };
    });
    connect(&m_host, &HomePageHostModel::changed, this, &HomePageWidget::scheduleRefresh);
    refresh();
}

void HomePageWidget::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] { redraw(true); }, Qt::QueuedConnection);
}

void HomePageWidget::refresh()
{
    redraw(false);
}

void HomePageWidget::redraw(bool inSteps)
{
    m_refreshQueued = false;
    // A change the page follows on its own is drawn a part of the dashboard at a time: the
    // account's data arriving at the start changes most of it at once.
    if (inSteps)
        m_dashboard->setViewInSteps(m_host.dashboardView());
    else
        m_dashboard->setView(m_host.dashboardView());

    // The card is made anew with each drawing: its texts follow the interface language. The
    // old one goes on the next turn, as its own button may be what changed the page. A button
    // of it that holds the window's focus (the one whose sheet is open, which gives the focus
    // back to it on closing) hands the focus to the same button of the new card.
    const KeyboardFocus::HeldFocus held(m_tutorialCard, tutorialCardButtonPlace);
    if (m_tutorialCard) {
        m_tutorialCard->hide();
        m_tutorialCard->deleteLater();
        m_tutorialCard = nullptr;
    }
    if (m_host.showsTutorialCard()) {
        const VenkalDashboardPromptCardModel card = m_host.tutorialCard();
        m_tutorialCard = new VenkalDashboardPromptCardWidget(card, this);
        m_tutorialCard->setObjectName(QStringLiteral("home-tutorial-card"));
        exposeTutorialCard(*m_tutorialCard, card);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_tutorialCard);
        // Shown with the change, not on the layout's next turn: the old card is already hidden,
        // and a Tab meanwhile would pass it by.
        if (isVisible())
            m_tutorialCard->show();
        held.giveBack(m_tutorialCard);
    }

    // The parked tasks stand above everything else on the page: the way back to work that waits.
    const QList<HomeParkedWorkCard::Section> parked = m_host.parkedWork();
    const KeyboardFocus::HeldFocus heldParked(m_parkedWork, tutorialCardButtonPlace);
    if (m_parkedWork) {
        m_parkedWork->hide();
        m_parkedWork->deleteLater();
        m_parkedWork = nullptr;
    }
    if (!parked.isEmpty()) {
        QPointer<HomePageHostModel> host(&m_host);
        m_parkedWork = new HomeParkedWorkCard(parked, [host](const QString& kind, const QUuid& id) {
            if (host)
                host->resumeParkedWork(kind, id);
        }, this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_parkedWork);
        if (isVisible())
            m_parkedWork->show();
        heldParked.giveBack(m_parkedWork);
    }

    // Made after the dashboard, the cards above it would come after all of it in the Tab chain:
    // the keyboard reads the page from the top, as the eye does.
    QWidget* above = m_parkedWork;
    for (QWidget* below : { static_cast<QWidget*>(m_tutorialCard.data()), static_cast<QWidget*>(m_dashboard) }) {
        if (!below)
            continue;
        if (above)
            KeyboardFocus::takeChainPlaceAfter(*below, *above);
        above = below;
    }

    const std::optional<VenkalToastModel> toast = m_host.toast();
    if (m_toast && (!toast || m_toast->model().message != toast->message)) {
        VenkalToastPresenter::fade(*m_toast, false);
        m_toast = nullptr;
    }
    if (toast && !m_toast) {
        m_toast = new VenkalToastWidget(*toast, this);
        m_toast->setObjectName(QStringLiteral("home-toast"));
        // Named and an alert before it shows: its showing is what a screen reader announces.
        VenkalToastPresenter::expose(*m_toast);
        m_toast->show();
        VenkalToastPresenter::fade(*m_toast, true);
    }
    placeToast();
}

void HomePageWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

void HomePageWidget::placeToast()
{
    if (!m_toast)
        return;
    VenkalToastPresenter::place(*m_toast, rect());
}

namespace home_page_host {

TarvoSheetFactories::PageMaker pageMaker()
{
    return [](TarvoRootViewModel& root, QWidget* parent) -> QWidget* {
        return new HomePageWidget(HomePageHostModel::of(root), parent);
    };
}

} // namespace home_page_host

} // namespace venkal

#include "moc_home_page_host.cpp"
