// The official action's run: busy state and HUD scope, parameters and capabilities, the
// approval and conversion on this computer or the backend's answer, and its route to a panel.

#include "smart-actions/official/official_actions_flow.h"

#include "account/admission/values/agent_runtime_operation_cancellation.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/assistants/official/official_capability_unconfirmed_error.h"
#include "app/assistants/official/official_parameter_error.h"
#include "app/errors/caught_error.h"
#include "app/errors/error_center_log.h"
#include "app/home/home_savings_observation.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/recording/voice_input_pipeline_error.h"
#include "app/settings/settings_model.h"
#include "catalog/official_action_input_budget.h"
#include "catalog/official_action_result.h"
#include "catalog/official_parameter_selection.h"
#include "markdown-converter/local_content_action_result.h"
#include "markdown-converter/markdown_content_converter.h"
#include "content-actions/content_action_output_delivery.h"
#include "content-actions/content_action_source_language.h"
#include "app/localization/text_characters.h"
#include "dictation/formatting/style_formatter.h"
#include "dictation/recording/recording_clock.h"
#include "dictation/recording/recording_control_service.h"
#include "dictation/routes/smart_text_clients.h"
#include "dictation/routes/voice_route_error.h"
#include "insertion/hud/content_action_wait_registry.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/selection/writing_check_native_target.h"
#include "learning/dictionary/personal_dictionary_engine.h"
#include "smart-actions/flow/smart_actions_texts.h"
#include "smart-actions/flow/text_run_failure.h"
#include "catalog/discover_analytics.h"
#include "smart-actions/official/official_action_analytics.h"
#include "smart-actions/official/official_action_owner.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/writing-check/writing_check_trimmed_target.h"
#include "smart-actions/reply/smart_reply_intent_panel_controller.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <variant>

namespace venkal {
namespace {

Q_LOGGING_CATEGORY(officialRunLog, "venkal.official-actions")

const QString smartReplyID = QStringLiteral("official.smart_reply");
const QString draftEmailID = QStringLiteral("official.draft_email");
const QString writingCheckID = QStringLiteral("official.writing_check");

QString replyIntentUnsupported(InterfaceLanguage language)
{
    return interface_language::localized(language, QStringLiteral("当前服务版本不支持回复意图。"),
        QStringLiteral("This service version does not support reply intent."));
}

// The stable code under which the failure events name an error.
QString errorCode(const CaughtError& error)
{
    if (const auto* backend = error.as<FirebaseBuiltinAgentServiceError>())
        return backend->analyticsCode();
    if (error.as<OfficialCapabilityUnconfirmedError>())
        return QStringLiteral("official_capability_unconfirmed");
    if (const auto* parameters = error.as<OfficialParameterError>())
        return *parameters == OfficialParameterError::unavailable ? QStringLiteral("official_action_unavailable")
                                                                  : QStringLiteral("official_parameters_invalid");
    if (error.as<IdentityOperationError>())
        return QStringLiteral("identity_error");
    if (const auto* pipeline = error.as<VoiceInputPipelineError>())
        return pipeline->errorCase() == VoiceInputPipelineError::Case::emptyOutput ? QStringLiteral("empty_output")
                                                                                   : QStringLiteral("pipeline_error");
    if (error.as<PlatformErrorDescription>())
        return QStringLiteral("network_error");
    return QStringLiteral("unknown_error");
}

// A route error as the error the user is told about.
CaughtError caught(const VoiceRouteError& error, InterfaceLanguage language)
{
    if (const auto& backend = error.backendError())
        return CaughtError(*backend);
    if (const auto& identity = error.identityError())
        return CaughtError(*identity);
    if (error.kind() == VoiceRouteError::Kind::emptyOutput)
        return CaughtError(VoiceInputPipelineError::emptyOutput());
    return CaughtError(PlatformErrorDescription { error.message(language) });
}

QVariantMap attribution(const AnalyticsParameters& parameters)
{
    QVariantMap map;
    for (const auto& [key, value] : parameters) {
        if (!value)
            continue;
        switch (value->kind) {
        case AnalyticsValue::Kind::text: map.insert(key, value->text); break;
        case AnalyticsValue::Kind::integer: map.insert(key, value->integer); break;
        case AnalyticsValue::Kind::boolean: map.insert(key, value->boolean); break;
        case AnalyticsValue::Kind::decimal: map.insert(key, value->number); break;
        }
    }
    return map;
}

QVariantMap untyped(const QMap<QString, OfficialParameterValue>& parameters)
{
    QVariantMap map;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        map.insert(it.key(), std::visit([](const auto& value) { return QVariant::fromValue(value); }, it.value()));
    return map;
}

} // namespace

// What a run fixes at its start and keeps to its end.
struct OfficialActionsFlow::RunState {
    OfficialActionsFlow::Run run;
    QUuid scopeID;
    QUuid accountGeneration;
    QUuid lifetimeGeneration;
    QDateTime startedAt;
    QUuid deliveryID;
    ContentActionOutputDelivery::StructuredCompletion completion;
    HomeWorkflowActivityProjectionScope accountingScope;
    QMap<QString, OfficialParameterValue> parameters;
    std::optional<OfficialCatalogEntry> entry;
    InterfaceLanguage language = InterfaceLanguage::english;
    bool structured = false;
    std::optional<qint64> resultVersion;
    bool replyIntentUnsupported = true;
    AnalyticsParameters analytics;
    CancellationToken taskCancellation;
    // The writing-check target's preparation, started beside the request.
    std::optional<QCoro::Task<bool>> preparation;

