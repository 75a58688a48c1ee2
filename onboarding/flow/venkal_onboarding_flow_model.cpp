#include "onboarding/flow/venkal_onboarding_flow_model.h"

#include "app/localization/venkal_copy.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "insertion/selection/selected_text_reader.h"

#include <QPointer>

#include <cmath>
#include <utility>

namespace venkal {

namespace {

using Step = VenkalOnboardingFlowModel::Step;
using Branch = VenkalOnboardingFlowModel::DemoBranch;
using SmartPhase = VenkalOnboardingFlowModel::SmartActionsPhase;
using Phase = OnboardingVozudiRidiLifecycle::Phase;

std::optional<Step> following(Step step)
{
    switch (step) {
    case Step::welcome:
        return Step::crossAppValue;
    case Step::crossAppValue:
        return Step::readiness;
    case Step::readiness:
        return Step::voiceDemo;
    case Step::voiceDemo:
        return Step::textActionsDemo;
    case Step::textActionsDemo:
        return Step::done;
    case Step::done:
        return std::nullopt;
    }
    return std::nullopt;
}

QString branchName(Branch branch)
{
    switch (branch) {
    case Branch::canSpeak:
        return QStringLiteral("can_speak");
    case Branch::cannotSpeak:
        return QStringLiteral("cannot_speak");
    case Branch::skippedApps:
        return QStringLiteral("skipped_apps");
    }
    return {};
}

QString demoOutcome(SmartPhase phase)
{
    switch (phase) {
    case SmartPhase::watching:
        return QStringLiteral("watched_only");
    case SmartPhase::ready:
    case SmartPhase::choosingAction:
    case SmartPhase::choosingOptions:
        return QStringLiteral("tried");
    case SmartPhase::finished:
        return QStringLiteral("finished");
    }
    return {};
}

AnalyticsValue textValue(const QString& value)
{
    return AnalyticsValue(value);
}

AnalyticsValue integerValue(qint64 value)
{
    return AnalyticsValue(value);
}

// The phases in which the user may leave the voice-command demo: nothing of the attempt is
// still under way.
bool voiceDemoAllowsLeaving(Phase phase)
{
    return phase == Phase::teaching || phase == Phase::failed || phase == Phase::cancelled || phase == Phase::completed;
}

QCoro::Task<void> watchPreview(QPointer<VenkalOnboardingFlowModel> model, VenkalOnboardingFlowHost* host,
    CancellationToken cancellation, std::function<void()> watched)
{
    QCoro::Task<bool> sleeping = host->sleepContinuous(VenkalOnboardingFlowModel::previewWatchSeconds, cancellation);
    const bool elapsed = co_await sleeping;
    if (!elapsed || !model || cancellation.isCancelled())
        co_return;
    watched();
}

QCoro::Task<void> runAppleConnection(QPointer<VenkalOnboardingFlowModel> model, VenkalOnboardingFlowHost* host,
    CancellationToken cancellation)
{
    if (!model)
        co_return;
    QCoro::Task<void> connecting = model->appleApps().connectApps(
        [host](VoiceWorkflowConnectorKind kind) { return host->connectAppleAppForOnboarding(kind); }, cancellation);
    co_await connecting;
    if (!model || cancellation.isCancelled())
        co_return;
    QCoro::Task<OnboardingAppleApps::States> reading = host->onboardingAppleConnectionStates();
    const OnboardingAppleApps::States states = co_await reading;
    if (!model || cancellation.isCancelled())
        co_return;
    model->appleApps().reconcileFailures(states);
}

} // namespace

QString VenkalOnboardingFlowModel::stepName(Step step)
{
    switch (step) {
    case Step::welcome:
        return QStringLiteral("welcome");
    case Step::crossAppValue:
        return QStringLiteral("cross_app_value");
    case Step::readiness:
        return QStringLiteral("readiness");
    case Step::voiceDemo:
        return QStringLiteral("voice_demo");
    case Step::textActionsDemo:
        return QStringLiteral("text_actions_demo");
    case Step::done:
        return QStringLiteral("done");
    }
    return {};
}

double VenkalOnboardingFlowModel::roundedSeconds(double seconds)
{
    const double rounded = std::round(seconds * 10.0) / 10.0;
    if (std::isnan(rounded) || rounded < 0.0)
        return 0.0;
    return rounded;
}

VenkalOnboardingFlowModel::VenkalOnboardingFlowModel(
    VenkalOnboardingFlowHost& host, VenkalOnboardingProgress& progress, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_progress(progress)
    , m_stepEnteredAt(host.now())
{
    connect(&m_appleApps, &OnboardingAppleApps::statesChanged, this, &VenkalOnboardingFlowModel::changed);
    connect(&m_appleApps, &OnboardingAppleApps::isConnectingChanged, this, &VenkalOnboardingFlowModel::changed);
}

VenkalOnboardingFlowModel::~VenkalOnboardingFlowModel()
{
    if (m_appleConnection)
        m_appleConnection->cancel();
    if (m_previewWatch)
        m_previewWatch->cancel();
}

QString VenkalOnboardingFlowModel::text(const char* chinese, const char* english) const
{
    return VenkalCopy(m_host.interfaceLanguage()).text(QString::fromUtf8(chinese), QString::fromUtf8(english));
}

void VenkalOnboardingFlowModel::setPrefersLiveDemo(bool value)
{
    if (m_prefersLiveDemo == value)
        return;
    m_prefersLiveDemo = value;
    emit changed();
}

QString VenkalOnboardingFlowModel::closeLabel() const
{
    return text("关闭", "Close");
}

VenkalOnboardingChromeModel VenkalOnboardingFlowModel::chrome() const
{
    VenkalOnboardingChromeModel chrome;
    chrome.showsClose = m_step != Step::done;
    chrome.closeLabel = closeLabel();
    chrome.usesLightArtwork = m_host.usesLightArtwork();
    chrome.stepIndex = stepIndex(m_step);
    chrome.stepCount = stepCount;
    chrome.stepAccessibilityLabel = VenkalCopy(m_host.interfaceLanguage())
                                        .templateText(QStringLiteral("第 {0} 步，共 {1} 步"), QStringLiteral("Step {0} of {1}"),
                                            { QString::number(stepIndex(m_step) + 1), QString::number(stepCount) });
    chrome.scrolls = true;
    return chrome;
}

bool VenkalOnboardingFlowModel::isLiveDemoUnavailable() const
{
    return m_branch == Branch::skippedApps || !m_host.microphoneAuthorized();
}

QString VenkalOnboardingFlowModel::vozudiRidiGuidanceText() const
{
    const Phase phase = m_host.vozudiRidiPhase();
    const QString status = OnboardingVozudiRidiLifecycle::statusText(phase, m_host.interfaceLanguage());
    if (!status.isEmpty())
        return status;
    switch (phase) {
    case Phase::teaching:
        return m_branch == Branch::canSpeak ? text("按下这组键，说出下面任意一句", "Press these keys and say any line below")
                                            : text("在任何 app 里按下它，说出下面任意一句", "Press it in any app and say any line below");
    case Phase::recording:
        return text("说完后再按一次", "Press again when done");
    case Phase::processing:
        return text("正在理解你说的话…", "Working out what you said…");
    case Phase::completed:
        return text("这就是 Vozudi Ridi。还剩一个。", "That's Vozudi Ridi. One more to go.");
    default:
        return QString();
    }
}

QString VenkalOnboardingFlowModel::smartActionsHeadline() const
{
    switch (m_smartActionsPhase) {
    case SmartActionsPhase::watching:
        return text("看一遍，或者自己试试", "Watch, or try it yourself");
    case SmartActionsPhase::ready:
        return text("很好。现在按下快捷键", "Nice. Now press the shortcut");
    case SmartActionsPhase::choosingAction:
        return text("挑一个动作试试", "Pick an action to try");
    case SmartActionsPhase::choosingOptions:
        return text("选好选项，然后按 Enter ↵", "Pick an option, then press Enter ↵");
    case SmartActionsPhase::finished:
        return text("✓ 你刚刚看到了 Smart Actions", "✓ You just saw Smart Actions in action");
    }
    return QString();
}

std::optional<QString> VenkalOnboardingFlowModel::smartActionsDetail() const
{
    switch (m_smartActionsPhase) {
    case SmartActionsPhase::watching:
        return text("选中这句话，然后按下面的快捷键", "Select the sentence, then press the shortcut below");
    case SmartActionsPhase::choosingAction:
        return text("翻译、总结、改写，或者解释", "Translate, Summarize, Rewrite, or Explain");
    case SmartActionsPhase::finished:
        return text("任何 app 里的任何文字都行", "Works on any text, in any app");
    case SmartActionsPhase::ready:
    case SmartActionsPhase::choosingOptions:
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

constexpr const char* sampleChinese = "明天的设计评审能挪到周四下午吗？我想先把原型做完。";
constexpr const char* sampleEnglish
    = "Can we move tomorrow's design review to Thursday afternoon? I'd like to finish the prototype first.";

} // namespace

QString VenkalOnboardingFlowModel::smartActionsSampleText() const
{
    return text(sampleChinese, sampleEnglish);
}

VenkalOnboardingSmartActionsPreview VenkalOnboardingFlowModel::smartActionsPreview() const
{
    VenkalOnboardingSmartActionsPreview preview;
    preview.actions = { text("翻译", "Translate"), text("总结", "Summarize"), text("改写", "Rewrite"), text("解释", "Explain") };
    const bool english = m_host.interfaceLanguage() == InterfaceLanguage::english;
    // Language names are shown as they are written in their own language.
    preview.targetLabel = VenkalCopy(m_host.interfaceLanguage())
                              .templateText(QStringLiteral("目标语言：{0}"), QStringLiteral("Target language: {0}"),
                                  { english ? QStringLiteral("Español") : QStringLiteral("English") });
    preview.result = english
        ? VenkalCopy(InterfaceLanguage::spanish).text(QString::fromUtf8(sampleChinese), QString::fromUtf8(sampleEnglish))
        : QString::fromUtf8(sampleEnglish);
    return preview;
}

VenkalOnboardingVozudiRidiLoop VenkalOnboardingFlowModel::vozudiRidiLoop() const
{
    const InterfaceLanguage language = m_host.interfaceLanguage();
    VenkalOnboardingVozudiRidiLoop loop;
    loop.examples = VenkalOnboardingExampleList::voiceCommandExamples(language);
    loop.previewLabel = text("演示", "Preview");
    loop.listeningLabel = text("正在听…", "Listening…");
    loop.workingLabel = text("正在理解你说的话…", "Working out what you said…");
    loop.createdLabel = [language](const QString& appName) {
        return VenkalCopy(language).templateText(QStringLiteral("已创建到{0}"), QStringLiteral("Created in {0}"), { appName });
    };
    return loop;
}

std::optional<QString> VenkalOnboardingFlowModel::liveDemoUnavailableReason() const
{
    // Skipped apps win: without them the live demo has nowhere to write, microphone or not.
    if (m_branch == Branch::skippedApps)
        return text("需要先连接桌面应用。", "Connect your desktop apps first.");
    if (!m_host.microphoneAuthorized())
        return text("需要先开启麦克风。", "Turn on microphone access first.");
    return std::nullopt;
}

QList<VenkalOnboardingKeyCaps::Group> VenkalOnboardingFlowModel::shortcutKeyGroups(
    const std::optional<Hotkey>& voiceCommands, const Hotkey& smartActions)
{
    QList<VenkalOnboardingKeyCaps::Group> groups;
    if (voiceCommands)
        groups.append(onboardingKeyCapGroup(*voiceCommands, QStringLiteral("Vozudi Ridi")));
    groups.append(onboardingKeyCapGroup(smartActions, QStringLiteral("Smart Actions")));
    groups.removeIf([](const VenkalOnboardingKeyCaps::Group& group) { return group.caps.isEmpty(); });
    return groups;
}

VenkalOnboardingActionBar VenkalOnboardingFlowModel::actions()
{
    using Action = VenkalOnboardingActionBar::Action;
    const QString arrow = QStringLiteral("arrow.right");
    const QPointer<VenkalOnboardingFlowModel> self(this);
    const auto run = [self](void (VenkalOnboardingFlowModel::*action)()) {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    VenkalOnboardingActionBar bar;
    switch (m_step) {
    case Step::welcome:
    case Step::done:
        bar.primary.append(Action { text("继续", "Continue"), arrow, VenkalButtonKind::filled, true,
            run(&VenkalOnboardingFlowModel::advance) });
        break;
    case Step::crossAppValue: {
        const bool connecting = m_appleApps.isConnecting();
        QString title;
        if (m_appleApps.allConnected())
            title = text("继续", "Continue");
        else if (connecting)
            title = text("正在连接…", "Connecting…");
        else if (m_hasAttemptedAppleApps)
            title = text("重试", "Try again");
        else
            title = text("连接桌面应用", "Connect desktop apps");
        bar.primary.append(Action { title, connecting ? QString() : arrow, VenkalButtonKind::filled, !connecting,
            [self] {
                if (!self)
                    return;
                if (self->appleApps().allConnected())
                    self->advance();
                else
                    self->connectAppleApps();
            } });
        bar.secondary = Action { text("暂时跳过", "Skip for now"), QString(), VenkalButtonKind::filled, !connecting,
            run(&VenkalOnboardingFlowModel::skipAppleApps) };
        break;
    }
    case Step::readiness:
        bar.primary.append(
            Action { text("开始", "Start"), arrow, VenkalButtonKind::filled, true, run(&VenkalOnboardingFlowModel::startDemo) });
        break;
    case Step::voiceDemo: {
        const Phase phase = m_host.vozudiRidiPhase();
        QString title;
        if (phase == Phase::completed)
            title = text("试试 Smart Actions", "Try Smart Actions");
        else if (m_branch != Branch::canSpeak)
            title = text("明白了 —— 看看 Smart Actions", "Got it — show me Smart Actions");
        else
            title = text("继续", "Continue");
        bar.primary.append(Action { title, arrow, VenkalButtonKind::filled, voiceDemoAllowsLeaving(phase),
            run(&VenkalOnboardingFlowModel::advance) });
        break;
    }
    case Step::textActionsDemo:
        bar.primary.append(Action { text("继续", "Continue"), arrow, VenkalButtonKind::filled,
            m_smartActionsPhase != SmartPhase::watching || m_hasWatchedSmartActionsPreview,
            run(&VenkalOnboardingFlowModel::advance) });
        break;
    }
    return bar;
}

void VenkalOnboardingFlowModel::appear()
{
    m_onScreen = true;
    syncVozudiRidiDemo();
    startFunnel();
    restartPreviewWatch();
}

void VenkalOnboardingFlowModel::disappear()
{
    m_onScreen = false;
    teardownDemos();
    recordExit();
}

void VenkalOnboardingFlowModel::setStep(Step step)
{
    if (m_step == step)
        return;
    m_step = step;
    syncVozudiRidiDemo();
    trackStepViewed();
    restartPreviewWatch();
    emit changed();
}

void VenkalOnboardingFlowModel::advance()
{
    const Step leaving = m_step;
    recordProgressLeaving(leaving);
    trackStepCompleted(leaving);
    if (const std::optional<Step> next = following(leaving))
        setStep(*next);
    else
        emit dismissRequested();
}

void VenkalOnboardingFlowModel::skipAppleApps()
{
    if (m_step != Step::crossAppValue || m_appleApps.isConnecting())
        return;
    bool anyConnected = false;
    for (const auto state : m_appleApps.states())
        anyConnected = anyConnected || state == OnboardingAppleApps::ConnectionState::connected;
    const Branch branch = anyConnected ? Branch::cannotSpeak : Branch::skippedApps;
    if (m_branch != branch) {
        m_branch = branch;
        syncVozudiRidiDemo();
    }
    advance();
}

void VenkalOnboardingFlowModel::startDemo()
{
    if (m_step != Step::readiness)
        return;
    Branch branch = m_branch;
    // Once the apps were skipped the live demo stays out of reach for the rest of the flow.
    if (branch != Branch::skippedApps)
        branch = isLiveDemoUnavailable() ? Branch::cannotSpeak : (m_prefersLiveDemo ? Branch::canSpeak : Branch::cannotSpeak);
    if (m_branch != branch) {
        m_branch = branch;
        syncVozudiRidiDemo();
    }
    advance();
}

void VenkalOnboardingFlowModel::connectAppleApps()
{
    m_hasAttemptedAppleApps = true;
    if (m_appleConnection)
        m_appleConnection->cancel();
    const CancellationToken cancellation;
    m_appleConnection = cancellation;
    QCoro::Task<void> running = runAppleConnection(QPointer<VenkalOnboardingFlowModel>(this), &m_host, cancellation);
    QCoro::connect(std::move(running), this, [] {});
    emit changed();
}

void VenkalOnboardingFlowModel::vozudiRidiPhaseChanged()
{
    if (m_step == Step::voiceDemo && m_branch == Branch::canSpeak && m_host.vozudiRidiPhase() == Phase::completed
        && !m_progress.vozudiRidiDemoCompleted())
        m_progress.setVozudiRidiDemoCompleted(true);
    emit changed();
}

void VenkalOnboardingFlowModel::smartActionsPanelPhaseChanged(const std::optional<SmartTranslateHUDPresentationPhase>& phase)
{
    if (m_step != Step::textActionsDemo || !phase)
        return;
    m_smartActionsPanelPhase = phase;
    // An open panel with nothing to act on shows no action at work: the step still asks for a
    // selection and the shortcut until the panel holds the text.
    if (*phase != SmartTranslateHUDPresentationPhase::hidden && !m_smartActionsPanelHoldsText)
        return;
    SmartPhase next = m_smartActionsPhase;
    switch (*phase) {
    case SmartTranslateHUDPresentationPhase::choosingAction:
        next = m_smartActionsPhase == SmartPhase::finished ? SmartPhase::finished : SmartPhase::choosingAction;
        break;
    case SmartTranslateHUDPresentationPhase::choosingOptions:
        next = m_smartActionsPhase == SmartPhase::finished ? SmartPhase::finished : SmartPhase::choosingOptions;
        break;
    case SmartTranslateHUDPresentationPhase::result:
        next = SmartPhase::finished;
        break;
    case SmartTranslateHUDPresentationPhase::hidden:
        if (m_smartActionsPhase == SmartPhase::choosingAction || m_smartActionsPhase == SmartPhase::choosingOptions)
            next = SmartPhase::finished;
        break;
    }
    if (next == m_smartActionsPhase)
        return;
    m_smartActionsPhase = next;
    emit changed();
}

void VenkalOnboardingFlowModel::setInteractedWithSampleNote(bool value)
{
    if (!value || m_smartActionsPhase != SmartPhase::watching)
        return;
    m_smartActionsPhase = SmartPhase::ready;
    emit changed();
}

void VenkalOnboardingFlowModel::sampleNoteSelectionChanged(const QString& selected)
{
    m_smartActionsSelection = selected;
    // Only the demo on screen hands its selection to the shortcut.
    if (m_onScreen && m_step == Step::textActionsDemo)
        SelectedTextReader::selfSelection = selected;
}

void VenkalOnboardingFlowModel::sampleNoteProgrammaticSelectionChanged(const QString& selected)
{
    // The sentence the loop shows selected is what the shortcut acts on, as a person sees it;
    // only while the flow lets the shortcut read this window.
    if (SelectedTextReader::allowsSelfSelection && m_onScreen && m_step == Step::textActionsDemo)
        SelectedTextReader::selfSelection = selected;
}

void VenkalOnboardingFlowModel::smartActionsPanelTextChanged(bool holdsText)
{
    if (m_step != Step::textActionsDemo || holdsText == m_smartActionsPanelHoldsText)
        return;
    m_smartActionsPanelHoldsText = holdsText;
    // The text came after the panel showed: the phase it shows now counts from here.
    if (holdsText && m_smartActionsPanelPhase)
        smartActionsPanelPhaseChanged(m_smartActionsPanelPhase);
}

void VenkalOnboardingFlowModel::syncVozudiRidiDemo()
{
    if (m_step == Step::voiceDemo) {
        if (m_branch == Branch::canSpeak) {
            if (const std::optional<QUuid> agent = m_host.voiceCommandAgentID())
                m_host.setOnboardingHotkeyGate(OnboardingHotkeyGate::vozudiRidiDemo(*agent));
        }
    } else {
        m_host.setOnboardingHotkeyGate(std::nullopt);
    }
    syncSmartActionsDemo();
}

void VenkalOnboardingFlowModel::syncSmartActionsDemo()
{
    const bool onScreen = m_step == Step::textActionsDemo;
    SelectedTextReader::allowsSelfSelection = onScreen;
    SelectedTextReader::selfSelection = onScreen ? std::optional<QString>(m_smartActionsSelection) : std::nullopt;
    // Names the step, never the text.
    const QString stepText = stepName(m_step);
    SelectedTextReader::logSelfSelection([onScreen, stepText] {
        return QStringLiteral("armed: onScreen=%1 step=%2").arg(onScreen ? QStringLiteral("true") : QStringLiteral("false"), stepText);
    });
    if (onScreen) {
        m_host.setOnboardingHotkeyGate(OnboardingHotkeyGate::smartActionsDemo());
    } else {
        const std::optional<OnboardingHotkeyGate> gate = m_host.onboardingHotkeyGate();
        if (gate && gate->kind() == OnboardingHotkeyGate::Kind::smartActionsDemo)
            m_host.setOnboardingHotkeyGate(std::nullopt);
    }
}

void VenkalOnboardingFlowModel::restartPreviewWatch()
{
    if (m_previewWatch) {
        m_previewWatch->cancel();
        m_previewWatch.reset();
    }
    if (!m_onScreen || m_step != Step::textActionsDemo || m_hasWatchedSmartActionsPreview)
        return;
    const auto watched = [this] {
        if (m_hasWatchedSmartActionsPreview)
            return;
        m_hasWatchedSmartActionsPreview = true;
        emit changed();
    };
    if (m_host.reducesMotion()) {
        watched();
        return;
    }
    const CancellationToken cancellation;
    m_previewWatch = cancellation;
    QCoro::Task<void> watching = watchPreview(QPointer<VenkalOnboardingFlowModel>(this), &m_host, cancellation, watched);
    QCoro::connect(std::move(watching), this, [] {});
}

void VenkalOnboardingFlowModel::startFunnel()
{
    if (m_funnelStartedAt)
        return;
    const QDateTime now = m_host.now();
    m_funnelStartedAt = now;
    m_stepEnteredAt = now;
    m_hadOnboardingDecision = m_host.hasCompletedOnboarding() || m_host.hasDismissedOnboarding();
    m_hadCompletedOnboarding = m_host.hasCompletedOnboarding();
    m_host.logEvent(QStringLiteral("onboarding_started"),
        {
            { QStringLiteral("flow_version"), textValue(flowVersion) },
            { QStringLiteral("auth_state"), textValue(m_host.authState()) },
            { QStringLiteral("entry_point"),
                textValue(m_hadOnboardingDecision ? QStringLiteral("resume") : QStringLiteral("first_run")) },
            { QStringLiteral("app_version"), textValue(m_host.appVersion()) },
            { QStringLiteral("starting_step_name"), textValue(stepName(m_step)) },
            { QStringLiteral("step_index"), integerValue(stepIndex(m_step)) },
            { QStringLiteral("total_steps"), integerValue(stepCount) },
            { QStringLiteral("is_resumed"), AnalyticsValue(m_hadOnboardingDecision) },
        });
    trackStepViewed();
}

void VenkalOnboardingFlowModel::trackStepViewed()
{
    if (!m_funnelStartedAt)
        return;
    m_stepEnteredAt = m_host.now();
    m_host.trackOnboardingStepViewed(stepName(m_step), stepIndex(m_step), stepCount, flowVersion);
}

void VenkalOnboardingFlowModel::recordProgressLeaving(Step leaving)
{
    if (leaving == Step::textActionsDemo && m_smartActionsPhase != SmartPhase::watching)
        m_progress.setSmartActionsDemoCompleted(true);
}

void VenkalOnboardingFlowModel::trackStepCompleted(Step leaving)
{
    if (leaving == Step::done)
        m_passedRecap = true;
    AnalyticsParameters parameters {
        { QStringLiteral("flow_version"), textValue(flowVersion) },
        { QStringLiteral("step_name"), textValue(stepName(leaving)) },
        { QStringLiteral("step_index"), integerValue(stepIndex(leaving)) },
        { QStringLiteral("total_steps"), integerValue(stepCount) },
        { QStringLiteral("duration_sec"),
            AnalyticsValue::decimal(roundedSeconds(m_stepEnteredAt.msecsTo(m_host.now()) / 1000.0)) },
        { QStringLiteral("reason"), textValue(QStringLiteral("continue")) },
        { QStringLiteral("auth_state"), textValue(m_host.authState()) },
    };
    if (leaving == Step::readiness)
        parameters[QStringLiteral("demo_branch")] = textValue(branchName(m_branch));
    if (leaving == Step::textActionsDemo)
        parameters[QStringLiteral("demo_outcome")] = textValue(demoOutcome(m_smartActionsPhase));
    if (leaving == Step::crossAppValue) {
        qint64 connected = 0;
        for (const auto state : m_appleApps.states())
            connected += state == OnboardingAppleApps::ConnectionState::connected ? 1 : 0;
        parameters[QStringLiteral("apps_connected_count")] = integerValue(connected);
    }
    if (const std::optional<Step> next = following(leaving)) {
        parameters[QStringLiteral("next_step_name")] = textValue(stepName(*next));
        parameters[QStringLiteral("next_step_index")] = integerValue(stepIndex(*next));
    }
    m_host.logEvent(QStringLiteral("onboarding_step_completed"), parameters);
}

void VenkalOnboardingFlowModel::recordExit()
{
    if (!m_funnelStartedAt || m_exitRecorded)
        return;
    m_exitRecorded = true;
    const qint64 elapsedMs = m_funnelStartedAt->msecsTo(m_host.now());
    const double seconds = roundedSeconds(elapsedMs / 1000.0);
    if (m_passedRecap && !m_hadCompletedOnboarding) {
        m_host.logEvent(QStringLiteral("onboarding_completed"),
            {
                { QStringLiteral("flow_version"), textValue(flowVersion) },
                { QStringLiteral("dict_selected_count"), integerValue(0) },
                { QStringLiteral("final_step_name"), textValue(stepName(m_step)) },
                { QStringLiteral("total_steps"), integerValue(stepCount) },
                { QStringLiteral("duration_sec"), AnalyticsValue::decimal(seconds) },
                { QStringLiteral("duration_ms"), integerValue(elapsedMs) },
                { QStringLiteral("completion_path"), textValue(QStringLiteral("standard")) },
                { QStringLiteral("completed_steps_count"), integerValue(stepCount) },
                { QStringLiteral("auth_state"), textValue(m_host.authState()) },
            });
        m_host.recordRebuiltOnboardingExit(true);
    } else if (!m_passedRecap && !m_hadOnboardingDecision) {
        m_host.logEvent(QStringLiteral("onboarding_skipped"),
            {
                { QStringLiteral("flow_version"), textValue(flowVersion) },
                { QStringLiteral("step_name"), textValue(stepName(m_step)) },
                { QStringLiteral("step_index"), integerValue(stepIndex(m_step)) },
                { QStringLiteral("duration_sec"), AnalyticsValue::decimal(seconds) },
                { QStringLiteral("auth_state"), textValue(m_host.authState()) },
            });
        m_host.recordRebuiltOnboardingExit(false);
    }
}

void VenkalOnboardingFlowModel::teardownDemos()
{
    if (m_appleConnection) {
        m_appleConnection->cancel();
        m_appleConnection.reset();
    }
    if (m_previewWatch) {
        m_previewWatch->cancel();
        m_previewWatch.reset();
    }
    m_host.setOnboardingHotkeyGate(std::nullopt);
    SelectedTextReader::allowsSelfSelection = false;
    SelectedTextReader::selfSelection = std::nullopt;
    SelectedTextReader::logSelfSelection([] { return QStringLiteral("torn down"); });
}

} // namespace venkal

#include "moc_venkal_onboarding_flow_model.cpp"
