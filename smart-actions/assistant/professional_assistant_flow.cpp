#include "smart-actions/assistant/professional_assistant_flow.h"

#include "app/analytics/analytics_service.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/permissions/permissions_manager.h"
#include "app/recording/recording_session.h"
#include "app/recording/voice_capture_operation.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/localization/text_characters.h"
#include "dictation/recording/recording_control_service.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/selection/selected_text_reader.h"
#include "smart-actions/assistant/professional_assistant_texts.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"

#include <QLoggingCategory>
#include <QPointer>

namespace venkal {

Q_LOGGING_CATEGORY(professionalAssistantFlowLog, "venkal.professional-assistant")

ProfessionalAssistantFlow::ProfessionalAssistantFlow(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
}

ProfessionalAssistantFlow::~ProfessionalAssistantFlow() = default;

void ProfessionalAssistantFlow::attach(AppState& hub)
{
    m_hub = &hub;
}

InterfaceLanguage ProfessionalAssistantFlow::language() const
{
    return m_hub ? m_hub->settingsModel().value().interfaceLanguage : InterfaceLanguage::english;
}

void ProfessionalAssistantFlow::setStatusMessage(const QString& message)
{
    m_hub->runtimeStatus().setStatusMessage(message);
}

void ProfessionalAssistantFlow::toggleProfessionalAssistantInteraction(const QUuid& agentID)
{
    if (!m_hub)
        return;
    if (const std::optional<ExpressionAgent> agent = m_hub->expressionAgent(agentID))
        QCoro::connect(toggle(*agent), this, [] { });
}

void ProfessionalAssistantFlow::dismissProfessionalAssistantDraft()
{
    if (!m_hub)
        return;
    m_hub->panels().setProfessionalAssistantDraft(std::nullopt);
    if (!m_hub->panels().professionalAssistantResult() && m_dependencies.panel)
        m_dependencies.panel->hide();
}

void ProfessionalAssistantFlow::dismissProfessionalAssistantResultHUD()
{
    if (!m_hub)
        return;
    m_hub->panels().setProfessionalAssistantResult(std::nullopt);
    if (!m_hub->panels().professionalAssistantDraft() && m_dependencies.panel)
        m_dependencies.panel->hide();
}

QCoro::Task<bool> ProfessionalAssistantFlow::isAccessibilityTrusted()
{
    if (m_dependencies.isAccessibilityTrusted) {
        QCoro::Task<bool> asking = m_dependencies.isAccessibilityTrusted();
        co_return co_await std::move(asking);
    }
    if (!m_hub || !m_hub->permissionsManager())
        co_return false;
    QCoro::Task<bool> asking = m_hub->permissionsManager()->accessibilityTrust(false);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QString>> ProfessionalAssistantFlow::readSelection()
{
    // A prompt shown earlier must not hold back the next one the reader may need.
    if (m_hub && m_hub->permissionsManager())
        m_hub->permissionsManager()->clearLastAccessibilityPromptAt();
    if (m_dependencies.readSelection) {
        QCoro::Task<std::optional<QString>> reading = m_dependencies.readSelection();
        co_return co_await std::move(reading);
    }
    if (!m_hub || !m_hub->selectedTextReader())
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> reading = m_hub->selectedTextReader()->readSelectedText(true, false);
    co_return co_await std::move(reading);
}

std::optional<InternalEditorContextSnapshot> ProfessionalAssistantFlow::captureEditorContext() const
{
    if (m_dependencies.captureEditorContext)
        return m_dependencies.captureEditorContext();
    return InternalEditorInsertionManager::shared().captureActiveContext();
}

void ProfessionalAssistantFlow::clearOtherPanels()
{
    HubServices& services = m_hub->services();
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    if (SmartReplyFlowHubService* reply = services.smartReplyFlow.get()) {
        reply->dismissSmartReplyDraft();
        reply->dismissSmartReplyResultHUD();
    }
    // The Smart Actions draft's dismissal also removes its submit shortcuts.
    if (SmartActionsFlowHubService* actions = services.smartActionsFlow.get())
        actions->dismissSmartTranslateDraft(false);
    m_hub->panels().setSmartTranslateResult(std::nullopt);
    if (PanelHubService* panels = services.panels.get())
        panels->hideSmartTranslateHUD();
    dismissProfessionalAssistantResultHUD();
    m_hub->recording().setVoiceInsertFallbackState(std::nullopt);
    m_hub->voiceInsertFallbackHUD().hide();
}

void ProfessionalAssistantFlow::startVoiceQuestion(const ExpressionAgent& agent)
{
    // Taken for the recording's sake as the text route takes it; the recording keeps its own.
    captureEditorContext();
    if (m_dependencies.recordingControl)
        m_dependencies.recordingControl->toggleRecording(m_dependencies.recordingControl->captureOperation(agent), agent.id,
            std::nullopt, std::nullopt, VoiceCaptureInvocation::other);
}

QCoro::Task<void> ProfessionalAssistantFlow::toggle(ExpressionAgent agent)
{
    QPointer<ProfessionalAssistantFlow> self(this);
    if (!m_hub)
        co_return;
    const InterfaceLanguage lang = language();
    if (m_hub->recording().isBenchmarkRecording()) {
        setStatusMessage(smart_actions_texts::benchmarkRecordingRefusal(lang, agent.name));
        co_return;
    }
    if (m_hub->recording().isBusy()) {
        setStatusMessage(smart_actions_texts::busyRefusal(lang));
        if (m_dependencies.recordingControl)
            m_dependencies.recordingControl->presentBusyInterruptionToast();
        co_return;
    }
    if (const auto& draft = m_hub->panels().professionalAssistantDraft(); draft && draft->agentID == agent.id) {
        QCoro::Task<void> submitting = submit(agent);
        co_await std::move(submitting);
        co_return;
    }
    {
        QCoro::Task<void> refresh = m_hub->refreshPermissions(false, QStringLiteral("status_refresh"), false);
        co_await std::move(refresh);
        if (!self || !m_hub)
            co_return;
    }
    clearOtherPanels();

    // Official assistants always hear the question spoken.
    if (agent.origin != ExpressionAgentOrigin::officialAgent) {
        QCoro::Task<bool> asking = isAccessibilityTrusted();
        const bool trusted = co_await std::move(asking);
        if (!self || !m_hub)
            co_return;
        if (trusted) {
            QCoro::Task<std::optional<QString>> reading = readSelection();
            const std::optional<QString> selection = co_await std::move(reading);
            if (!self || !m_hub)
                co_return;
            const std::optional<InternalEditorContextSnapshot> editor = captureEditorContext();
            const QString question = selection.value_or(QString());
            if (!question.trimmed().isEmpty()) {
                m_hub->panels().setProfessionalAssistantDraft(
                    ProfessionalAssistantDraftState { agent.id, question, AgentDraftTextSource::automatic, editor });
                AnalyticsParameters opened = m_hub->analyticsAgentParameters(agent);
                opened[QStringLiteral("text_source")] = AnalyticsValue(QStringLiteral("selected_text"));
                opened[QStringLiteral("question_len")] = AnalyticsValue(qint64(TextCharacters::count(question)));
                opened[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("assistant_hud"));
                m_hub->analytics().logEvent(QStringLiteral("assistant_ask_open"), opened);
                qCInfo(professionalAssistantFlowLog) << "question taken, length" << TextCharacters::count(question);
                setStatusMessage(professional_assistant_texts::questionCaptured(lang, agent.name));
                presentProfessionalAssistantDraftHUD(false, std::nullopt, std::nullopt);
                co_return;
            }
        }
    }
    qCInfo(professionalAssistantFlowLog) << "question to be spoken";
    startVoiceQuestion(agent);
}

QCoro::Task<void> ProfessionalAssistantFlow::submit(ExpressionAgent agent)
{
    QPointer<ProfessionalAssistantFlow> self(this);
    if (!m_hub)
        co_return;
    if (LearningHubService* learning = m_hub->services().learning.get())
        learning->stopLearningCardSpeech();
    m_hub->panels().cancelSmartReplyIntent();
    std::optional<ProfessionalAssistantDraftState> draft = m_hub->panels().professionalAssistantDraft();
    if (!draft || draft->agentID != agent.id)
        co_return;
    if (m_dependencies.panel) {
        m_hub->statusHUD().setPlacementContext(m_dependencies.panel->placementContext());
        m_hub->voiceInsertFallbackHUD().setPlacementContext(m_dependencies.panel->placementContext());
    }
    const InterfaceLanguage lang = language();
    // Busy first: closing the question before a run that cannot start would lose it.
    if (m_hub->recording().isBusy()) {
        setStatusMessage(smart_actions_texts::busyRefusal(lang));
        if (m_dependencies.recordingControl)
            m_dependencies.recordingControl->presentBusyInterruptionToast();
        co_return;
    }
    if (draft->question.trimmed().isEmpty() && draft->textSource == AgentDraftTextSource::automatic) {
        QCoro::Task<bool> asking = isAccessibilityTrusted();
        const bool trusted = co_await std::move(asking);
        if (!self || !m_hub)
            co_return;
        if (trusted) {
            QCoro::Task<std::optional<QString>> reading = readSelection();
            const std::optional<QString> selection = co_await std::move(reading);
            if (!self || !m_hub)
                co_return;
            // The draft may have changed while the selection was read.
            draft = m_hub->panels().professionalAssistantDraft();
            if (!draft || draft->agentID != agent.id)
                co_return;
            if (selection) {
                draft->question = *selection;
                draft->textSource = AgentDraftTextSource::automatic;
                m_hub->panels().setProfessionalAssistantDraft(draft);
            }
        }
    }
    if (draft->question.trimmed().isEmpty()) {
        setStatusMessage(professional_assistant_texts::blankQuestion(lang));
        presentProfessionalAssistantDraftHUD(true, professional_assistant_texts::questionPlaceholder(lang),
            professional_assistant_texts::blankQuestionHint(lang));
        co_return;
    }
    // The question goes as it stands: the selection's own spaces and line breaks included.
    const QString question = draft->question;
    AnalyticsParameters submitted = m_hub->analyticsAgentParameters(agent);
    submitted[QStringLiteral("input_mode")] = AnalyticsValue(QStringLiteral("text"));
    submitted[QStringLiteral("text_source")] = AnalyticsValue(
        draft->textSource == AgentDraftTextSource::manual ? QStringLiteral("hud_manual") : QStringLiteral("selected_text"));
    submitted[QStringLiteral("input_len")] = AnalyticsValue(qint64(TextCharacters::count(question)));
    m_hub->analytics().logEvent(QStringLiteral("assistant_query_submit"), submitted);
    const std::optional<InternalEditorContextSnapshot> editor = draft->insertionContext;
    dismissProfessionalAssistantDraft();
    QCoro::Task<void> running = runProfessionalAssistantTextQuery(agent, question, editor);
    co_await std::move(running);
}

void ProfessionalAssistantFlow::presentProfessionalAssistantDraftHUD(
    bool isWarning, const std::optional<QString>& placeholder, const std::optional<QString>& hint)
{
    if (!m_hub)
        return;
    const std::optional<ProfessionalAssistantDraftState> draft = m_hub->panels().professionalAssistantDraft();
    if (!draft)
        return;
    m_hub->panels().setProfessionalAssistantResult(std::nullopt);
    const InterfaceLanguage lang = language();
    SmartTranslateHUDPresentation presentation;
    presentation.mode = SmartTranslateHUDPresentation::Mode::draft;
    presentation.chromeStyle = SmartTranslateHUDPresentation::ChromeStyle::standard;
    presentation.messageText = draft->question;
    presentation.placeholder = placeholder.value_or(professional_assistant_texts::questionPlaceholder(lang));
    if (hint)
        presentation.hint = hint;
    else if (!draft->question.isEmpty())
        presentation.hint = professional_assistant_texts::submitHint(lang);
    presentation.resultPresentationID = QUuid::createUuid();
    presentation.selectedAction = SmartProcessingAction::translate;
    presentation.selectedActionID = QStringLiteral("builtin.translate");
    presentation.isWarning = isWarning;
    presentation.interfaceLanguage = lang;
    presentation.allowsTextEditing = true;
    presentation.shouldFocusInput = true;
    QPointer<ProfessionalAssistantFlow> self(this);
    const QUuid agentID = draft->agentID;
    presentation.onTextChange = [self, agentID](const QString& text) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, agentID, text] {
                if (self)
                    self->updateProfessionalAssistantDraftText(text, agentID);
            },
            Qt::QueuedConnection);
    };
    presentation.onSubmit = [self, agentID] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, agentID] {
                if (!self || !self->m_hub)
                    return;
                if (const std::optional<ExpressionAgent> agent = self->m_hub->expressionAgent(agentID))
                    QCoro::connect(self->submit(*agent), self.data(), [] { });
            },
            Qt::QueuedConnection);
    };
    presentation.onClose = [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->dismissProfessionalAssistantDraft();
            },
            Qt::QueuedConnection);
    };
    if (m_dependencies.panel)
        m_dependencies.panel->show(presentation);
}

void ProfessionalAssistantFlow::updateProfessionalAssistantDraftText(const QString& text, const QUuid& agentID)
{
    if (!m_hub)
        return;
    std::optional<ProfessionalAssistantDraftState> draft = m_hub->panels().professionalAssistantDraft();
    if (!draft || draft->agentID != agentID)
        return;
    if (draft->question == text && draft->textSource == AgentDraftTextSource::manual)
        return;
    draft->question = text;
    draft->textSource = AgentDraftTextSource::manual;
    m_hub->panels().setProfessionalAssistantDraft(draft);
}

} // namespace venkal

#include "moc_professional_assistant_flow.cpp"