    qint64 durationMs(const RecordingClock& clock) const { return startedAt.msecsTo(clock.now()); }
};

bool OfficialActionsFlow::isCurrent(const RunState& state, bool requireOwner) const
{
    if (!m_hub)
        return false;
    const HubRecordingState& recording = m_hub->recording();
    const OfficialActionLifetime& lifetime = m_hub->panels().officialActionLifetime();
    const bool lifetimeHolds = requireOwner ? lifetime.accepts(state.lifetimeGeneration)
                                            : lifetime.generation == state.lifetimeGeneration;
    return m_hub->account().agentAccountGeneration() == state.accountGeneration && lifetimeHolds
        && recording.activeHUDProcessingCancellationID() == state.scopeID && !state.taskCancellation.isCancelled()
        && !recording.cancelledHUDProcessingCancellationIDs().contains(state.scopeID);
}

void OfficialActionsFlow::finish(const RunState& state)
{
    if (!m_hub)
        return;
    const auto& target = state.run.sourceRepresentation ? state.run.sourceRepresentation->writingCheckTarget : nullptr;
    if (!m_hub->panels().writingCheckResult() && target)
        target->invalidate();
    HubRecordingState& recording = m_hub->recording();
    // Only the owner releases busy: an account change cleared it, another run may hold it now.
    if (m_hub->account().agentAccountGeneration() == state.accountGeneration
        && recording.agentTextBusyOwnerID() == state.scopeID) {
        recording.setAgentTextBusyOwnerID(std::nullopt);
        recording.setIsBusy(false);
    }
    m_hub->contentActionWaits().discard(state.scopeID);
    if (m_dependencies.recordingControl)
        m_dependencies.recordingControl->finishHUDProcessingCancellationScope(state.scopeID);
}

void OfficialActionsFlow::fail(const RunState& state, const CaughtError& error)
{
    // A run that lost its owner but still holds its generation is still the user's run: it says
    // why it cannot go on instead of ending without a word.
    if (!isCurrent(state, false))
        return;
    const InterfaceLanguage lang = language();
    const ExpressionAgent& agent = state.run.agent;
    QString message = m_hub->localizedErrorMessage(error);
    if (state.run.definition.id == smartReplyID && state.replyIntentUnsupported)
        message += QLatin1Char('\n') + replyIntentUnsupported(lang);
    if (const auto* backend = error.as<FirebaseBuiltinAgentServiceError>();
        backend && backend->errorCase() == FirebaseBuiltinAgentServiceError::Case::serverError && backend->server()) {
        const std::optional<QString> code
            = FirebaseBuiltinAgentServiceError::parseServerErrorCode(backend->server()->detail, backend->server()->message);
        // The catalog no longer lists the item: refreshed beside the failure, which does not wait.
        if (code && m_hub->services().catalog) {
            QPointer<AppState> hub = m_hub;
            const QString serverCode = *code;
            QMetaObject::invokeMethod(
                this,
                [hub, serverCode] {
                    if (hub && hub->services().catalog)
                        QCoro::connect(hub->services().catalog->refreshCatalogIfOfficialItemUnavailable(serverCode),
                            hub.data(), [](bool) { });
                },
                Qt::QueuedConnection);
        }
    }
    const qint64 duration = state.durationMs(*m_clock);
    for (const OfficialActionAnalytics::Event& event :
        OfficialActionAnalytics::failure(state.analytics, state.run.definition.kind, errorCode(error), duration))
        m_hub->analytics().logEvent(event.name, event.parameters);
    setStatusMessage(smart_actions_texts::runFailed(lang, agent.name, message));
    const QString title = smart_actions_texts::runFailedTitle(lang, agent.name);
    StatusHUDController::Presentation presentation;
    presentation.level = 0;
    presentation.progressStartedAt = m_clock->now();
    presentation.entrance = StatusHUDController::Entrance::animated;
    presentTextRunFailure(*m_hub, agent, QStringLiteral("smart_translate"), title, message, std::move(presentation));
    qCInfo(officialRunLog).noquote() << "official run failed" << state.run.definition.id << errorCode(error);
}

QCoro::Task<void> OfficialActionsFlow::runOfficialSmartAction(Run run)
{
    QPointer<OfficialActionsFlow> self(this);
    if (!m_hub || !m_dependencies.recordingControl)
        co_return;
    AppState* hub = m_hub;
    HubRecordingState& recording = hub->recording();
    HubPanelState& panels = hub->panels();
    // 1-2. One AI text operation at a time.
    if (recording.isBusy())
        co_return;
    panels.setWritingCheckResult(std::nullopt);
    recording.setIsBusy(true);

    auto state = std::make_shared<RunState>();
    state->run = std::move(run);
    const ContentActionDefinition& definition = state->run.definition;
    const ExpressionAgent& agent = state->run.agent;
    // 3-6. The scope (which also ends an open reply intent), the account, the lifetime, busy.
    state->scopeID = m_dependencies.recordingControl->beginHUDProcessingCancellationScope();
    state->accountGeneration = hub->account().agentAccountGeneration();
    const std::optional<OfficialCatalog> startCatalog = officialCachedCatalog(*hub);
    {
        OfficialActionLifetime lifetime;
        state->lifetimeGeneration = lifetime.generation;
        if (auto owner = OfficialActionOwner::derive(definition.id, hub->userData().workspace(), startCatalog))
            lifetime.owner = QVariant::fromValue(*owner);
        panels.setOfficialActionLifetime(std::move(lifetime));
    }
    recording.setAgentTextBusyOwnerID(state->scopeID);
    // 7-10.
    state->startedAt = m_clock->now();
    state->analytics = OfficialActionAnalytics::actionParameters(
        definition, startCatalog ? std::optional<qint64>(startCatalog->catalogVersion) : std::nullopt);
    state->analytics[QStringLiteral("action_kind")] = AnalyticsValue(OfficialActionAnalytics::actionKindCode(definition.kind));
    hub->contentActionWaits().begin(state->scopeID, attribution(state->analytics), state->startedAt);
    state->deliveryID = QUuid::createUuid();
    state->completion = ContentActionOutputDelivery::StructuredCompletion { state->deliveryID, false };
    state->accountingScope = HomeWorkflowActivityProjectionScope { hub->firebaseDataNamespace(), agent.id };
    // 11. Parameters: the caller's, else the saved ones checked against the entry.
    QMap<QString, OfficialParameterValue> saved;
    if (const AddedOfficialItem* item = hub->userData().workspace().discover.addedItem(definition.id))
        saved = item->parameters;
    if (startCatalog) {
        if (const OfficialCatalogEntry* entry = startCatalog->entry(definition.id))
            state->entry = *entry;
    }
    if (state->run.confirmedParameters)
        state->parameters = *state->run.confirmedParameters;
    else if (state->entry)
        state->parameters = OfficialParameterSelection::validated(*state->entry, saved);
    else
        state->parameters = saved;
    // 12-13.
    state->language = state->run.confirmedLanguage.value_or(language());
    state->structured = OfficialStructuredResult::actionIDs().contains(definition.id);
    setStatusMessage(smart_actions_texts::running(language(), definition.title, agent.name));
    presentOfficialActionProcessingHUD();
    qCInfo(officialRunLog).noquote() << "official run started" << definition.id << "input length"
                                     << TextCharacters::count(state->run.sourceText);
    // 14. The writing check's target is made ready while the backend works.
    const std::shared_ptr<WritingCheckNativeTarget> target
        = state->run.sourceRepresentation ? state->run.sourceRepresentation->writingCheckTarget : nullptr;
    if (definition.id == writingCheckID && target) {
        state->preparation = [](std::shared_ptr<WritingCheckNativeTarget> target, QString text) -> QCoro::Task<bool> {
            if (!target->isValid())
                co_return false;
            auto preparing = target->prepare(std::move(text));
            co_return co_await std::move(preparing);
        }(target, state->run.sourceRepresentation->rawText);
    }

    // 15. Capabilities. The run's own refresh rewrites the cached catalog, and the workspace
    // reaction would take that for a change of the action under the run: the owner is held back
    // while the refresh runs and derived again from the refreshed catalog under the same
    // generation.
    bool confirmed = startCatalog && startCatalog->capabilitiesConfirmed;
    if (!confirmed) {
        std::optional<QVariant> heldOwner;
        {
            OfficialActionLifetime lifetime = panels.officialActionLifetime();
            heldOwner = lifetime.owner;
            lifetime.owner.reset();
            panels.setOfficialActionLifetime(std::move(lifetime));
        }
        QCoro::Task<bool> confirming = hub->services().catalog
            ? hub->services().catalog->ensureOfficialCapabilitiesConfirmed()
            : []() -> QCoro::Task<bool> { co_return false; }();
        confirmed = co_await std::move(confirming);
        if (!self || !m_hub)
            co_return;
        if (panels.officialActionLifetime().generation == state->lifetimeGeneration) {
            OfficialActionLifetime lifetime = panels.officialActionLifetime();
            const std::optional<OfficialCatalog> refreshed = officialCachedCatalog(*hub);
            if (auto owner = OfficialActionOwner::derive(definition.id, hub->userData().workspace(), refreshed))
                lifetime.owner = QVariant::fromValue(*owner);
            else
                lifetime.owner.reset();
            Q_UNUSED(heldOwner);
            panels.setOfficialActionLifetime(std::move(lifetime));
            if (refreshed) {
                if (const OfficialCatalogEntry* entry = refreshed->entry(definition.id))
                    state->entry = *entry;
            }
        }
    }
    const std::optional<OfficialCatalog> catalog = officialCachedCatalog(*hub);
    // 16-17.
    state->replyIntentUnsupported = !(catalog && catalog->capabilitiesConfirmed && catalog->capabilities
        && catalog->capabilities->officialResultVersions.contains(2));
    if (state->structured)
        state->resultVersion = 3;
    else if (!state->replyIntentUnsupported && definition.id == smartReplyID)
        state->resultVersion = 2;
    const bool supportsV3 = catalog && catalog->supportsOfficialResultV3();
    const bool local = LocalContentActionExecutor::actionIDs().contains(definition.id);
    // 18. The capability gate.
    if (confirmed) {
        if ((state->structured && !supportsV3) || (state->run.replyIntent && state->resultVersion != 2)) {
            fail(*state, CaughtError(FirebaseBuiltinAgentServiceError::invalidResponse(FirebaseBuiltinAgentServiceKind::smartActions)));
            finish(*state);
            co_return;
        }
    } else if (state->structured || state->run.replyIntent || local) {
        fail(*state, CaughtError(OfficialCapabilityUnconfirmedError {}));
        finish(*state);
        co_return;
    }
    // 19. The token.
    QCoro::Task<Result<QString, IdentityOperationError>> asking
        = m_dependencies.idToken ? m_dependencies.idToken() : hub->currentFirebaseIDToken(false);
    const Result<QString, IdentityOperationError> token = co_await std::move(asking);
    if (!self || !m_hub)
        co_return;
    if (!token) {
        fail(*state, CaughtError(token.error()));
        finish(*state);
        co_return;
    }
    // 20-21. A run whose action has no owner any more (or never had one) says so.
    if (!isCurrent(*state)) {
        if (isCurrent(*state, false))
            fail(*state, CaughtError(OfficialParameterError::unavailable));
        finish(*state);
        co_return;
    }
    if (!state->entry) {
        fail(*state, CaughtError(OfficialParameterError::unavailable));
        finish(*state);
        co_return;
    }
    const auto typed = state->entry->typedParameters(state->parameters);
    if (!typed) {
        fail(*state, CaughtError(typed.error()));
        finish(*state);
        co_return;
    }
    const QMap<QString, OfficialParameterValue> typedParameters = *typed;
    const std::shared_ptr<FirebaseSmartTranslateService> client = hub->firebaseSmartTranslateService();
    if (!client) {
        fail(*state, CaughtError(FirebaseBuiltinAgentServiceError::missingURL(FirebaseBuiltinAgentServiceKind::smartActions)));
        finish(*state);
        co_return;
    }
    // The scope's cancellation (Escape, the HUD's cancel) aborts the request.
    CancellationToken cancellation;
    std::shared_ptr<AgentRuntimeOperationCancellation> scopeCancellation
        = recording.hudAgentOperationCancellations().value(state->scopeID);
    QUuid observer;
    if (scopeCancellation)
        observer = scopeCancellation->observe([cancellation] { cancellation.cancel(); });
    const auto stopObserving = [&] {
        if (scopeCancellation && !observer.isNull())
            scopeCancellation->observers.remove(observer);
        observer = QUuid();
    };

    // 22. On this computer, after the backend's approval.
    if (local) {
        if (!catalog || !catalog->supportsLocalActionAuthorization()) {
            stopObserving();
            fail(*state, CaughtError(OfficialParameterError::unavailable));
            finish(*state);
            co_return;
        }
        const ContentActionSourceRepresentation source = state->run.sourceRepresentation
            ? *state->run.sourceRepresentation
            : ContentActionSourceRepresentation::fromText(state->run.sourceText);
        if (!isCurrent(*state)) {
            stopObserving();
            finish(*state);
            co_return;
        }
        QCoro::Task<std::optional<VoiceRouteError>> approving
            = client->authorizeLocalAction(definition.id, *token, cancellation);
        const std::optional<VoiceRouteError> refused = co_await std::move(approving);
        stopObserving();
        if (!self || !m_hub)
            co_return;
        if (!isCurrent(*state) || (refused && refused->isCancellation())) {
            finish(*state);
            co_return;
        }
        if (refused) {
            fail(*state, caught(*refused, language()));
            finish(*state);
            co_return;
        }
        if (definition.id != QLatin1String("official.convert_to_markdown")) {
            fail(*state, CaughtError(OfficialParameterError::invalidSelection));
            finish(*state);
            co_return;
        }
        MarkdownConversionParameters converterParameters;
        for (auto it = typedParameters.constBegin(); it != typedParameters.constEnd(); ++it)
            converterParameters.emplace(it.key(), it.value());
        LocalContentActionResult converted = MarkdownContentConverter::convert(source, converterParameters);
        // Nothing is recorded for a result made on this computer.
        presentOfficialStructuredResult(OfficialStructuredResult::fromLocal(std::move(converted)), definition.title,
            state->accountGeneration, definition.id, std::nullopt);
        finish(*state);
        co_return;
    }

    // The backend.
    FirebaseSmartTranslateService::OfficialRequest request;
    request.officialID = definition.id;
    request.parameters = typedParameters;
    request.text = state->structured && state->run.sourceRepresentation ? state->run.sourceRepresentation->rawText
                                                                        : state->run.sourceText;
    request.interfaceLanguage = state->language;
    request.idToken = *token;
    request.flowKind = QStringLiteral("ai_input_flow");
    request.cancellation = cancellation;
    request.resultVersion = state->resultVersion;
    request.replyIntent = state->run.replyIntent;
    request.emailContext = state->run.emailContext;
    QCoro::Task<Result<OfficialActionResult, VoiceRouteError>> requesting = client->runOfficialAction(std::move(request));
    const Result<OfficialActionResult, VoiceRouteError> answer = co_await std::move(requesting);
    stopObserving();
    if (!self || !m_hub)
        co_return;
    if (!isCurrent(*state) || (!answer && answer.error().isCancellation())) {
        finish(*state);
        co_return;
    }
    if (!answer) {
        fail(*state, caught(answer.error(), language()));
        finish(*state);
        co_return;
    }
    const OfficialActionResult& result = *answer;
    const InterfaceLanguage lang = language();
    switch (result.kind) {
    case OfficialActionResult::Kind::text: {
        const std::optional<TranslationTargetLanguage> detected = ContentActionSourceLanguage::detect(result.text);
        const ExpressionInputPreferences preferences = hub->userData().workspace().inputPreferences;
        const TranslationTargetLanguage correctionLanguage
            = detected.value_or(preferences.preferredAgentOutputLanguage().value_or(preferences.translationTargetLanguage));
        const Result<QString, ContentActionOutputDelivery::Failure> delivered = ContentActionOutputDelivery::text(result.text,
            FirebaseSmartTranslateService::preservesOfficialText(definition.id, typedParameters),
            [hub, correctionLanguage](const QString& answer) -> std::optional<QString> {
                const PersonalDictionaryCorrectionResult corrected = PersonalDictionaryEngine().applyCorrections(
                    answer, hub->userData().personalDictionaryEntries(), correctionLanguage);
                if (!corrected.corrections.isEmpty())
                    hub->recordAppliedDictionaryCorrections(corrected.corrections);
                return TechnicalTermNormalizer::validatedGeneratedOutput(corrected.text);
            });
        if (!delivered) {
            // Both an empty answer and one the checks left nothing of are the same failure here.
            fail(*state, CaughtError(VoiceInputPipelineError::emptyOutput()));
            break;
        }
        const QString output = *delivered;
        const qint64 duration = state->durationMs(*m_clock);
        for (const OfficialActionAnalytics::Event& event : OfficialActionAnalytics::textResult(state->analytics,
                 definition.kind, TextCharacters::count(output), duration, state->deliveryID))
            hub->analytics().logEvent(event.name, event.parameters);
        recording.setLastTranscript(state->run.sourceText);
        recording.setLastCorrectedTranscript(state->run.sourceText);
        recording.setLastOutput(output);
        const QDateTime completedAt = m_clock->now();
        hub->recordHomeSavings(HomeSavingsObservation::action(state->deliveryID, completedAt, definition.kind,
                                   state->run.sourceText, output, double(state->startedAt.msecsTo(completedAt)) / 1000.0),
            state->accountingScope);
        AppState::ExpressionHistoryRecord record;
        record.transcript = state->run.sourceText;
        record.insertedText = output;
        record.agentID = agent.id;
        record.flowKind = AgentFlowKind::input;
        record.incrementsAgentUsageCount = true;
        record.completionID = state->deliveryID;
        record.accountingScope = state->accountingScope;
        hub->recordExpressionHistory(record);
        setStatusMessage(smart_actions_texts::readyToCopy(lang, agent.name));
        if (m_dependencies.presentTextResult)
            m_dependencies.presentTextResult(agent.id, output, definition.title,
                smart_actions_texts::resultCopied(lang, agent.name), state->deliveryID);
        break;
    }
    case OfficialActionResult::Kind::suggestions: {
        std::shared_ptr<WritingCheckTargetTransport> bound;
        if (state->preparation) {
            QCoro::Task<bool> preparing = std::move(*state->preparation);
            state->preparation.reset();
            const bool prepared = co_await std::move(preparing);
            if (!self || !m_hub)
                co_return;
            if (!isCurrent(*state))
                break;
            // The target is bound only when the checked text is the selection as captured, or
            // that selection without its surrounding white space.
            if (prepared)
                bound = WritingCheckTrimmedTarget::bind(target, state->run.sourceRepresentation->rawText, state->run.sourceText);
            if (!bound && target)
                target->invalidate();
        }
        hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
        setStatusMessage(QString());
        const WritingCheckResult checked { definition.id, state->run.sourceText, result.suggestions, int(result.dropped) };
        panels.setWritingCheckResult(checked);
        for (const OfficialActionAnalytics::Event& event : OfficialActionAnalytics::writingCheck(state->analytics,
                 definition.kind, result.suggestions.size(), state->durationMs(*m_clock), state->deliveryID))
            hub->analytics().logEvent(event.name, event.parameters);
        presentWritingCheckHUD(checked, agent.id, definition.title, bound);
        break;
    }
    case OfficialActionResult::Kind::structured: {
        const std::optional<qint64> catalogVersion
            = catalog ? std::optional<qint64>(catalog->catalogVersion) : std::nullopt;
        const qint64 duration = std::max<qint64>(0, state->durationMs(*m_clock));
        if (!isCurrent(*state) || definition.origin != ContentActionOrigin::official || !state->structured
            || !result.structured || result.structured->kind == OfficialStructuredResult::Kind::local)
            break;
        state->completion.delivered = true;
        presentOfficialStructuredResult(
            *result.structured, definition.title, state->accountGeneration, definition.id, state->deliveryID);
        for (const OfficialActionAnalytics::Event& event : OfficialActionAnalytics::structuredResult(
                 OfficialActionAnalytics::officialActionParameters(definition.id, catalogVersion), definition.kind,
                 TextCharacters::count(result.structured->copyText()), duration, state->deliveryID))
            hub->analytics().logEvent(event.name, event.parameters);
        break;
    }
    case OfficialActionResult::Kind::needsInput:
    case OfficialActionResult::Kind::emailNeedsInput:
        presentReplyIntent(*state);
        break;
    }
    finish(*state);
}

void OfficialActionsFlow::presentReplyIntent(RunState& state)
{
    AppState* hub = m_hub;
    const ContentActionDefinition& definition = state.run.definition;
    hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    if (m_dependencies.panel)
        m_dependencies.panel->hide();
    setStatusMessage(QString());
    SmartReplyIntentSession session;
    session.accountGeneration = state.accountGeneration;
    session.sourceText = state.structured && state.run.sourceRepresentation ? state.run.sourceRepresentation->rawText
                                                                            : state.run.sourceText;
    session.definition = QVariant::fromValue(definition);
    session.agent = state.run.agent;
    session.parameters = untyped(state.parameters);
    session.interfaceLanguage = state.language;
    hub->panels().setSmartReplyIntentLifecycle(SmartReplyIntentLifecycle { session });
    const std::optional<OfficialCatalog> catalog = officialCachedCatalog(*hub);
    const DiscoverAnalytics::Event clarification = DiscoverAnalytics::intentClarificationShown(
        OfficialActionAnalytics::actionKindCode(definition.kind), definition.id,
        catalog ? std::optional<qint64>(catalog->catalogVersion) : std::nullopt);
    hub->analytics().logEvent(clarification.name, clarification.parameters);
    if (!m_dependencies.intentPanel)
        return;
    QPointer<OfficialActionsFlow> self(this);
    const QUuid sessionID = session.id;
    m_dependencies.intentPanel->show(state.language, followUpLimit(session),
        definition.id == draftEmailID ? SmartReplyFollowUpKind::email : SmartReplyFollowUpKind::reply,
        [self, sessionID](std::optional<SmartReplyIntentDirection> direction, const QString& explanation) {
            if (self)
                self->submitSmartReplyIntent(sessionID, direction, explanation);
        },
        [self, session] {
            if (!self || !self->m_hub)
                return;
            self->trackReplyIntentDecided(session, std::nullopt, ReplyIntentStatus::cancelled, std::nullopt);
            self->m_hub->panels().cancelSmartReplyIntent();
        });
}

} // namespace venkal
