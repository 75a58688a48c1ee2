// The hub's reactions to changes of the settings, the interface language and the assistant
// workspace, and the derived state they keep in step: the ready sentence, the analytics
// context and the responsiveness stage.

#include "app/hub/app_state.h"

#include "account/admission/broker/agent_runtime_admission.h"
#include "app/account/hub_account_state.h"
#include "app/actions/official_action_states.h"
#include "app/assistants/agents/built_in_agent_lookup.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/lifecycle/app_responsiveness_monitor.h"
#include "app/lifecycle/pipeline_prewarm_scheduler.h"
#include "app/learning/translation_learning_feature.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/venkal_localization_catalog.h"
#include "app/settings/settings_model.h"
#include "app/settings/settings_store.h"
#include "app/shell/runtime_status_model.h"
#include "app/shell/tarvo_palette.h"
#include "audio/recording/audio_recorder.h"

#include <QGuiApplication>
#include "insertion/hud/status_hud_controller.h"

namespace venkal {

namespace {

// "Not tested" and "Testing..." follow the language; a test result keeps its words.
QString relabeledConnectionStatus(const QString& status, InterfaceLanguage previous, InterfaceLanguage current)
{
    const QString notTested = QStringLiteral("Not tested");
    const QString notTestedChinese = QStringLiteral("未测试");
    const bool untested = status.isEmpty() || status == VenkalCopy(previous).text(notTestedChinese, notTested)
        || status == VenkalCopy(previous).text(QStringLiteral("测试中..."), QStringLiteral("Testing..."));
    return untested ? VenkalCopy(current).text(notTestedChinese, notTested) : status;
}

} // namespace

ExpressionWorkspace AppState::refreshedBuiltInWorkspace(const ExpressionWorkspace& workspace, InterfaceLanguage language)
{
    ExpressionWorkspace refreshed = workspace.normalized();
    for (ExpressionAgent& agent : refreshed.agents)
        agent = agent.applyingBuiltInDefinition(language);
    return refreshed.normalized();
}

void AppState::writeSettings(const AppSettings& value)
{
    const AppSettings previous = m_settingsModel->value();
    m_settingsModel->setValue(value);
    settingsDidChange(previous);
}

void AppState::settingsDidChange(const AppSettings& previous)
{
    if (m_userData->isNormalizingSettings())
        return;
    const AppSettings current = m_settingsModel->value();
    AppSettings normalized = current.sanitizedHotkeys();
    normalized.appearanceMode = TarvoPalette::folded(normalized.appearanceMode);

    if (normalized == current) {
        saveSettings(current);
        if (current.hotkeysChanged(previous))
            configureHotkeys(false);
        if (current.appearanceMode != previous.appearanceMode)
            TarvoPalette::shared().apply(current.appearanceMode);
        if (current.interfaceLanguage != previous.interfaceLanguage) {
            // What was prepared in the old language ends first.
            m_panels->cancelSmartReplyIntent();
            if (m_services.learning)
                m_services.learning->stopLearningCardSpeech();
            invalidateLearningCardRequests(std::nullopt);
            applyInterfaceLanguageChange(previous.interfaceLanguage);
        }
        refreshTelemetryContext();
        return;
    }

    m_userData->setIsNormalizingSettings(true);
    writeSettings(normalized);
    m_userData->setIsNormalizingSettings(false);
    saveSettings(normalized);
    if (normalized.hotkeysChanged(previous))
        configureHotkeys(false);
    if (normalized.hotkeysChanged(current)) {
        m_runtimeStatus->setStatusMessage(
            VenkalCopy(normalized.interfaceLanguage)
                .text(QStringLiteral("部分快捷键已重置。"), QStringLiteral("Some shortcuts were reset.")));
    }
}

void AppState::applyInterfaceLanguageChange(InterfaceLanguage previous)
{
    const InterfaceLanguage language = m_settingsModel->value().interfaceLanguage;
    const ExpressionWorkspace refreshed = refreshedBuiltInWorkspace(m_userData->workspace(), language);
    if (!(refreshed == m_userData->workspace()))
        m_userData->setWorkspace(refreshed);
    if (!isRecording() && !m_recording->isBusy())
        m_runtimeStatus->setStatusMessage(readyStatusMessage());
    setAiConnectionStatus(relabeledConnectionStatus(m_aiConnectionStatus, previous, language));
    setRewriteConnectionStatus(relabeledConnectionStatus(m_rewriteConnectionStatus, previous, language));
    // The refresh compared the assistants in every language and the statuses were read in the
    // old one, which read the catalog's translations again: the new language's are what is
    // shown from now on, and the records compared with are not asked for again soon.
    VenkalLocalizationCatalog::shared().keepOnlyLanguage(language);
    built_in_expression_agent_kind::releaseManagedAgents();
}

void AppState::workspaceDidChange(const ExpressionWorkspace& previous)
{
    // The section skips this reaction while a normalized workspace is written back.
    const ExpressionWorkspace stored = m_userData->workspace();
    const ExpressionWorkspace normalized = stored.normalized();
    if (normalized == stored) {
        m_workspaceStore->save(stored);
        if (stored.hotkeysChanged(previous))
            configureHotkeys(false);
        if (previous.selectedAgentID != stored.selectedAgentID && !isRecording() && !m_recording->isBusy())
            m_runtimeStatus->setStatusMessage(readyStatusMessage());
        if (PipelinePrewarmScheduler::hasCustomWriteAgent(previous.orderedAgents())
            != PipelinePrewarmScheduler::hasCustomWriteAgent(stored.orderedAgents()))
            schedulePipelinePrewarmIfNeeded(QStringLiteral("workspace_changed"), false);
        refreshTelemetryContext();
    } else {
        m_userData->setIsNormalizingWorkspace(true);
        m_userData->setWorkspace(normalized);
        m_userData->setIsNormalizingWorkspace(false);
        m_workspaceStore->save(normalized);
        configureHotkeys(false);
        // A new assistant usually arrives in a workspace that still needs normalising: the
        // assistant route must still be warmed when it brings the first custom write assistant.
        if (PipelinePrewarmScheduler::hasCustomWriteAgent(previous.orderedAgents())
            != PipelinePrewarmScheduler::hasCustomWriteAgent(normalized.orderedAgents()))
            schedulePipelinePrewarmIfNeeded(QStringLiteral("workspace_changed"), false);
    }
    runDeferredWorkspaceSteps(previous);
}

void AppState::runDeferredWorkspaceSteps(const ExpressionWorkspace& previous)
{
    if (m_services.learning) {
        m_services.learning->learningCardWorkspaceDidChange(previous.discover);
        // A card asked for under another learning configuration is not wanted any more.
        const TranslationLearningFeature* feature = m_services.learning->translationLearning();
        if (feature && feature->learningConfigurationChanged(previous.discover, m_userData->workspace().discover))
            invalidateLearningCardRequests(std::nullopt);
    }
    PanelHubService* panels = m_services.panels.get();
    if (!panels)
        return;
    // One observed in-place change of the lifetime, whatever the answer.
    OfficialActionLifetime lifetime = m_panels->officialActionLifetime();
    const bool ownerLost = panels->officialActionWorkspaceDidChange(lifetime, m_userData->workspace());
    m_panels->setOfficialActionLifetime(std::move(lifetime));
    if (!ownerLost)
        return;
    m_panels->cancelSmartReplyIntent();
    if (m_services.recordingControl)
        (void)m_services.recordingControl->cancelHUDProcessingCancellationScopeIfNeeded();
    panels->hideSmartTranslateHUD();
    if (m_statusHUD)
        m_statusHUD->hide(StatusHUDController::DismissReason::manual);
}

QString AppState::readyStatusMessage() const
{
    const AppSettings& settings = m_settingsModel->value();
    const QString shortcut = settings.baseHotkey.displayString();
    if (const auto agent = messagePolishAgent(m_userData->workspace())) {
        return VenkalCopy(settings.interfaceLanguage)
            .text(QStringLiteral("按下 ") + shortcut + QStringLiteral(" 运行 ") + agent->name + QStringLiteral("。"),
                QStringLiteral("Press ") + shortcut + QStringLiteral(" to run ") + agent->name + QStringLiteral("."));
    }
    return VenkalCopy(settings.interfaceLanguage)
        .text(QStringLiteral("按下 ") + shortcut + QStringLiteral(" 开始语音输入。"),
            QStringLiteral("Press ") + shortcut + QStringLiteral(" to start voice input."));
}

void AppState::refreshTelemetryContext()
{
    if (!m_services.diagnostics)
        return;
    m_services.diagnostics->syncUserProperties(m_settingsModel->value(), m_userData->workspace(),
        m_userData->permissions(), m_account->firebaseAuthenticatedUser());
}

bool AppState::isApplicationActive() const
{
    if (m_environment.isApplicationActive)
        return m_environment.isApplicationActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void AppState::updateResponsivenessStage()
{
    const HubRecordingState& recording = *m_recording;
    if (m_account->hasAgentRuntimeAdmission()) {
        m_account->agentRuntimeAdmission().setAuthorityLifecycleActive(
            isApplicationActive() || isRecording() || recording.isBenchmarkRecording() || recording.isBusy());
    }
    const std::shared_ptr<AppResponsivenessMonitor> monitor = m_userData->responsivenessMonitor();
    if (!monitor)
        return;

    using State = AudioRecorder::LifecycleState;
    std::vector<State> recorders;
    if (auto* control = m_services.recordingControl.get()) {
        for (AudioRecorder* recorder : { control->recorder(), control->benchmarkRecorder() }) {
            if (recorder)
                recorders.push_back(recorder->lifecycleState());
        }
    }
    const auto anyRecorder = [&](std::initializer_list<State> states) {
        return std::any_of(recorders.begin(), recorders.end(), [&](State state) {
            return std::find(states.begin(), states.end(), state) != states.end();
        });
    };

    AppResponsivenessStage stage = AppResponsivenessStage::idle;
    if (anyRecorder({ State::stopping, State::cancelling }))
        stage = AppResponsivenessStage::stoppingAudio;
    else if (recording.recordingStartupID() || recording.benchmarkStartupID() || anyRecorder({ State::starting }))
        stage = AppResponsivenessStage::recordingStartup;
    else if (isRecording() || recording.isBenchmarkRecording() || anyRecorder({ State::recording }))
        stage = AppResponsivenessStage::recording;
    else if (recording.isBusy())
        stage = AppResponsivenessStage::processing;

    if (stage == m_userData->responsivenessStage())
        return;
    m_userData->setResponsivenessStage(stage);
    monitor->setStage(stage);
    if (const auto& stall = m_userData->stallMonitor())
        stall->setStage(stage);
}

void AppState::connectSections()
{
    // Reactions that follow a change of value only.
    connect(this, &AppState::isRecordingChanged, this, &AppState::updateResponsivenessStage);
    connect(m_recording.get(), &HubRecordingState::isBusyChanged, this, &AppState::updateResponsivenessStage);
    connect(m_recording.get(), &HubRecordingState::isBenchmarkRecordingChanged, this,
        &AppState::updateResponsivenessStage);
    connect(m_recording.get(), &HubRecordingState::recordingStartupIDChanged, this,
        &AppState::updateResponsivenessStage);
    connect(m_recording.get(), &HubRecordingState::benchmarkStartupIDChanged, this,
        &AppState::updateResponsivenessStage);
    connect(m_userData.get(), &HubUserDataState::responsivenessMonitorChanged, this,
        &AppState::updateResponsivenessStage);
    if (auto* control = m_services.recordingControl.get()) {
        for (AudioRecorder* recorder : { control->recorder(), control->benchmarkRecorder() }) {
            if (recorder)
                connect(recorder, &AudioRecorder::lifecycleStateChanged, this, &AppState::updateResponsivenessStage);
        }
    }
    // Every assignment of the account generation ends an open reply intent. The smart-actions
    // draft has no official parameters to empty until official actions are built.
    m_account->setAgentAccountGenerationSideEffects([this] { m_panels->cancelSmartReplyIntent(); }, {});
    // The workspace reaction runs after every store, also an unchanged one.
    m_userData->setWorkspaceReaction(
        [this](const ExpressionWorkspace& previous) { workspaceDidChange(previous); });
}

} // namespace venkal
