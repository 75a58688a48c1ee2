// The typed question's run against the professional assistant service, the answer panel and
// the copy from it.

#include "smart-actions/assistant/professional_assistant_flow.h"

#include "account/admission/values/agent_runtime_operation_cancellation.h"
#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/assistants/official/professional_assistant_availability.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/hub/backend_diagnostics_parameters.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/recording/voice_capture_operation.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "catalog/agent_text_execution_configuration.h"
#include "app/localization/text_characters.h"
#include "dictation/pipeline/opaque_text_pasteboard_copy.h"
#include "dictation/recording/recording_control_service.h"
#include "dictation/routes/app_state_routes.h"
#include "dictation/routes/smart_text_clients.h"
#include "insertion/hud/status_hud_controller.h"
#include "learning/dictionary/personal_dictionary_engine.h"
#include "smart-actions/assistant/professional_assistant_texts.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/flow/text_run_failure.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

namespace venkal {

Q_DECLARE_LOGGING_CATEGORY(professionalAssistantFlowLog)

void ProfessionalAssistantFlow::reportAvailabilityFailure(const ExpressionAgent& agent, const VoiceInputPipelineError& error)
{
    const InterfaceLanguage lang = language();
    const QString message = m_hub->localizedErrorMessage(error);
    const QString title = ProfessionalAssistantAvailability::title(error, lang).value_or(QString());
    setStatusMessage(message);
    m_hub->errorCenter().recordAppError(title, message, QStringLiteral("agent_sync"), std::nullopt,
        ProfessionalAssistantAvailability::syncErrorContext(agent));
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = title;
    presentation.detail = message;
    m_hub->statusHUD().show(std::move(presentation), 2.6, true);
    qCInfo(professionalAssistantFlowLog) << "assistant not available" << error.analyticsCode();
}

bool ProfessionalAssistantFlow::isRunCurrent(const QUuid& scopeID, const QUuid& generation) const
{
    if (!m_hub)
        return false;
    const HubRecordingState& recording = m_hub->recording();
    return m_hub->account().agentAccountGeneration() == generation && recording.activeHUDProcessingCancellationID() == scopeID
        && !recording.cancelledHUDProcessingCancellationIDs().contains(scopeID);
}

void ProfessionalAssistantFlow::finishRunExit(const QUuid& scopeID, const QUuid& generation)
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    if (m_hub->account().agentAccountGeneration() == generation && recording.agentTextBusyOwnerID() == scopeID) {
        recording.setAgentTextBusyOwnerID(std::nullopt);
        recording.setIsBusy(false);
    }
    if (m_dependencies.recordingControl)
        m_dependencies.recordingControl->finishHUDProcessingCancellationScope(scopeID);
}

