// The built-in run: one text to the backend function "smart_translate", and its answer to the
// result card, the records and the analytics; or an error; or, when the run went stale,
// nothing at all.

#include "smart-actions/flow/smart_actions_flow.h"

#include "account/admission/values/agent_runtime_operation_cancellation.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/account/hub_account_state.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/text/expression_text_metrics.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/errors/caught_error.h"
#include "app/errors/error_center_log.h"
#include "app/home/home_savings_v1.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/recording/voice_capture_operation.h"
#include "app/recording/voice_input_pipeline_error.h"
#include "content-actions/content_action_source_language.h"
#include "app/localization/text_characters.h"
#include "app/hub/backend_diagnostics_parameters.h"
#include "dictation/formatting/style_formatter.h"
#include "dictation/pipeline/voice_pipeline_measures.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_control_service.h"
#include "dictation/routes/smart_text_clients.h"
#include "dictation/routes/voice_route_error.h"
#include "insertion/hud/content_action_wait_registry.h"
#include "insertion/hud/status_hud_controller.h"
#include "learning/dictionary/personal_dictionary_engine.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/flow/text_run_failure.h"

#include <QLoggingCategory>

#include <array>

namespace venkal {

Q_DECLARE_LOGGING_CATEGORY(smartActionsFlowLog)

namespace draft_ops = smart_actions_draft;

namespace {

QString smartActionsRequestStyle(const QString& style)
{
    if (style == u"internet")
        return QStringLiteral("casual");
    if (style == u"formal")
        return QStringLiteral("business");
    return QStringLiteral("concise");
}

QString smartActionsRequestAction(SmartProcessingAction action)
{
    return action == SmartProcessingAction::voiceCommand ? QStringLiteral("command") : rawValue(action);
}

using SmartActionsRunFailure = TextRunFailure;

SmartActionsRunFailure smartActionsRouteFailure(const VoiceRouteError& error)
{
    return textRunFailure(error);
}

HomeTimeSavingsTask smartActionsSavingsTask(const std::optional<QString>& kind, SmartProcessingAction action)
{
    if (kind) {
        if (const std::optional<ContentActionKind> known = contentActionKindFromWireValue(*kind)) {
            switch (*known) {
            case ContentActionKind::translate:
                return HomeTimeSavingsTask::translation;
            case ContentActionKind::summarize:
                return HomeTimeSavingsTask::summarize;
            case ContentActionKind::explain:
                return HomeTimeSavingsTask::explain;
            case ContentActionKind::rewrite:
                return HomeTimeSavingsTask::rewrite;
            case ContentActionKind::createInApp:
            case ContentActionKind::castWorkflow:
                return HomeTimeSavingsTask::create;
            case ContentActionKind::customText:
            case ContentActionKind::official:
                return HomeTimeSavingsTask::custom;
            }
        }
    }
    switch (action) {
    case SmartProcessingAction::translate:
        return HomeTimeSavingsTask::translation;
    case SmartProcessingAction::summarize:
        return HomeTimeSavingsTask::summarize;
    case SmartProcessingAction::rewrite:
        return HomeTimeSavingsTask::rewrite;
    case SmartProcessingAction::explain:
        return HomeTimeSavingsTask::explain;
    default:
        return HomeTimeSavingsTask::custom;
    }
}

HomeSavingsV1::TextSize smartActionsTextSize(const QString& text)
{
    const ExpressionTextMetrics::Breakdown size = ExpressionTextMetrics::breakdown(text);
    return HomeSavingsV1::TextSize { size.wordCount, size.cjkUnitCount };
}

} // namespace

TranslationTargetLanguage SmartActionsFlow::smartProcessingOutputLanguage(
    const ExpressionAgent& agent, SmartProcessingAction action, TranslationTargetLanguage translationTarget) const
{
    if (action == SmartProcessingAction::translate)
        return translationTarget;
    if (agent.inputLanguage != ExpressionInputLanguage::automatic) {
        if (const std::optional<TranslationTargetLanguage> same
            = fromRawValue<TranslationTargetLanguage>(rawValue(agent.inputLanguage)))
            return *same;
    }
    const ExpressionInputPreferences preferences = m_hub->userData().workspace().inputPreferences;
    if (const std::optional<TranslationTargetLanguage> preferred = preferences.preferredAgentOutputLanguage())
        return *preferred;
    if (agent.translationTargetLanguage)
        return *agent.translationTargetLanguage;
    return preferences.translationTargetLanguage;
}

QString SmartActionsFlow::smartProcessingNoteTitle(const QString& text) const
{
    const QString fallback
        = interface_language::localized(language(), QStringLiteral("Venkal 智能操作"), QStringLiteral("Venkal Smart Actions"));
    QString collapsed = text;
    collapsed.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    collapsed = collapsed.trimmed();
    if (collapsed.isEmpty())
        return fallback;
    QString cut = TextCharacters::prefix(collapsed, 48);
    static const QString trimmedSet = QStringLiteral(".,;:，。；：、");
    const auto trimmable = [](QChar c) { return c.isSpace() || trimmedSet.contains(c); };
    while (!cut.isEmpty() && trimmable(cut.front()))
        cut.remove(0, 1);
    while (!cut.isEmpty() && trimmable(cut.back()))
        cut.chop(1);
    return cut.isEmpty() ? fallback : cut;
}

bool SmartActionsFlow::isRunCurrent(const QUuid& scopeID, const QUuid& generation) const
{
    if (!m_hub)
        return false;
    const HubRecordingState& recording = m_hub->recording();
    return m_hub->account().agentAccountGeneration() == generation
        && recording.activeHUDProcessingCancellationID() == scopeID
        && !recording.cancelledHUDProcessingCancellationIDs().contains(scopeID);
}

void SmartActionsFlow::finishRunExit(const QUuid& scopeID, const QUuid& generation)
{
    if (!m_hub)
        return;
    HubRecordingState& recording = m_hub->recording();
    // Only the owner releases busy: an account change has cleared it already, and another run
    // may hold it now.
    if (m_hub->account().agentAccountGeneration() == generation && recording.agentTextBusyOwnerID() == scopeID) {
        recording.setAgentTextBusyOwnerID(std::nullopt);
        recording.setIsBusy(false);
    }
    m_hub->contentActionWaits().discard(scopeID);
    if (m_dependencies.recordingControl)
        m_dependencies.recordingControl->finishHUDProcessingCancellationScope(scopeID);
}

QCoro::Task<void> SmartActionsFlow::runBuiltInSmartTranslate(BuiltInRun run)
{
    QPointer<SmartActionsFlow> self(this);
    if (!m_hub || !m_dependencies.recordingControl)
        co_return;
    if (run.contentActionKind == u"official")
        co_return;
    HubRecordingState& recording = m_hub->recording();
    if (recording.isBusy())
        co_return;
    m_hub->panels().setWritingCheckResult(std::nullopt);
    recording.setIsBusy(true);
    const QUuid scopeID = m_dependencies.recordingControl->beginHUDProcessingCancellationScope();
    const QUuid generation = m_hub->account().agentAccountGeneration();
    recording.setAgentTextBusyOwnerID(scopeID);
    const QDateTime startedAt = m_clock->now();
    const QString actionKind = run.contentActionKind.value_or(rawValue(run.action));
    m_hub->contentActionWaits().begin(scopeID, QVariantMap { { QStringLiteral("action_kind"), actionKind } }, startedAt);
    const QUuid runID = QUuid::createUuid();
    const std::optional<QString> accountNamespace = m_hub->firebaseDataNamespace();
    const InterfaceLanguage lang = language();
    const ExpressionAgent& agent = run.agent;

    // Languages.
    const TranslationTargetLanguage translationTarget = run.runParameters && run.runParameters->targetLanguage
        ? *run.runParameters->targetLanguage
        : resolvedTranslationTarget(agent);
    const bool customPrompt = run.hasPromptOverride ? run.customPromptOverride.has_value() : !agent.isBuiltIn;
    std::optional<QString> promptValue;
    if (run.hasPromptOverride) {
        promptValue = run.customPromptOverride;
    } else if (customPrompt) {
        // The assistant's own instructions, bounded as the request allows.
        promptValue = TextCharacters::prefix(agent.instructions, 1500);
    }
    if (promptValue && promptValue->trimmed().isEmpty())
        promptValue.reset();
    else if (promptValue)
        promptValue = promptValue->trimmed();
    const ContentActionParameterValues parameters = run.runParameters.value_or(ContentActionParameterValues {});
    const std::optional<QMap<QString, QString>> options = ContentActionParameterValues::actionOptions(parameters,
        run.builtInDefinition ? &*run.builtInDefinition : nullptr, draft_ops::kindForAction(run.action), customPrompt);
    std::optional<TranslationTargetLanguage> requestLanguage;
    std::optional<TranslationTargetLanguage> reportedLanguage;
    TranslationTargetLanguage correctionLanguage = translationTarget;
    if (run.action == SmartProcessingAction::translate || (run.runParameters && run.runParameters->outputLanguage)) {
        const TranslationTargetLanguage output = run.runParameters && run.runParameters->outputLanguage
            ? *run.runParameters->outputLanguage
            : smartProcessingOutputLanguage(agent, run.action, translationTarget);
        requestLanguage = reportedLanguage = output;
        correctionLanguage = output;
    } else {
        const std::optional<TranslationTargetLanguage> detected = ContentActionSourceLanguage::detect(run.sourceText);
        const TranslationTargetLanguage output
            = detected.value_or(smartProcessingOutputLanguage(agent, run.action, translationTarget));
        correctionLanguage = output;
        if (options) {
            reportedLanguage = detected;
        } else {
            requestLanguage = reportedLanguage = output;
        }
    }

    const QString actionTitle = run.actionTitleOverride.value_or(title(run.action, lang));
    setStatusMessage(smart_actions_texts::running(lang, actionTitle, agent.name));
    m_dependencies.recordingControl->presentProcessingHUD(VoiceCaptureOperation::aiTranslation(translationTarget), agent.id);
    qCInfo(smartActionsFlowLog) << "run started" << rawValue(run.action) << "input length"
                                << TextCharacters::count(run.sourceText);

    const auto durationMs = [this, startedAt] { return std::max<qint64>(0, startedAt.msecsTo(m_clock->now())); };
    AnalyticsParameters done = m_hub->analyticsAgentParameters(agent);
    if (reportedLanguage)
        done[QStringLiteral("target_language")] = AnalyticsValue(rawValue(*reportedLanguage));
    done[QStringLiteral("action")] = AnalyticsValue(rawValue(run.action));
    done[QStringLiteral("translate_style")] = AnalyticsValue(run.style);
    done[QStringLiteral("task_type")] = AnalyticsValue(QStringLiteral("smart_processing"));
    done[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_translate_hud"));
    done[QStringLiteral("input_len")] = AnalyticsValue(qint64(TextCharacters::count(run.sourceText)));

    const auto fail = [&](const SmartActionsRunFailure& failure) {
        if (!isRunCurrent(scopeID, generation))
            return;
        const QString message = failure.error ? m_hub->localizedErrorMessage(*failure.error)
                                              : VoiceRouteError::network(QString()).message(lang);
        const qint64 duration = durationMs();
        AnalyticsParameters failed = done;
        failed[QStringLiteral("result")] = AnalyticsValue(QStringLiteral("failure"));
        failed[QStringLiteral("duration_ms")] = AnalyticsValue(duration);
        failed[QStringLiteral("client_duration_ms")] = AnalyticsValue(duration);
        failed[QStringLiteral("error_code")] = AnalyticsValue(failure.code);
        m_hub->analytics().logEvent(QStringLiteral("smart_translate_done"), failed);
        m_hub->analytics().logEvent(QStringLiteral("content_action_completed"),
            AnalyticsParameters { { QStringLiteral("action_kind"), AnalyticsValue(actionKind) },
                { QStringLiteral("output_mode"), AnalyticsValue(QStringLiteral("text")) },
                { QStringLiteral("status"), AnalyticsValue(QStringLiteral("failed")) },
                { QStringLiteral("error_code"), AnalyticsValue(failure.code) },
                { QStringLiteral("duration_ms"), AnalyticsValue(duration) } });
        m_hub->analytics().logEvent(QStringLiteral("content_action_resolved"),
            AnalyticsParameters { { QStringLiteral("action_kind"), AnalyticsValue(actionKind) },
                { QStringLiteral("route"), AnalyticsValue(QStringLiteral("text_result")) },
                { QStringLiteral("status"), AnalyticsValue(QStringLiteral("failed")) },
                { QStringLiteral("error_code"), AnalyticsValue(failure.code) },
                { QStringLiteral("duration_ms"), AnalyticsValue(duration) } });
        if (agent.sourceOfficialAgentID && !agent.sourceOfficialAgentID->trimmed().isEmpty())
            m_hub->analytics().logEvent(QStringLiteral("official_agent_completed"), failed);
        setStatusMessage(smart_actions_texts::runFailed(lang, agent.name, message));
        const QString failureTitle = smart_actions_texts::runFailedTitle(lang, agent.name);
        StatusHUDController::Presentation presentation;
        presentation.showsDetail = true;
        presentation.level = 0;
        presentation.progressStartedAt = m_clock->now();
        presentTextRunFailure(*m_hub, agent, QStringLiteral("smart_translate"), failureTitle, message, std::move(presentation));
        qCInfo(smartActionsFlowLog) << "run failed" << failure.code;
    };

    // The token.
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
    const std::shared_ptr<FirebaseSmartTranslateService> client = m_hub->firebaseSmartTranslateService();
    if (!client || (!requestLanguage && !options)) {
        fail({ CaughtError(FirebaseBuiltinAgentServiceError::invalidResponse(FirebaseBuiltinAgentServiceKind::smartActions)),
            QStringLiteral("invalid_response") });
        finishRunExit(scopeID, generation);
        co_return;
    }
    // The scope's cancellation (Escape) aborts the request.
    CancellationToken cancellation;
    std::shared_ptr<AgentRuntimeOperationCancellation> scopeCancellation
        = recording.hudAgentOperationCancellations().value(scopeID);
    QUuid observer;
    if (scopeCancellation)
        observer = scopeCancellation->observe([cancellation] { cancellation.cancel(); });

    FirebaseSmartTranslateService::RequestPayload payload;
    payload.text = run.sourceText;
    payload.action = smartActionsRequestAction(run.action);
    payload.style = smartActionsRequestStyle(run.style);
    payload.targetLanguage = requestLanguage ? rawValue(*requestLanguage) : QStringLiteral("source");
    payload.promptType = customPrompt ? QStringLiteral("custom") : QStringLiteral("buildin");
    payload.prompt = promptValue;
    payload.flowKind = QStringLiteral("ai_input_flow");
    payload.instruction = run.commandInstruction;
    if (run.commandInstruction)
        payload.sourceText = run.sourceText;
    payload.actionOptions = options;
    QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> requesting
        = client->performRequest(payload, *token, options.has_value(), cancellation);
    const Result<FirebaseSmartTranslateResult, VoiceRouteError> answer = co_await std::move(requesting);
    if (scopeCancellation && !observer.isNull())
        scopeCancellation->observers.remove(observer);
    if (!self || !m_hub)
        co_return;
    if (!isRunCurrent(scopeID, generation) || (!answer && answer.error().isCancellation())) {
        finishRunExit(scopeID, generation);
        co_return;
    }
    if (!answer) {
        fail(smartActionsRouteFailure(answer.error()));
        finishRunExit(scopeID, generation);
        co_return;
    }
    // Post-processing.
    QString finalText;
    if (answer->content.trimmed().isEmpty()) {
        fail({ CaughtError(VoiceInputPipelineError::emptyOutput()), QStringLiteral("empty_output") });
        finishRunExit(scopeID, generation);
        co_return;
    }
    if (answer->preservesVerifiedContent) {
        finalText = answer->content;
    } else {
        const PersonalDictionaryCorrectionResult corrected = PersonalDictionaryEngine().applyCorrections(
            answer->content, m_hub->userData().personalDictionaryEntries(), correctionLanguage);
        if (!corrected.corrections.isEmpty())
            m_hub->recordAppliedDictionaryCorrections(corrected.corrections);
        const std::optional<QString> validated = TechnicalTermNormalizer::validatedGeneratedOutput(corrected.text);
        if (!validated) {
            fail({ CaughtError(VoiceInputPipelineError::emptyOutput()), QStringLiteral("empty_output") });
            finishRunExit(scopeID, generation);
            co_return;
        }
        finalText = validated->trimmed();
    }

    const qint64 duration = durationMs();
    const qint64 outputLength = TextCharacters::count(finalText);
    AnalyticsParameters succeeded = done;
    succeeded[QStringLiteral("output_len")] = AnalyticsValue(outputLength);
    succeeded[QStringLiteral("result")] = AnalyticsValue(QStringLiteral("success"));
    succeeded[QStringLiteral("duration_ms")] = AnalyticsValue(duration);
    succeeded[QStringLiteral("client_duration_ms")] = AnalyticsValue(duration);
    m_hub->analytics().logEvent(QStringLiteral("smart_translate_done"), succeeded);
    m_hub->analytics().logEvent(QStringLiteral("content_action_completed"),
        AnalyticsParameters { { QStringLiteral("action_kind"), AnalyticsValue(actionKind) },
            { QStringLiteral("output_mode"), AnalyticsValue(QStringLiteral("text")) },
            { QStringLiteral("status"), AnalyticsValue(QStringLiteral("succeeded")) },
            { QStringLiteral("output_length"), AnalyticsValue(outputLength) },
            { QStringLiteral("duration_ms"), AnalyticsValue(duration) },
            { QStringLiteral("value_delivery_id"), AnalyticsValue(runID.toString(QUuid::WithoutBraces).toLower()) } });
    m_hub->analytics().logEvent(QStringLiteral("content_action_resolved"),
        AnalyticsParameters { { QStringLiteral("action_kind"), AnalyticsValue(actionKind) },
            { QStringLiteral("route"), AnalyticsValue(QStringLiteral("text_result")) },
            { QStringLiteral("status"), AnalyticsValue(QStringLiteral("succeeded")) },
            { QStringLiteral("output_length"), AnalyticsValue(outputLength) },
            { QStringLiteral("duration_ms"), AnalyticsValue(duration) } });
    if (agent.sourceOfficialAgentID && !agent.sourceOfficialAgentID->trimmed().isEmpty())
        m_hub->analytics().logEvent(QStringLiteral("official_agent_completed"), succeeded);
    recordBuiltInRun(run, finalText, startedAt, runID, accountNamespace);
    qCInfo(smartActionsFlowLog) << "run finished, output length" << outputLength;
    setStatusMessage(smart_actions_texts::readyToCopy(lang, agent.name));
    presentSmartTranslateResultHUD(agent.id, finalText, run.action,
        run.resultTitleOverride.value_or(resultTitle(run.action, lang)), smart_actions_texts::resultCopied(lang, agent.name),
        runID);
    finishRunExit(scopeID, generation);
}

void SmartActionsFlow::recordBuiltInRun(const BuiltInRun& run, const QString& finalText, const QDateTime& startedAt,
    const QUuid& runID, const std::optional<QString>& accountNamespace)
{
    HubRecordingState& recording = m_hub->recording();
    recording.setLastTranscript(run.sourceText);
    recording.setLastCorrectedTranscript(run.sourceText);
    recording.setLastOutput(finalText);
    const QDateTime completedAt = m_clock->now();
    const HomeWorkflowActivityProjectionScope scope { accountNamespace, run.agent.id };
    HomeSavingsV1::Observation observation;
    observation.id = runID;
    observation.completedAt = completedAt;
    observation.feature = HomeTimeSavingsFeature::smartActions;
    observation.task = smartActionsSavingsTask(run.contentActionKind, run.action);
    observation.input = smartActionsTextSize(run.sourceText);
    observation.output = smartActionsTextSize(finalText);
    observation.observedSeconds = double(startedAt.msecsTo(completedAt)) / 1000.0;
    observation.requiresConfirmation = false;
    m_hub->recordHomeSavings(observation, scope);
    // The history entry, the usage statistics, the dictionary usage of the two dictation
    // assistants and the assistant's usage count, once per run and only for its account.
    AppState::ExpressionHistoryRecord record;
    record.transcript = run.sourceText;
    record.insertedText = finalText;
    record.agentID = run.agent.id;
    record.flowKind = AgentFlowKind::input;
    record.incrementsAgentUsageCount = true;
    record.completionID = runID;
    record.accountingScope = scope;
    m_hub->recordExpressionHistory(record);
}

// --- The text answer of a spoken instruction ------------------------------------------------

QString SmartActionsFlow::voiceCommandProcessingMessage(InterfaceLanguage language)
{
    return interface_language::localized(language, QStringLiteral("正在处理语音指令..."), QStringLiteral("Processing voice command..."));
}

QString SmartActionsFlow::voiceCommandCopiedMessage(InterfaceLanguage language)
{
    return interface_language::localized(language, QStringLiteral("已复制指令结果。"), QStringLiteral("Command result copied."));
}

QString SmartActionsFlow::voiceCommandReadyMessage(InterfaceLanguage language, const QString& agentName)
{
    // The name leads in every language; Chinese joins its own sentence to it without a space.
    static const std::array<const char*, 8> suffixes { " is ready to copy.", " está listo para copiar.", " ist kopierbereit.",
        " est prêt à copier.", " está pronto para copiar.", "已完成，可直接复制。", " の結果をコピーできます。",
        " 결과를 복사할 수 있습니다." };
    return agentName + interface_language::textInRow(language, suffixes);
}

QCoro::Task<std::optional<VoiceRouteError>> SmartActionsFlow::runSmartProcessingVoiceCommandFallback(VoiceCommandTextAnswer asked)
{
    QPointer<SmartActionsFlow> self(this);
    const ExpressionAgent& agent = asked.agent;
    const QString text = VoicePipelineMeasures::smartProcessingVoiceCommandFallbackText(asked.sourceText, asked.command);
    updateSmartProcessingVoiceCommandHUDPhase(SmartProcessingHUDPhase::Case::processingCommand, agent.id);
    const ExpressionInputPreferences preferences = m_hub->userData().workspace().inputPreferences;
    const std::optional<TranslationTargetLanguage> preferred = preferences.preferredAgentOutputLanguage();
    const TranslationTargetLanguage outputLanguage = smartProcessingOutputLanguage(agent, SmartProcessingAction::voiceCommand,
        agent.resolvedTranslationTargetLanguage(text, preferred, preferred.value_or(preferences.translationTargetLanguage)));
    const InterfaceLanguage lang = language();
    setStatusMessage(voiceCommandProcessingMessage(lang));
    m_hub->statusHUD().hide(StatusHUDController::DismissReason::manual);

    QCoro::Task<Result<QString, IdentityOperationError>> asking
        = m_dependencies.idToken ? m_dependencies.idToken() : m_hub->currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!self || !m_hub)
        co_return VoiceRouteError::cancelled();
    if (!token)
        co_return VoiceRouteError::identity(token.error());
    const std::shared_ptr<FirebaseSmartTranslateService> client = m_hub->firebaseSmartTranslateService();
    if (!client)
        co_return VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartActions));

    FirebaseSmartTranslateService::RequestPayload payload;
    payload.text = text;
    payload.action = QStringLiteral("command");
    payload.style = smartActionsRequestStyle(agent.translateStyle ? rawValue(*agent.translateStyle) : QString());
    payload.targetLanguage = rawValue(outputLanguage);
    payload.promptType = agent.isBuiltIn ? QStringLiteral("buildin") : QStringLiteral("custom");
    if (!agent.isBuiltIn) {
        const QString prompt = agent.customTranslatePromptPayload(1500).trimmed();
        if (!prompt.isEmpty())
            payload.prompt = prompt;
    }
    payload.flowKind = QStringLiteral("ai_input_flow");
    payload.instruction = asked.command;
    payload.sourceText = asked.sourceText;
    QCoro::Task<Result<FirebaseSmartTranslateResult, VoiceRouteError>> requesting = client->performRequest(payload, *token, false);
    const Result<FirebaseSmartTranslateResult, VoiceRouteError> answer = co_await std::move(requesting);
    if (!self || !m_hub)
        co_return VoiceRouteError::cancelled();
    if (!answer)
        co_return answer.error();

    const PersonalDictionaryCorrectionResult corrected
        = PersonalDictionaryEngine().applyCorrections(answer->content, m_hub->userData().personalDictionaryEntries(), outputLanguage);
    if (!corrected.corrections.isEmpty())
        m_hub->recordAppliedDictionaryCorrections(corrected.corrections);
    const std::optional<QString> validated = TechnicalTermNormalizer::validatedGeneratedOutput(corrected.text);
    if (!validated || validated->trimmed().isEmpty())
        co_return VoiceRouteError::emptyOutput();
    const QString output = *validated;

    AnalyticsParameters done = m_hub->analyticsAgentParameters(agent);
    done[QStringLiteral("target_lang")] = AnalyticsValue(rawValue(outputLanguage));
    done[QStringLiteral("output_len")] = AnalyticsValue(qint64(TextCharacters::count(output)));
    done[QStringLiteral("result")] = AnalyticsValue(QStringLiteral("success"));
    done[QStringLiteral("action")] = AnalyticsValue(QStringLiteral("voice_command"));
    done[QStringLiteral("task_type")] = AnalyticsValue(QStringLiteral("smart_processing"));
    done[QStringLiteral("surface")] = AnalyticsValue(QStringLiteral("smart_translate_hud"));
    done[QStringLiteral("input_len")] = AnalyticsValue(qint64(TextCharacters::count(asked.sourceText)));
    done[QStringLiteral("command_len")] = AnalyticsValue(qint64(TextCharacters::count(asked.command)));
    done[QStringLiteral("duration_ms")] = AnalyticsValue(asked.startedAt.msecsTo(m_clock->now()));
    appendBackendDiagnostics(answer->timingMilliseconds, answer->model, done);
    m_hub->analytics().logEvent(QStringLiteral("smart_translate_done"), done);
    if (agent.sourceOfficialAgentID && !agent.sourceOfficialAgentID->trimmed().isEmpty())
        m_hub->analytics().logEvent(QStringLiteral("official_agent_completed"), done);
    m_hub->recording().setLastOutput(output);

    const QDateTime completedAt = m_clock->now();
    const double recordingSeconds = std::max(0.0, asked.recordingDuration);
    HomeSavingsV1::Observation observation;
    observation.id = asked.completionID;
    observation.completedAt = completedAt;
    observation.feature = HomeTimeSavingsFeature::smartActions;
    observation.task = HomeTimeSavingsTask::custom;
    observation.input = smartActionsTextSize(asked.sourceText + QLatin1Char('\n') + asked.command);
    observation.output = smartActionsTextSize(output);
    observation.observedSeconds = double(asked.startedAt.msecsTo(completedAt)) / 1000.0 + recordingSeconds;
    observation.requiresConfirmation = false;
    m_hub->recordHomeSavings(observation, asked.accountingScope);
    // Once per completion id and only for the account the recording started in: the hub's
    // history record keeps both rules, with the statistics, dictionary usage and usage count.
    AppState::ExpressionHistoryRecord record;
    record.transcript = asked.command;
    record.insertedText = output;
    record.recordingDuration = recordingSeconds;
    record.agentID = agent.id;
    record.audioProcessingDuration = asked.audioProcessingDuration;
    record.flowKind = AgentFlowKind::input;
    record.incrementsAgentUsageCount = true;
    record.completionID = asked.completionID;
    record.accountingScope = asked.accountingScope;
    m_hub->recordExpressionHistory(record);

    const QString name = m_hub->expressionAgent(agent.id) ? m_hub->expressionAgent(agent.id)->name.trimmed() : agent.name.trimmed();
    setStatusMessage(voiceCommandReadyMessage(lang, name));
    presentSmartTranslateResultHUD(agent.id, output, SmartProcessingAction::voiceCommand,
        resultTitle(SmartProcessingAction::voiceCommand, lang), voiceCommandCopiedMessage(lang), std::nullopt);
    co_return std::nullopt;
}

} // namespace venkal
