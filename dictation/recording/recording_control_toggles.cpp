// The toggles: a shortcut press or a click on an assistant becomes the start, the stop or the
// cancel of a recording, or the refusal of an assistant that cannot run.

#include "dictation/recording/recording_control_service.h"

#include "app/actions/smart_panel_states.h"
#include "app/analytics/analytics_service.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/settings/smart_reply_style.h"
#include "app/settings/translation_target_language.h"
#include "app/shell/tarvo_page.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/shortcuts/onboarding_hotkey_gate.h"
#include "dictation/recording/recording_texts.h"

#include <QJsonObject>

namespace venkal {

namespace {

bool isBuiltInOfKind(const ExpressionAgent& agent, BuiltInExpressionAgentKind kind)
{
    return agent.isBuiltIn && built_in_expression_agent_kind::fromAgentID(agent.id) == kind;
}

// The input language as a translation target; none for automatic detection.
std::optional<TranslationTargetLanguage> preferredAgentOutputLanguage(const ExpressionWorkspace& workspace)
{
    return workspace.inputPreferences.preferredAgentOutputLanguage();
}

TranslationTargetLanguage preferencesTranslationTarget(const ExpressionWorkspace& workspace)
{
    return workspace.inputPreferences.translationTargetLanguage;
}

QString toggleModeName(ExpressionAgentMode mode)
{
    static const char* const names[] = { "polish", "reply", "translate", "smartProcessing", "write", "workflow" };
    return QString::fromLatin1(names[int(mode)]);
}

QString toggleOriginName(ExpressionAgentOrigin origin)
{
    static const char* const names[] = { "custom", "coreBuiltin", "officialMarket", "officialAgent" };
    return QString::fromLatin1(names[int(origin)]);
}

} // namespace

void RecordingControlService::toggleBaseRecording()
{
    toggleBuiltInRecording(BuiltInExpressionAgentKind::messagePolish);
}

void RecordingControlService::toggleVoiceInputRecording()
{
    toggleBuiltInRecording(BuiltInExpressionAgentKind::crossLanguage);
}

void RecordingControlService::toggleTranslationRecording()
{
    toggleBuiltInRecording(BuiltInExpressionAgentKind::smartTranslate);
}

void RecordingControlService::toggleCommonTextPalette(const QString& entrySource)
{
    if (m_hub)
        m_hub->toggleCommonTextPalette(entrySource);
}

void RecordingControlService::toggleBuiltInRecording(BuiltInExpressionAgentKind kind)
{
    if (!m_hub)
        return;
    std::optional<ExpressionAgent> agent = m_hub->expressionAgent(built_in_expression_agent_kind::id(kind));
    if (!agent)
        agent = ensuredBuiltInAgent(kind);
    if (!agent) {
        setStatusMessage(recording_texts::builtInAgentUnavailable(language(), int(kind)));
        return;
    }
    VoiceCaptureInvocation invocation = VoiceCaptureInvocation::other;
    if (kind == BuiltInExpressionAgentKind::messagePolish && m_hub->settingsModel().value().baseHotkey.isDoubleTap())
        invocation = VoiceCaptureInvocation::baseModifierDoubleTapMessagePolish;
    toggleAgentRecording(agent->id, QStringLiteral("hotkey"), QStringLiteral("global_hotkey"), invocation);
}

std::optional<ExpressionAgent> RecordingControlService::ensuredBuiltInAgent(BuiltInExpressionAgentKind kind)
{
    if (!m_hub)
        return std::nullopt;
    const QUuid wanted = built_in_expression_agent_kind::id(kind);
    const ExpressionWorkspace& workspace = m_hub->userData().workspace();
    for (const ExpressionAgent& agent : workspace.orderedAgents()) {
        if (agent.id == wanted)
            return agent;
    }
    // The user deleted it: the built-ins are put back from their definitions.
    const ExpressionWorkspace refreshed = AppState::refreshedBuiltInWorkspace(workspace, language());
    for (const ExpressionAgent& agent : refreshed.agents) {
        if (agent.id == wanted) {
            m_hub->userData().setWorkspace(refreshed);
            return agent;
        }
    }
    return std::nullopt;
}

TranslationTargetLanguage RecordingControlService::crossLanguageTargetLanguage(const ExpressionAgent& agent) const
{
    const HotkeyRegistrar* registrar = m_hub ? m_hub->hotkeyRegistrar() : nullptr;
    if (registrar && registrar->onboardingHotkeyGate()
        && registrar->onboardingHotkeyGate()->kind() == OnboardingHotkeyGate::Kind::translationDemo)
        return language() == InterfaceLanguage::english ? TranslationTargetLanguage::spanish
                                                        : TranslationTargetLanguage::english;
    if (const auto own = agent.translationTargetLanguage)
        return *own;
    const ExpressionWorkspace& workspace = m_hub->userData().workspace();
    const std::optional<TranslationTargetLanguage> source = preferredAgentOutputLanguage(workspace);
    if (!source)
        return preferencesTranslationTarget(workspace);
    return *source == TranslationTargetLanguage::english ? TranslationTargetLanguage::spanish
                                                         : TranslationTargetLanguage::chinese;
}

VoiceCaptureOperation RecordingControlService::captureOperation(const ExpressionAgent& agent) const
{
    const ExpressionWorkspace& workspace = m_hub->userData().workspace();
    const TranslationTargetLanguage defaultTarget = isBuiltInOfKind(agent, BuiltInExpressionAgentKind::crossLanguage)
        ? crossLanguageTargetLanguage(agent)
        : preferredAgentOutputLanguage(workspace).value_or(preferencesTranslationTarget(workspace));
    switch (agent.mode) {
    case ExpressionAgentMode::polish:
        return VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
    case ExpressionAgentMode::reply:
        return VoiceCaptureOperation::aiSmartReply(
            agent.replyStyle.value_or(SmartReplyStyle::highEQ));
    case ExpressionAgentMode::translate:
    case ExpressionAgentMode::smartProcessing:
        if (isBuiltInOfKind(agent, BuiltInExpressionAgentKind::crossLanguage))
            return VoiceCaptureOperation::aiTranslation(defaultTarget);
        return VoiceCaptureOperation::aiTranslation(
            agent.translationTargetLanguage.value_or(defaultTarget));
    case ExpressionAgentMode::write:
        return VoiceCaptureOperation::aiVoiceInput(WritingStyle::business);
    case ExpressionAgentMode::workflow:
        break;
    }
    return VoiceCaptureOperation::voiceWorkflow();
}

QList<VoiceWorkflowConnectorConfig> RecordingControlService::enabledVoiceWorkflowConnectors(
    const std::optional<QUuid>& agentID) const
{
    return voice_connector_availability::enabledVoiceWorkflowConnectors(
        m_hub->panels().voiceWorkflowConnectors(), agentID.has_value(), m_hub->expressionAgent(agentID));
}

QList<VoiceWorkflowConnectorConfig> RecordingControlService::enabledContentActionVoiceConnectors(
    const std::optional<QUuid>& agentID) const
{
    return voice_connector_availability::enabledContentActionVoiceConnectors(
        m_hub->panels().voiceWorkflowConnectors(), agentID.has_value(), m_hub->expressionAgent(agentID));
}

void RecordingControlService::applyConnectorBlock(const ExpressionAgent& agent)
{
    const voice_connector_availability::VoiceWorkflowConnectorBlock block
        = voice_connector_availability::voiceWorkflowConnectorBlock(
            agent, m_hub->panels().voiceWorkflowConnectors(), language());
    m_hub->setVoiceWorkflowStatusMessage(block.detail);
    m_hub->userData().setSelectedTarvoPage(TarvoPage::input);
    if (block.shouldOpenSettings)
        m_hub->panels().setVoiceWorkflowConnectorSetupRequestID(QUuid::createUuid());
    m_hub->errorCenter().recordAppError(block.title, block.detail, QStringLiteral("voice_workflow"), std::nullopt, {});
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = block.title;
    presentation.detail = block.detail;
    statusHUD().show(std::move(presentation), 2.6, true);
}

void RecordingControlService::toggleAgentRecording(const QUuid& agentID, const QString& analyticsEntrySource,
    const QString& analyticsSurface, VoiceCaptureInvocation invocation)
{
    if (!m_hub)
        return;
    // An assistant that no longer exists starts nothing and says nothing.
    const std::optional<ExpressionAgent> agent = m_hub->expressionAgent(agentID);
    if (!agent)
        return;
    HubRecordingState& recording = m_hub->recording();
    HubPanelState& panels = m_hub->panels();
    const bool recordingRuns = m_hub->isRecording();
    const bool workflowLike
        = agent->mode == ExpressionAgentMode::workflow || isBuiltInOfKind(*agent, BuiltInExpressionAgentKind::voiceWorkflow);

    if (!recordingRuns && !recording.isBusy() && !recording.recordingStartupID()) {
        // A waiting workflow question or an open panel of this assistant keeps its place on
        // screen; every other new operation is pinned to the screen the user works on.
        const bool waitingQuestion = panels.hasPendingVoiceWorkflowInteraction()
            && !isBuiltInOfKind(*agent, BuiltInExpressionAgentKind::smartTranslate);
        const bool ownPanelOpen = (panels.smartReplyDraft() && panels.smartReplyDraft()->agentID == agent->id)
            || (panels.smartTranslateDraft() && panels.smartTranslateDraft()->agentID == agent->id)
            || (panels.professionalAssistantDraft() && panels.professionalAssistantDraft()->agentID == agent->id);
        if (!waitingQuestion && !ownPanelOpen)
            m_hub->beginHUDOperation();
    }

    if (!recordingRuns && !recording.recordingStartupID() && agent->origin == ExpressionAgentOrigin::officialAgent
        && agent->sourceOfficialAgentID) {
        const AddedOfficialItem* item = m_hub->userData().workspace().discover.addedItem(*agent->sourceOfficialAgentID);
        if (item && item->needsReAdd) {
            const QString title = recording_texts::needsReAddTitle(language());
            setStatusMessage(title);
            StatusHUDController::Presentation presentation;
            presentation.kind = StatusHUDController::Kind::error;
            presentation.title = title;
            presentation.detail = recording_texts::needsReAddDetail(language());
            statusHUD().show(std::move(presentation), 2.6, true);
            return;
        }
    }

    if (!recordingRuns) {
        // The assistant's kind and origin only: its name and texts are the user's.
        AnalyticsParameters parameters {
            { QStringLiteral("agent_mode"), AnalyticsValue(toggleModeName(agent->mode)) },
            { QStringLiteral("agent_origin"), AnalyticsValue(toggleOriginName(agent->origin)) },
            { QStringLiteral("entry_source"), AnalyticsValue(analyticsEntrySource) },
            { QStringLiteral("surface"), AnalyticsValue(analyticsSurface) },
        };
        m_hub->analytics().logEvent(QStringLiteral("agent_invoked"), parameters);
    }

    const auto entry = analyticsEntrySource.isEmpty() ? std::nullopt : std::optional(analyticsEntrySource);
    const auto surface = analyticsSurface.isEmpty() ? std::nullopt : std::optional(analyticsSurface);
    if (workflowLike) {
        if (!recordingRuns && !isBuiltInOfKind(*agent, BuiltInExpressionAgentKind::voiceWorkflow)
            && enabledVoiceWorkflowConnectors(agent->id).isEmpty()) {
            applyConnectorBlock(*agent);
            return;
        }
        toggleRecording(VoiceCaptureOperation::voiceWorkflow(), agent->id, entry, surface, invocation);
        return;
    }
    // The built-in Smart Actions assistant opens its panel; smart reply and the professional
    // assistant run toggles of their own.
    if (isBuiltInOfKind(*agent, BuiltInExpressionAgentKind::smartTranslate)) {
        if (SmartActionsFlowHubService* flow = m_hub->services().smartActionsFlow.get())
            flow->toggleBuiltInSmartTranslate(agent->id);
        return;
    }
    if (agent->mode == ExpressionAgentMode::reply) {
        if (SmartReplyFlowHubService* flow = m_hub->services().smartReplyFlow.get())
            flow->toggleBuiltInSmartReply(agent->id);
        return;
    }
    if ((agent->origin == ExpressionAgentOrigin::officialAgent || agent->mode == ExpressionAgentMode::write)
        && !recordingRuns) {
        if (ProfessionalAssistantFlowHubService* flow = m_hub->services().professionalAssistantFlow.get())
            flow->toggleProfessionalAssistantInteraction(agent->id);
        return;
    }
    toggleRecording(captureOperation(*agent), agent->id, entry, surface, invocation);
}

} // namespace venkal