QCoro::Task<void> ProfessionalAssistantFlow::runProfessionalAssistantTextQuery(
    ExpressionAgent agent, QString question, std::optional<InternalEditorContextSnapshot> insertionContext)
{
    QPointer<ProfessionalAssistantFlow> self(this);
    if (!m_hub || !m_dependencies.recordingControl)
        co_return;
    // An assistant that cannot answer yet says so before anything else, busy or not.
    if (const std::optional<VoiceInputPipelineError> unavailable = ProfessionalAssistantAvailability::error(agent)) {
        reportAvailabilityFailure(agent, *unavailable);
        co_return;
    }
    HubRecordingState& recording = m_hub->recording();
    if (recording.isBusy())
        co_return;
    recording.setIsBusy(true);
    const QUuid scopeID = m_dependencies.recordingControl->beginHUDProcessingCancellationScope();
    const QUuid generation = m_hub->account().agentAccountGeneration();
    recording.setAgentTextBusyOwnerID(scopeID);

    const ExpressionInputPreferences preferences = m_hub->userData().workspace().inputPreferences;
    AssistantExecutionConfiguration configuration;
    configuration.agentID = agent.id;
    configuration.targetLanguage
        = AgentTextExecutionConfiguration::preferredOutputLanguage(agent, preferences.preferredAgentOutputLanguage());
    if (agent.origin == ExpressionAgentOrigin::officialAgent)
        configuration.officialAgentID = ProfessionalAssistantAvailability::officialAgentID(agent);
    const VoiceCaptureOperation operation = m_dependencies.recordingControl->captureOperation(agent);
    QElapsedTimer elapsed;
    elapsed.start();
    const QUuid completionID = QUuid::createUuid();
    const HomeWorkflowActivityProjectionScope accounting { m_hub->firebaseDataNamespace(), agent.id };
    const InterfaceLanguage lang = language();

    setStatusMessage(smart_actions_texts::processingStatus(lang, agent.mode, agent.name));
    m_dependencies.recordingControl->presentProcessingHUD(operation, agent.id);

    const auto durationParameters = [&](AnalyticsParameters& values) {
        const qint64 duration = elapsed.elapsed();
        values[QStringLiteral("input_mode")] = AnalyticsValue(QStringLiteral("text"));
        values[QStringLiteral("duration_ms")] = AnalyticsValue(duration);
        values[QStringLiteral("client_duration_ms")] = AnalyticsValue(duration);
    };
    const auto fail = [&](const TextRunFailure& failure) {
        if (!isRunCurrent(scopeID, generation))
            return;
        const QString message = failure.error ? m_hub->localizedErrorMessage(*failure.error)
                                              : VoiceRouteError::network(QString()).message(lang);
        AnalyticsParameters failed = m_hub->analyticsAgentParameters(agent);
        failed[QStringLiteral("result")] = AnalyticsValue(QStringLiteral("failure"));
        durationParameters(failed);
        failed[QStringLiteral("error_code")] = AnalyticsValue(failure.code);
        m_hub->analytics().logEvent(QStringLiteral("assistant_query_done"), failed);
        setStatusMessage(smart_actions_texts::runFailed(lang, agent.name, message));
        const QString title = smart_actions_texts::runFailedTitle(lang, agent.name);
        presentTextRunFailure(*m_hub, agent, QStringLiteral("assistant_query"), title, message);
        qCInfo(professionalAssistantFlowLog) << "query failed" << failure.code;
    };

    QCoro::Task<Result<QString, IdentityOperationError>> asking
        = m_dependencies.idToken ? m_dependencies.idToken() : m_hub->currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!self || !m_hub)
        co_return;
    if (!isRunCurrent(scopeID, generation)) {
        finishRunExit(scopeID, generation);
        co_return;
    }
    if (!token) {
        fail({ CaughtError(token.error()), QStringLiteral("identity_error") });
        finishRunExit(scopeID, generation);
        co_return;
    }
    const std::shared_ptr<FirebaseProAssistantQueryService> client = m_hub->firebaseProAssistantQueryService();
    if (!client) {
        fail(textRunFailure(VoiceRouteError::assistantService(
            FirebaseAuthenticatedServiceError::missingURL(FirebaseAuthenticatedServiceKind::proAssistantQuery))));
        finishRunExit(scopeID, generation);
        co_return;
    }
    const auto parameters = AgentTextExecutionConfiguration::officialParameters(configuration, m_hub->userData().workspace().discover);
    if (!parameters) {
        fail({ CaughtError(OfficialParameterError::invalidSelection), QStringLiteral("invalid_official_parameters") });
        finishRunExit(scopeID, generation);
        co_return;
    }
    FirebaseProAssistantQueryService::TextQuery query;
    query.question = question;
    query.agentID = agent.id;
    query.idToken = *token;
    query.targetLanguage = configuration.targetLanguage;
    query.officialAgentID = configuration.officialAgentID;
    if (*parameters) {
        QJsonObject values;
        for (auto it = (*parameters)->cbegin(); it != (*parameters)->cend(); ++it)
            values.insert(it.key(), it.value());
        query.officialParameters = values;
    }
    query.interfaceLanguage = lang;
    // The scope's cancellation (Escape, the panel's cancel) aborts the request.
    CancellationToken cancellation;
    const std::shared_ptr<AgentRuntimeOperationCancellation> scopeCancellation
        = m_hub->recording().hudAgentOperationCancellations().value(scopeID);
    QUuid observer;
    if (scopeCancellation)
        observer = scopeCancellation->observe([cancellation] { cancellation.cancel(); });
    query.cancellation = cancellation;
    qCInfo(professionalAssistantFlowLog) << "query sent, length" << TextCharacters::count(question);
    QCoro::Task<Result<FirebaseProAssistantQueryResult, VoiceRouteError>> querying = client->queryText(std::move(query));
    const Result<FirebaseProAssistantQueryResult, VoiceRouteError> answer = co_await std::move(querying);
    if (scopeCancellation && !observer.isNull())
        scopeCancellation->observers.remove(observer);
    if (!self || !m_hub)
        co_return;
    if (!isRunCurrent(scopeID, generation)) {
        finishRunExit(scopeID, generation);
        co_return;
    }
    if (!answer) {
        fail(textRunFailure(answer.error()));
        finishRunExit(scopeID, generation);
        co_return;
    }

    const QString historyQuestion = answer->transcript.trimmed().isEmpty() ? question.trimmed() : answer->transcript;
    const std::optional<TranslationTargetLanguage> outputLanguage = resolvedOutputLanguage(*m_hub, agent.id);
    const PersonalDictionaryCorrectionResult corrected
        = PersonalDictionaryEngine().applyCorrections(answer->result, m_hub->userData().personalDictionaryEntries(), outputLanguage);
    if (!corrected.corrections.isEmpty())
        m_hub->recordAppliedDictionaryCorrections(corrected.corrections);
    if (corrected.text.trimmed().isEmpty()) {
        fail(textRunFailure(VoiceRouteError::emptyOutput()));
        finishRunExit(scopeID, generation);
        co_return;
    }
    const QString result = corrected.text;

    recording.setLastTranscript(historyQuestion);
    recording.setLastCorrectedTranscript(historyQuestion);
    recording.setLastOutput(result);
    AppState::ExpressionHistoryRecord record;
    record.transcript = historyQuestion;
    record.insertedText = result;
    record.agentID = agent.id;
    record.incrementsAgentUsageCount = true;
    record.completionID = completionID;
    record.accountingScope = accounting;
    m_hub->recordExpressionHistory(record);

    AnalyticsParameters done = m_hub->analyticsAgentParameters(agent);
    done[QStringLiteral("result")] = AnalyticsValue(QStringLiteral("success"));
    durationParameters(done);
    done[QStringLiteral("output_len")] = AnalyticsValue(qint64(TextCharacters::count(result)));
    appendBackendDiagnostics(answer->timingMilliseconds, answer->model, done);
    AnalyticsParameters delivery = m_hub->analyticsAgentParameters(agent);
    delivery[QStringLiteral("input_mode")] = AnalyticsValue(QStringLiteral("text"));

    const bool inserted = insertionContext
        && (m_dependencies.insertIntoEditor ? m_dependencies.insertIntoEditor(result, *insertionContext)
                                            : InternalEditorInsertionManager::shared().insert(result, *insertionContext));
    if (inserted) {
        delivery[QStringLiteral("delivery_method")] = AnalyticsValue(QStringLiteral("internal_editor_insert"));
        m_hub->analytics().logEvent(QStringLiteral("assistant_result_delivery"), delivery);
        m_hub->analytics().logEvent(QStringLiteral("assistant_query_done"), done);
        setStatusMessage(professional_assistant_texts::insertedIntoEditor(lang, agent.name));
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::success;
        presentation.title = professional_assistant_texts::insertedTitle(lang);
        presentation.detail = professional_assistant_texts::insertedDetail(lang);
        m_hub->statusHUD().show(std::move(presentation), 1.0, true);
        qCInfo(professionalAssistantFlowLog) << "answer written into the editor";
    } else {
        delivery[QStringLiteral("delivery_method")] = AnalyticsValue(QStringLiteral("result_hud"));
        m_hub->analytics().logEvent(QStringLiteral("assistant_result_delivery"), delivery);
        m_hub->analytics().logEvent(QStringLiteral("assistant_query_done"), done);
        setStatusMessage(professional_assistant_texts::readyToCopy(lang, agent.name));
        presentProfessionalAssistantResultHUD(agent.id, result, professional_assistant_texts::resultTitle(lang),
            professional_assistant_texts::resultSubtitle(lang), smart_actions_texts::resultCopied(lang, agent.name));
        qCInfo(professionalAssistantFlowLog) << "answer shown";
    }
    finishRunExit(scopeID, generation);
}

void ProfessionalAssistantFlow::presentProfessionalAssistantResultHUD(const QUuid& agentID, const QString& answer,
    const QString& title, const QString& subtitle, const QString& copyCompletedStatusMessage)
{
    if (!m_hub)
        return;
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    m_hub->panels().setProfessionalAssistantDraft(std::nullopt);
    m_hub->panels().setProfessionalAssistantResult(ProfessionalAssistantResultState { QUuid::createUuid(), agentID, answer });
    SmartTranslateHUDPresentation presentation;
    presentation.mode = SmartTranslateHUDPresentation::Mode::result;
    presentation.chromeStyle = SmartTranslateHUDPresentation::ChromeStyle::standard;
    presentation.resultTitle = title;
    presentation.resultSubtitle = subtitle;
    presentation.resultPresentationID = QUuid::createUuid();
    presentation.translatedText = answer;
    presentation.selectedAction = SmartProcessingAction::translate;
    presentation.selectedActionID = QStringLiteral("builtin.translate");
    presentation.interfaceLanguage = language();
    QPointer<ProfessionalAssistantFlow> self(this);
    presentation.onCopy = [self, copyCompletedStatusMessage](std::function<void(bool copied)> done) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, copyCompletedStatusMessage, done] {
                if (self)
                    self->copyProfessionalAssistantResult(copyCompletedStatusMessage, done);
            },
            Qt::QueuedConnection);
    };
    presentation.onClose = [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->dismissProfessionalAssistantResultHUD();
            },
            Qt::QueuedConnection);
    };
    if (m_dependencies.panel)
        m_dependencies.panel->show(presentation);
}

void ProfessionalAssistantFlow::copyProfessionalAssistantResult(const QString& statusMessage, std::function<void(bool copied)> done)
{
    if (!m_hub || !m_hub->panels().professionalAssistantResult()) {
        if (done)
            done(false);
        return;
    }
    const ProfessionalAssistantResultState shown = *m_hub->panels().professionalAssistantResult();
    auto copying = [](QPointer<ProfessionalAssistantFlow> self, ProfessionalAssistantResultState result, QString message,
                       std::function<void(bool)> report) -> QCoro::Task<void> {
        const auto current = [&self, &result] {
            return self && self->m_hub && self->m_hub->panels().professionalAssistantResult()
                && self->m_hub->panels().professionalAssistantResult()->id == result.id;
        };
        if (!current()) {
            if (report)
                report(false);
            co_return;
        }
        self->m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
        QCoro::Task<bool> writing = self->m_dependencies.copyText
            ? self->m_dependencies.copyText(result.answer)
            : OpaqueTextPasteboardCopy::copy(self->m_hub->pasteboard(), result.answer);
        const bool copied = co_await std::move(writing);
        // An answer closed or replaced meanwhile hears nothing of the copy it started.
        if (!current())
            co_return;
        if (copied) {
            if (const std::optional<ExpressionAgent> agent = self->m_hub->expressionAgent(result.agentID)) {
                AnalyticsParameters parameters = self->m_hub->analyticsAgentParameters(*agent);
                parameters[QStringLiteral("delivery_method")] = AnalyticsValue(QStringLiteral("copy_button"));
                parameters[QStringLiteral("output_len")] = AnalyticsValue(qint64(TextCharacters::count(result.answer)));
                self->m_hub->analytics().logEvent(QStringLiteral("assistant_result_copy"), parameters);
            }
            self->setStatusMessage(message);
        } else {
            self->setStatusMessage(smart_actions_texts::copyFailed(self->language()));
        }
        if (report)
            report(copied);
    };
    QCoro::connect(copying(QPointer<ProfessionalAssistantFlow>(this), shown, statusMessage, std::move(done)), this, [] { });
}

} // namespace venkal
