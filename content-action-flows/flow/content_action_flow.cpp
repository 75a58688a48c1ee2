#include "content-action-flows/flow/content_action_flow.h"
#include "content-action-flows/flow/content_action_voice_plans.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/text/expression_text_metrics.h"
#include "app/errors/app_error_details.h"
#include "app/errors/error_center_log.h"
#include "app/hub/app_state.h"
#include "app/account/hub_account_state.h"
#include "account/signin/firebase_authenticated_user.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "content-actions/content_action_definition.h"
#include "content-actions/ledger/content_action_effect_ledger.h"
#include "content-actions/policies/content_action_voice_plan_policy.h"
#include "content-actions/review/content_action_execution_gate.h"
#include "app/localization/text_characters.h"
#include "dictation/recording/recording_control_service.h"
#include "insertion/hud/status_hud_controller.h"
#include "smart-actions/flow/smart_actions_flow.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "app/home/home_history_clearing.h"
#include "app/home/home_workflow_destination.h"
#include "app/workflows/voice_workflow_intent_category.h"

#include <QTimeZone>
#include <QTimer>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace venkal {

namespace {

using AnalyticsMap = AnalyticsParameters;

AnalyticsValue analyticsText(const QString& text)
{
    return AnalyticsValue(text);
}

// The eight languages' own texts, in the order of the interface languages.
QString contentActionFlowText(InterfaceLanguage language, std::initializer_list<const char*> texts)
{
    const auto* picked = texts.begin() + qsizetype(language);
    return QString::fromUtf8(picked < texts.end() ? *picked : *texts.begin());
}

qint64 reviewAgeMilliseconds(const ContentActionPreparedReview& review, const QDateTime& now)
{
    return review.createdAt.msecsTo(now);
}

// The flow's own guard, for what runs after a suspension or a click.
template <typename Body> auto whileFlowAlive(const std::weak_ptr<ContentActionFlow*>& alive, Body body)
{
    return [alive, body = std::move(body)]() mutable {
        if (const auto held = alive.lock(); held && *held)
            body(**held);
    };
}

} // namespace

// The body of the tracked processing task of one write.
struct ContentActionTrackedWrite {
    struct Values {
        ExpressionAgent agent;
        ContentActionPreparedReview review;
        VoiceWorkflowConnectorConfig connector;
        QUuid sessionGeneration;
        HomeWorkflowActivityProjectionScope accountingScope;
        bool savingsRequiresReview = false;
    };

    static QCoro::Task<void> run(std::weak_ptr<ContentActionFlow*> alive, Values values)
    {
        const auto held = alive.lock();
        if (!held || !*held)
            co_return;
        QCoro::Task<ContentActionWriteEnd> writing = (*held)->writeExecution().run(values.agent, values.review, values.connector,
            values.sessionGeneration, values.accountingScope, values.savingsRequiresReview);
        co_await std::move(writing);
    }
};

QString contentActionEffectEnvironment()
{
    return VenkalRuntimeFeatures::internalTestMode() ? QStringLiteral("test") : QStringLiteral("live");
}

ContentActionFlow::ContentActionFlow(AppState& hub, std::shared_ptr<ContentActionEffectLedger> ledger,
    std::shared_ptr<ContentActionExecutionGate> gate, Dependencies dependencies)
    : m_hub(&hub)
    , m_ledger(std::move(ledger))
    , m_gate(std::move(gate))
    , m_dependencies(std::move(dependencies))
{
    m_write = std::make_unique<ContentActionWriteExecution>(makeWriteHost());
    m_voicePlans = std::make_unique<ContentActionVoicePlans>(hub, *this,
        ContentActionVoicePlans::Dependencies {
            m_dependencies.resolveNotionParent, m_dependencies.submitCast, m_dependencies.plan, m_dependencies.now,
            m_dependencies.idToken, m_dependencies.debugTimeline });
}

QString ContentActionFlow::noteTitle(const QString& text) const
{
    return m_dependencies.smartActions ? m_dependencies.smartActions->smartProcessingNoteTitle(text) : text.simplified().left(48);
}

void ContentActionFlow::dismissDraft(bool preservingHUD)
{
    if (m_dependencies.smartActions)
        m_dependencies.smartActions->dismissSmartTranslateDraft(preservingHUD);
}

ContentActionFlow::~ContentActionFlow()
{
    *m_alive = nullptr;
}

InterfaceLanguage ContentActionFlow::language() const
{
    return m_hub->settingsModel().value().interfaceLanguage;
}

QDateTime ContentActionFlow::now() const
{
    return m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTimeUtc();
}

ContentActionExecutionScope ContentActionFlow::currentScope() const
{
    return { m_hub->firebaseDataNamespace(), m_hub->panels().voiceWorkflowSessionGeneration() };
}

void ContentActionFlow::presentError(const QString& title, const QString& detail, const std::optional<CaughtError>& error,
    const QHash<QString, QString>& context)
{
    m_hub->errorCenter().recordAppError(title, detail, QStringLiteral("content_actions"),
        error ? std::optional<AppErrorDetails>(caughtErrorDetails(*error, language())) : std::nullopt, context);
    m_hub->statusHUD().show(ContentActionVoicePlans::failurePresentation(title, detail), 2.6, true);
}

void ContentActionFlow::showWriteProgress(const QString& destinationName)
{
    StatusHUDController::Presentation presentation = writeProgressPresentation(destinationName, language());
    // Cancelling the processing task is what ends a write early.
    presentation.onCancel = whileFlowAlive(m_alive, [](ContentActionFlow& flow) {
        if (flow.m_dependencies.recordingControl)
            flow.m_dependencies.recordingControl->cancelVoiceProcessing();
    });
    m_hub->runtimeStatus().setStatusMessage(presentation.title);
    m_hub->statusHUD().show(std::move(presentation), std::nullopt, true);
}

ContentActionWriteHost ContentActionFlow::makeWriteHost()
{
    ContentActionWriteHost host;
    AppState* hub = m_hub;
    const std::weak_ptr<ContentActionFlow*> alive = m_alive;
    host.dispatch = m_dependencies.dispatch;
    if (!host.dispatch) {
        host.dispatch = [hub](ContentActionPreparedReview review, VoiceWorkflowConnectorConfig connector, InterfaceLanguage language,
                            MCPClientManager::AuthorizeWrite authorize) {
            return hub->mcpClientManager().dispatchContentAction(
                std::move(review), std::move(connector), language, std::move(authorize));
        };
    }
    host.sessionGeneration = [hub] { return hub->panels().voiceWorkflowSessionGeneration(); };
    host.interfaceLanguage = [hub] { return hub->settingsModel().value().interfaceLanguage; };
    host.environment = [] { return contentActionEffectEnvironment(); };
    host.now = [alive] {
        const auto held = alive.lock();
        return held && *held ? (*held)->now() : QDateTime::currentDateTimeUtc();
    };
    RecordingControlService* control = m_dependencies.recordingControl;
    host.beginCancellationScope = [control] { return control ? control->beginHUDProcessingCancellationScope() : QUuid::createUuid(); };
    host.isCancelled = [hub](const QUuid& id) { return hub->recording().cancelledHUDProcessingCancellationIDs().contains(id); };
    host.finishCancellationScope = [control](const QUuid& id) {
        if (control)
            control->finishHUDProcessingCancellationScope(id);
    };
    host.showProgress = [alive](const QString& name) {
        if (const auto held = alive.lock(); held && *held)
            (*held)->showWriteProgress(name);
    };
    host.showSuccess = [hub](const QString& title, const QString& detail, const QString& name) {
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::success;
        presentation.title = title;
        presentation.detail = detail;
        // The detail says what the store holds (the note's own title, or that nothing came back to
        // read): shown, and as long as an error's words, so that it is read.
        presentation.showsDetail = !detail.isEmpty();
        const double seconds = presentation.showsDetail ? 2.6 : 1.0;
        presentation.appIconResourceName = VoiceWorkflowAppIconAsset::resourceName(name);
        presentation.appIconFallbackText = name;
        hub->statusHUD().show(std::move(presentation), seconds, true);
    };
    host.presentError = [alive](const QString& title, const QString& detail, const std::optional<CaughtError>& error,
                            const QHash<QString, QString>& context) {
        if (const auto held = alive.lock(); held && *held)
            (*held)->presentError(title, detail, error, context);
    };
    host.setStatusMessage = [hub](const QString& message) { hub->runtimeStatus().setStatusMessage(message); };
    host.localizedErrorMessage = [hub](const CaughtError& error) { return hub->localizedErrorMessage(error); };
    host.analyticsAgentParameters = [hub](const ExpressionAgent& agent) {
        QVariantMap map;
        for (const auto& [key, value] : hub->analyticsAgentParameters(agent)) {
            if (!value)
                continue;
            switch (value->kind) {
            case AnalyticsValue::Kind::boolean:
                map.insert(key, value->boolean);
                break;
            case AnalyticsValue::Kind::integer:
                map.insert(key, value->integer);
                break;
            case AnalyticsValue::Kind::decimal:
                map.insert(key, value->number);
                break;
            default:
                map.insert(key, value->text);
                break;
            }
        }
        return map;
    };
    host.logEvent = [hub](const QString& name, const QVariantMap& parameters) {
        hub->analytics().logEvent(name, smartActionsAnalyticsParameters(parameters));
    };
    // Logged only for assistants that come from the official catalog.
    host.trackOfficialAgentEvent = [hub](const QString& name, const ExpressionAgent& agent, const QVariantMap& parameters) {
        if (agent.sourceOfficialAgentID && !agent.sourceOfficialAgentID->trimmed().isEmpty())
            hub->analytics().logEvent(name, smartActionsAnalyticsParameters(parameters));
    };
    host.recordCompletedWrite = [alive](const ContentActionPreparedReview& review, bool created, const ExpressionAgent& agent,
                                    const QDateTime& startedAt, const HomeWorkflowActivityProjectionScope& scope,
                                    bool savingsRequiresReview) {
        const auto held = alive.lock();
        if (!held || !*held)
            return;
        ContentActionFlow& flow = **held;
        AppState& state = *flow.m_hub;
        ConfirmedCreation creation;
        creation.runID = review.id;
        creation.agentID = agent.id;
        creation.startedAt = startedAt;
        creation.connectorKind = review.connectorKind;
        creation.isCalendarEvent = review.calendarEvent.has_value();
        creation.preview = review.calendarEvent ? std::optional<QString>(review.calendarEvent->title) : review.itemTitle;
        flow.recordConfirmedCreation(creation, scope);
        // The created item's own savings after the activity's: both are one run's reports under
        // the review's id, and the later one, with what was written and the time the user spent
        // on it, is the one the savings keep.
        if (created) {
            const QString measured = review.calendarEvent
                ? review.calendarEvent->title + QLatin1Char('\n') + review.calendarEvent->notes.value_or(QString())
                : review.itemTitle.value_or(QString()) + QLatin1Char('\n') + review.payload;
            const ExpressionTextMetrics::Breakdown breakdown = ExpressionTextMetrics::breakdown(measured);
            HomeSavingsV1::Result result;
            result.id = review.id;
            result.kind = review.calendarEvent ? HomeTimeSavingsTask::calendar : HomeTimeSavingsTask::note;
            result.text = { breakdown.wordCount, breakdown.cjkUnitCount };
            if (review.calendarEvent) {
                result.extraFields = 2 + (review.calendarEvent->location ? 1 : 0)
                    - (review.calendarEvent->inferredFields.contains(ContentActionCalendarInferredField::endDate) ? 1 : 0);
            }
            HomeSavingsV1::Observation observation;
            observation.id = review.id;
            observation.completedAt = flow.now();
            observation.feature = HomeTimeSavingsFeature::smartActions;
            observation.task = HomeTimeSavingsTask::create;
            observation.results = { result };
            if (const auto& prepared = state.userData().homeSavingsPreparedCreate(); prepared && prepared->first == review.id)
                observation.observedSeconds = prepared->second + double(startedAt.msecsTo(flow.now())) / 1000.0;
            observation.requiresConfirmation = savingsRequiresReview;
            state.recordHomeSavings(observation, scope);
        }
    };
    host.presentUnknownOutcome = [alive](const ContentActionUnknownOutcomeRecovery& recovery) {
        const auto held = alive.lock();
        if (!held || !*held)
            return;
        (*held)->m_hub->panels().setPendingContentActionUnknownOutcomeRecovery(recovery);
        (*held)->presentUnknownOutcome(recovery);
    };
    host.ledger = m_ledger;
    host.gate = m_gate;
    return host;
}

std::optional<HomeWorkflowActivityDiagnostics> ContentActionFlow::activityDiagnostics(
    const QDateTime& startedAt, const QDateTime& completedAt)
{
    // Timings are for the people testing the program, with its internal pages shown.
    if (!VenkalRuntimeFeatures::showsInternalTestUI())
        return std::nullopt;
    HomeWorkflowActivityDiagnostics diagnostics;
    // A write started "later" than it ended (the clock was set back) took no time.
    diagnostics.endToEndMilliseconds
        = startedAt.isValid() && completedAt.isValid() ? std::max<qint64>(0, startedAt.msecsTo(completedAt)) : 0;
    diagnostics.resultCount = 1;
    return diagnostics;
}

void ContentActionFlow::recordConfirmedCreation(
    const ConfirmedCreation& creation, const std::optional<HomeWorkflowActivityProjectionScope>& scope)
{
    AppState& hub = *m_hub;
    if (scope) {
        const std::optional<QString>& current = hub.firebaseDataNamespace();
        bool belongs = scope->firebaseDataNamespace == current;
        if (!belongs && !scope->firebaseDataNamespace && current) {
            const std::optional<FirebaseAuthenticatedUser>& user = hub.account().firebaseAuthenticatedUser();
            belongs = user && user->isAnonymous;
        }
        if (!belongs)
            return;
    }
    const HomeWorkflowActivityProjectionScope accounting { hub.firebaseDataNamespace(), creation.agentID };
    // One instant for the record and its timing.
    const QDateTime completedAt = now();
    // Counted once per run: a second confirmation only re-reads the stored activity.
    if (!hub.recordWorkflowActivity(
            creation.runID, creation.agentID, completedAt, creation.preview.value_or(QString()), scope.value_or(accounting)))
        return;
    // The new activity says what was made and where: an event is no note, and the connector
    // kinds map in order onto the Home page's destinations.
    if (HomeHubService* home = hub.services().home.get()) {
        if (HomeWorkflowActivityRecord* activity = home->workflowActivity())
            activity->describeRecentActivity(creation.runID,
                creation.isCalendarEvent ? VoiceWorkflowIntentCategory::other : VoiceWorkflowIntentCategory::note,
                HomeWorkflowDestination(int(creation.connectorKind)), activityDiagnostics(creation.startedAt, completedAt));
    }
    hub.incrementExpressionAgentUsageCount(creation.agentID);
}

// --- The create flow ---------------------------------------------------------------------------

namespace {

// The date in the interface language's locale: the medium date style, then the time in `time`'s
// style (none: the date alone).
QString localizedDateText(
    InterfaceLanguage language, const QDateTime& date, const QTimeZone& zone, std::optional<icu::DateFormat::EStyle> time)
{
    static const char* const tags[] = { "en-US", "es-ES", "de-DE", "fr-FR", "pt-PT", "zh-CN", "ja-JP", "ko-KR" };
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tags[qsizetype(language)], status);
    std::unique_ptr<icu::DateFormat> format(time ? icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, *time, locale)
                                                 : icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    if (U_FAILURE(status) || !format)
        return date.toTimeZone(zone).toString(Qt::ISODate).left(!time ? 10 : *time == icu::DateFormat::kShort ? 16 : 19);
    const QByteArray zoneID = zone.id();
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID.constData())));
    icu::UnicodeString text;
    format->format(UDate(double(date.toMSecsSinceEpoch())), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString contentActionDateText(InterfaceLanguage language, const QDateTime& date, const QTimeZone& zone, bool withTime)
{
    return localizedDateText(language, date, zone, withTime ? std::optional(icu::DateFormat::kShort) : std::nullopt);
}

QString ContentActionFlow::notionTimestampTitle(InterfaceLanguage language, const QDateTime& date, const QTimeZone& zone)
{
    // The medium time style keeps the seconds: two pages made in one minute get titles of their own.
    return localizedDateText(language, date, zone, icu::DateFormat::kMedium);
}

QCoro::Task<void> ContentActionFlow::startCreate(ContentActionCreateRequest request)
{
    const std::weak_ptr<ContentActionFlow*> alive = m_alive;
    AppState& hub = *m_hub;
    const QDateTime startedAt = now();
    const VenkalCopy copy(language());
    if (!ContentActionPreparedReview::allowedConnectorKinds().contains(request.connectorKind)) {
        presentError(copy.text(QStringLiteral("不支持的目标"), QStringLiteral("Unsupported destination")),
            copy.text(QStringLiteral("智能操作只能在已支持的笔记 App 或日历中新建内容。"),
                QStringLiteral("Smart Actions can only create in supported note apps or Calendar.")),
            std::nullopt);
        co_return;
    }
    if (TextCharacters::count(request.sourceText) > 20000) {
        presentError(copy.text(QStringLiteral("内容过长"), QStringLiteral("Content too long")),
            copy.text(QStringLiteral("写入内容最多为 20000 个字符。"), QStringLiteral("Connected-app content is limited to 20,000 characters.")),
            std::nullopt);
        co_return;
    }
    QList<VoiceWorkflowConnectorConfig> candidates;
    for (const VoiceWorkflowConnectorConfig& connector : hub.panels().voiceWorkflowConnectors()) {
        if (connector.kind == request.connectorKind && connector.isEnabled)
            candidates << connector;
    }
    if (candidates.isEmpty()) {
        presentError(copy.text(QStringLiteral("目标尚未连接"), QStringLiteral("Destination not connected")),
            copy.text(QStringLiteral("请先在基础设定中连接这个 App。不会自动改用其他目标。"),
                QStringLiteral("Connect this app in Basic Settings first. Venkal will not substitute another destination.")),
            std::nullopt);
        co_return;
    }
    // Never a connector picked on the user's behalf.
    if (candidates.size() > 1) {
        presentSmartWorkflowHandoff(QStringLiteral("ambiguous_destination"));
        co_return;
    }
    const VoiceWorkflowConnectorConfig connector = candidates.first();
    const ContentActionExecutionScope scope = currentScope();
    const ContentActionCreatePresentation presentation = contentActionCreatePresentation(connector.kind);

    std::optional<QString> title;
    if (connector.kind == VoiceWorkflowConnectorKind::notionAPI)
        title = notionTimestampTitle(language(), now(), QTimeZone::systemTimeZone());
    else if (connector.kind != VoiceWorkflowConnectorKind::flomoMCP)
        title = m_dependencies.smartActions ? m_dependencies.smartActions->smartProcessingNoteTitle(request.sourceText)
                                            : request.sourceText.simplified().left(48);

    std::optional<ContentActionNotionParent> notionParent;
    if (connector.kind == VoiceWorkflowConnectorKind::notionAPI) {
        const QMap<QString, QString> arguments { { QStringLiteral("title"), title.value_or(QString()) },
            { QStringLiteral("content"), request.sourceText } };
        QCoro::Task<MCPClientManager::Outcome<ContentActionNotionParent>> resolving = m_dependencies.resolveNotionParent
            ? m_dependencies.resolveNotionParent(connector, arguments)
            : hub.mcpClientManager().resolveContentActionNotionParent(connector, arguments);
        const MCPClientManager::Outcome<ContentActionNotionParent> parent = co_await std::move(resolving);
        if (const auto held = alive.lock(); !held || !*held)
            co_return;
        if (!parent) {
            const CaughtError error = caughtConnectorFailure(parent.error());
            presentError(contentActionFlowText(language(),
                             { "Notion destination unavailable", "Destino de Notion no disponible", "Notion-Ziel nicht verfügbar",
                                 "Destination Notion indisponible", "Destino do Notion indisponível", "无法确定 Notion 位置",
                                 "Notion の保存先を確認できません", "Notion 저장 위치를 확인할 수 없음" }),
                hub.localizedErrorMessage(error), error);
            co_return;
        }
        notionParent = *parent;
    }

    const ContentActionPreparedReview review = ContentActionPreparedReview::make(QUuid::createUuid(), request.actionID,
        connector.kind, connector.id, connector.updatedAt, connector.effectiveDisplayName(), title, request.sourceText,
        std::nullopt, notionParent, request.sourceSnapshotID, request.sourceKind, scope, now());
    // Replaces any earlier preparation, whatever becomes of this review.
    hub.userData().setHomeSavingsPreparedCreate(
        HubUserDataState::HomeSavingsPreparedCreate { review.id, std::max(0.0, double(startedAt.msecsTo(now())) / 1000.0) });

    // A review that cannot be written (nothing to write once trimmed, a destination that does
    // not take it) is refused where the person chose the action, never dropped unsaid.
    if (presentation != ContentActionCreatePresentation::calendarPlanning
        && presentation != ContentActionCreatePresentation::unsupported && !review.isValid()) {
        const QString detail = copy.text(QStringLiteral("没有可写入的内容，或目标无法接收这些内容。"),
            QStringLiteral("There is nothing to write, or the destination can't take this content."));
        presentError(copy.text(QStringLiteral("无法创建内容"), QStringLiteral("Content can't be created")), detail, std::nullopt);
        if (m_dependencies.smartActions)
            m_dependencies.smartActions->presentSmartTranslateDraftHUD(true, std::nullopt, detail);
        co_return;
    }
    switch (presentation) {
    case ContentActionCreatePresentation::directExecution: {
        if (hub.recording().isBusy()) {
            hub.runtimeStatus().setStatusMessage(
                copy.text(QStringLiteral("正在处理上一个任务。"), QStringLiteral("A previous task is still running.")));
            if (m_dependencies.smartActions)
                m_dependencies.smartActions->presentSmartTranslateDraftHUD(true, std::nullopt, hub.runtimeStatus().statusMessage());
            co_return;
        }
        if (m_dependencies.smartActions)
            m_dependencies.smartActions->dismissSmartTranslateDraft(false);
        QCoro::Task<void> executing = executeDirect(request.agent, review);
        co_await std::move(executing);
        co_return;
    }
    case ContentActionCreatePresentation::review:
        prepareReview(request.agent, review);
        co_return;
    case ContentActionCreatePresentation::calendarPlanning: {
        QCoro::Task<void> planning = m_voicePlans->startCalendarPlanning(
            request.agent, connector, request.actionID, request.sourceText, request.sourceSnapshotID, request.sourceKind);
        co_await std::move(planning);
        co_return;
    }
    case ContentActionCreatePresentation::unsupported:
        co_return;
    }
}

QCoro::Task<void> ContentActionFlow::executeDirect(ExpressionAgent agent, ContentActionPreparedReview review)
{
    m_gate->activate(review);
    m_hub->analytics().logEvent(QStringLiteral("content_action_resolved"),
        AnalyticsMap { { QStringLiteral("action_kind"), analyticsText(QStringLiteral("create_in_app")) },
            { QStringLiteral("route"), analyticsText(QStringLiteral("direct_exact_capture")) },
            { QStringLiteral("status"), analyticsText(QStringLiteral("succeeded")) },
            { QStringLiteral("connector_kind"), analyticsText(contentActionAnalyticsValue(review.connectorKind)) },
            { QStringLiteral("output_length"), AnalyticsValue(qint64(TextCharacters::count(review.payload))) } });
    QCoro::Task<void> starting = startPreparedExecution(std::move(agent), std::move(review), QStringLiteral("explicit_action_click"), false);
    co_await std::move(starting);
}

void ContentActionFlow::presentSmartWorkflowHandoff(const QString& reason)
{
    const InterfaceLanguage lang = language();
    const QString message = contentActionFlowText(lang,
        { "This request has multiple outcomes or needs more destination details. Use Vozudi Ridi instead.",
            "Esta solicitud tiene varios resultados o necesita más información sobre el destino. Usa Vozudi Ridi en su lugar.",
            "Diese Anfrage enthält mehrere Ergebnisse oder benötigt weitere Angaben zum Ziel. Verwende stattdessen Vozudi Ridi.",
            "Cette demande comporte plusieurs résultats ou nécessite plus de détails sur la destination. Utilisez plutôt Vozudi Ridi.",
            "Este pedido tem vários resultados ou precisa de mais informações sobre o destino. Use o Vozudi Ridi em alternativa.",
            "这个请求包含多个结果，或需要补充目标信息。请改用 Vozudi Ridi。",
            "このリクエストには複数の結果があるか、保存先の詳細が不足しています。代わりに Vozudi Ridi を使用してください。",
            "이 요청에는 여러 결과가 있거나 대상 정보가 더 필요합니다. 대신 Vozudi Ridi를 사용하세요." });
    m_hub->runtimeStatus().setStatusMessage(message);
    m_hub->analytics().logEvent(QStringLiteral("content_action_resolved"),
        AnalyticsMap { { QStringLiteral("action_kind"), analyticsText(QStringLiteral("voice_instruction")) },
            { QStringLiteral("route"), analyticsText(QStringLiteral("smart_workflow_handoff")) },
            { QStringLiteral("status"), analyticsText(QStringLiteral("succeeded")) },
            { QStringLiteral("error_code"), analyticsText(reason) } });
    const QString title = contentActionFlowText(lang,
        { "Use Vozudi Ridi", "Usa Vozudi Ridi", "Vozudi Ridi verwenden", "Utilisez Vozudi Ridi", "Use o Vozudi Ridi",
            "请改用 Vozudi Ridi", "Vozudi Ridi を使用してください", "Vozudi Ridi 사용" });
    presentError(title, message, std::nullopt);
}

// --- Review ------------------------------------------------------------------------------------

namespace {

QString reviewExpiredDetail(InterfaceLanguage language)
{
    return contentActionFlowText(language,
        { "The account or session changed. Run this action again.", "La cuenta o la sesión cambió. Vuelve a ejecutar esta acción.",
            "Das Konto oder die Sitzung hat sich geändert. Führe diese Aktion erneut aus.",
            "Le compte ou la session a changé. Relancez cette action.", "A conta ou a sessão mudou. Execute esta ação novamente.",
            "账户或会话已变化，请重新执行此动作。",
            "アカウントまたはセッションが変更されました。このアクションをもう一度実行してください。",
            "계정 또는 세션이 변경되었습니다. 이 작업을 다시 실행하세요." });
}

QString reviewExpiredTitle(InterfaceLanguage language)
{
    return VenkalCopy(language).text(QStringLiteral("预览已失效"), QStringLiteral("Review expired"));
}

} // namespace

QString ContentActionFlow::reviewText(const ContentActionPreparedReview& review, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    if (const auto& event = review.calendarEvent) {
        const bool allDay = event->isAllDay;
        const QTimeZone zone(event->timeZoneIdentifier.toUtf8());
        const QTimeZone shown = zone.isValid() ? zone : QTimeZone::systemTimeZone();
        const auto format = [&](const QDateTime& date) { return contentActionDateText(language, date, shown, !allDay); };
        const QString start = allDay ? contentActionFlowText(language,
                                  { "Start date", "Fecha de inicio", "Startdatum", "Date de début", "Data de início", "开始日期", "開始日", "시작일" })
                                     : contentActionFlowText(language, { "Starts", "Inicio", "Beginn", "Début", "Início", "开始", "開始", "시작" });
        const QString end = allDay ? contentActionFlowText(language,
                                { "End date", "Fecha de finalización", "Enddatum", "Date de fin", "Data de término", "结束日期", "終了日", "종료일" })
                                   : contentActionFlowText(language, { "Ends", "Fin", "Ende", "Fin", "Término", "结束", "終了", "종료" });
        // Line by line, each line its own catalog entry; the labels are the language's own, and
        // so is the mark after them: the catalog's lines around these two write French " : " and
        // Japanese "：", and a half-width ": " between them read as a slip.
        const QString separator = contentActionFlowText(language, { ": ", ": ", ": ", " : ", ": ", "：", "：", ": " });
        QStringList lines {
            copy.templateText(QStringLiteral("标题：{0}"), QStringLiteral("Title: {0}"), { event->title }),
            start + separator + format(event->startDate),
            end + separator + format(event->endDate),
            copy.templateText(QStringLiteral("时区：{0}"), QStringLiteral("Time zone: {0}"), { event->timeZoneIdentifier }),
        };
        if (event->location)
            lines << copy.templateText(QStringLiteral("地点：{0}"), QStringLiteral("Location: {0}"), { *event->location });
        if (event->notes)
            lines << copy.templateText(QStringLiteral("备注：{0}"), QStringLiteral("Notes: {0}"), { *event->notes });
        QString text = lines.join(QLatin1Char('\n'));
        if (!event->inferredFields.empty()) {
            text += QStringLiteral("\n\n")
                + copy.text(QStringLiteral("需留意：结束时间或时区由系统补全。"), QStringLiteral("Note: the end time or timezone was inferred."));
        }
        return text;
    }
    if (review.notionParent) {
        const QString title = review.itemTitle
            ? *review.itemTitle
            : contentActionFlowText(language, { "Untitled", "Sin título", "Ohne Titel", "Sans titre", "Sem título", "无标题", "無題", "제목 없음" });
        return contentActionFlowText(language,
                   { "Location: ", "Ubicación: ", "Speicherort: ", "Emplacement : ", "Local: ", "位置：", "保存先：", "위치: " })
            + review.notionParent->displayName.value_or(QString())
            + contentActionFlowText(language,
                { "\nTitle: ", "\nTítulo: ", "\nTitel: ", "\nTitre : ", "\nTítulo: ", "\n标题：", "\nタイトル：", "\n제목: " })
            + title
            + contentActionFlowText(language,
                { "\n\nContent:\n", "\n\nContenido:\n", "\n\nInhalt:\n", "\n\nContenu :\n", "\n\nConteúdo:\n", "\n\n内容：\n",
                    "\n\n内容：\n", "\n\n내용:\n" })
            + review.payload;
    }
    if (review.itemTitle && !review.itemTitle->isEmpty()) {
        return copy.templateText(QStringLiteral("标题：{0}"), QStringLiteral("Title: {0}"), { *review.itemTitle }) + QStringLiteral("\n\n")
            + copy.text(QStringLiteral("内容："), QStringLiteral("Content:")) + QLatin1Char('\n') + review.payload;
    }
    return review.payload;
}

SmartTranslateHUDPresentation ContentActionFlow::reviewPresentation(const ContentActionPreparedReview& review, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    SmartTranslateHUDPresentation presentation;
    presentation.mode = SmartTranslateHUDPresentation::Mode::result;
    presentation.chromeStyle = SmartTranslateHUDPresentation::ChromeStyle::contentActions;
    presentation.resultTitle
        = copy.templateText(QStringLiteral("确认写入 · {0}"), QStringLiteral("Review · {0}"), { review.destinationName });
    if (!review.calendarEvent) {
        presentation.resultSubtitle = copy.text(QStringLiteral("以下是将要创建的完整内容"), QStringLiteral("Exact content to be created"));
    } else if (!review.calendarEvent->isAllDay) {
        presentation.resultSubtitle = copy.text(QStringLiteral("确认标题、日期、时间和时区后再创建"),
            QStringLiteral("Review title, date, time, and timezone before creating"));
    } else {
        presentation.resultSubtitle = contentActionFlowText(language,
            { "Review title, dates, and timezone before creating", "Revisa el título, las fechas y la zona horaria antes de crear",
                "Prüfe vor dem Erstellen Titel, Datum und Zeitzone", "Vérifiez le titre, les dates et le fuseau horaire avant de créer",
                "Revise o título, as datas e o fuso horário antes de criar", "确认标题、日期和时区后再创建",
                "作成前にタイトル、日付、タイムゾーンを確認してください", "생성하기 전에 제목, 날짜, 시간대를 확인하세요" });
    }
    presentation.resultPresentationID = QUuid::createUuid();
    presentation.translatedText = reviewText(review, language);
    presentation.primaryActionLabel = copy.text(QStringLiteral("确认写入"), QStringLiteral("Create"));
    presentation.secondaryActionLabel = copy.text(QStringLiteral("取消"), QStringLiteral("Cancel"));
    presentation.interfaceLanguage = language;
    presentation.selectedAction = SmartProcessingAction::saveToNotes;
    presentation.selectedActionID = QStringLiteral("builtin.translate");
    return presentation;
}

void ContentActionFlow::prepareReview(ExpressionAgent agent, ContentActionPreparedReview review)
{
    AppState& hub = *m_hub;
    if (!review.belongs(currentScope())) {
        presentError(reviewExpiredTitle(language()), reviewExpiredDetail(language()), std::nullopt);
        return;
    }
    if (m_dependencies.smartActions)
        m_dependencies.smartActions->dismissSmartTranslateDraft(true);
    hub.panels().setPendingContentActionReview(review);
    // Armed in a step of its own, then the pending review read again: a review prepared
    // meanwhile replaced this one, which is withdrawn unseen.
    QTimer::singleShot(0, whileFlowAlive(m_alive, [agent = std::move(agent), review = std::move(review)](ContentActionFlow& flow) {
        flow.m_gate->activate(review);
        const std::optional<ContentActionPreparedReview>& pending = flow.m_hub->panels().pendingContentActionReview();
        if (!pending || pending->id != review.id) {
            flow.m_gate->invalidate(review);
            return;
        }
        flow.m_hub->analytics().logEvent(QStringLiteral("content_action_resolved"),
            AnalyticsMap { { QStringLiteral("action_kind"), analyticsText(QStringLiteral("create_in_app")) },
                { QStringLiteral("route"), analyticsText(QStringLiteral("review")) },
                { QStringLiteral("status"), analyticsText(QStringLiteral("succeeded")) },
                { QStringLiteral("connector_kind"), analyticsText(contentActionAnalyticsValue(review.connectorKind)) },
                { QStringLiteral("output_length"), AnalyticsValue(qint64(TextCharacters::count(review.payload))) } });
        flow.m_hub->panels().setWritingCheckResult(std::nullopt);
        SmartTranslateHUDPresentation presentation = reviewPresentation(review, flow.language());
        const std::weak_ptr<ContentActionFlow*> alive = flow.m_alive;
        presentation.onPrimaryAction = [alive, agent, review] {
            QTimer::singleShot(0, whileFlowAlive(alive, [agent, review](ContentActionFlow& owner) {
                QCoro::Task<void> starting = owner.startPreparedExecution(agent, review, QStringLiteral("confirmed"), true);
                QCoro::connect(std::move(starting), owner.m_hub, [] { });
            }));
        };
        const auto cancel = [alive, review] {
            QTimer::singleShot(0, whileFlowAlive(alive, [review](ContentActionFlow& owner) { owner.cancelReview(review); }));
        };
        presentation.onSecondaryAction = cancel;
        presentation.onClose = cancel;
        if (flow.m_dependencies.panel)
            flow.m_dependencies.panel->show(presentation);
    }));
}

void ContentActionFlow::cancelReview(const ContentActionPreparedReview& review)
{
    HubPanelState& panels = m_hub->panels();
    // A stale panel never withdraws a newer review.
    if (!panels.pendingContentActionReview() || panels.pendingContentActionReview()->id != review.id)
        return;
    panels.setPendingContentActionReview(std::nullopt);
    m_gate->invalidate(review);
    if (m_dependencies.panel)
        m_dependencies.panel->hide();
    m_hub->analytics().logEvent(QStringLiteral("content_action_review_decided"),
        AnalyticsMap { { QStringLiteral("decision"), analyticsText(QStringLiteral("canceled")) },
            { QStringLiteral("connector_kind"), analyticsText(contentActionAnalyticsValue(review.connectorKind)) },
            { QStringLiteral("payload_length"), AnalyticsValue(qint64(TextCharacters::count(review.payload))) },
            { QStringLiteral("review_age_ms"), AnalyticsValue(reviewAgeMilliseconds(review, now())) } });
}

// --- Prepared execution ------------------------------------------------------------------------

QCoro::Task<void> ContentActionFlow::startPreparedExecution(
    ExpressionAgent agent, ContentActionPreparedReview review, QString decision, bool requiresPendingReview)
{
    AppState& hub = *m_hub;
    HubPanelState& panels = hub.panels();
    const VenkalCopy copy(language());
    if (ContentActionHubService* contentActions = hub.services().contentActions.get()) {
        if (contentActions->presentPendingUnknownOutcomeIfNeeded())
            co_return;
    }
    if (!review.belongs(currentScope())) {
        if (requiresPendingReview)
            panels.setPendingContentActionReview(std::nullopt);
        m_gate->invalidate(review);
        presentError(reviewExpiredTitle(language()), reviewExpiredDetail(language()), std::nullopt);
        co_return;
    }
    if (requiresPendingReview && (!panels.pendingContentActionReview() || panels.pendingContentActionReview()->id != review.id))
        co_return;
    // The one write of this review: a second click, a second caller or a replayed run stops here.
    if (m_gate->claim(review) != ContentActionExecutionGate::ClaimResult::claimed)
        co_return;
    std::optional<VoiceWorkflowConnectorConfig> connector;
    for (const VoiceWorkflowConnectorConfig& candidate : panels.voiceWorkflowConnectors()) {
        if (candidate.id == review.connectorID && candidate.kind == review.connectorKind
            && candidate.updatedAt == review.connectorUpdatedAt && candidate.isEnabled
            && ContentActionPreparedReview::allowedConnectorKinds().contains(candidate.kind)) {
            connector = candidate;
            break;
        }
    }
    if (!connector) {
        if (requiresPendingReview)
            panels.setPendingContentActionReview(std::nullopt);
        m_gate->release(review);
        presentError(reviewExpiredTitle(language()),
            copy.text(QStringLiteral("连接已变化，请重新选择动作并确认。"),
                QStringLiteral("The connection changed. Run the action and review it again.")),
            std::nullopt);
        co_return;
    }
    if (requiresPendingReview)
        panels.setPendingContentActionReview(std::nullopt);
    hub.analytics().logEvent(QStringLiteral("content_action_review_decided"),
        AnalyticsMap { { QStringLiteral("decision"), analyticsText(decision) },
            { QStringLiteral("connector_kind"), analyticsText(contentActionAnalyticsValue(connector->kind)) },
            { QStringLiteral("payload_length"), AnalyticsValue(qint64(TextCharacters::count(review.payload))) },
            { QStringLiteral("review_age_ms"), AnalyticsValue(reviewAgeMilliseconds(review, now())) } });
    if (m_dependencies.panel)
        m_dependencies.panel->hide();

    const QUuid sessionGeneration = panels.voiceWorkflowSessionGeneration();
    const HomeWorkflowActivityProjectionScope accountingScope { hub.firebaseDataNamespace(), agent.id };
    const std::weak_ptr<ContentActionFlow*> alive = m_alive;
    // The body's values are its own parameters: a coroutine's frame keeps those, not the
    // captures of the lambda that started it.
    ContentActionTrackedWrite::Values values { agent, review, *connector, sessionGeneration, accountingScope, requiresPendingReview };
    const auto work = [alive, values](QUuid, CancellationToken) { return ContentActionTrackedWrite::run(alive, values); };
    bool started = false;
    if (m_dependencies.recordingControl) {
        started = m_dependencies.recordingControl->startTrackedVoiceProcessingTask(true, work);
    } else if (!hub.recording().isBusy()) {
        started = true;
        QCoro::Task<void> running = work(QUuid::createUuid(), CancellationToken());
        co_await std::move(running);
    }
    if (started)
        co_return;
    m_gate->release(review);
    hub.analytics().logEvent(QStringLiteral("content_action_completed"),
        AnalyticsMap { { QStringLiteral("action_kind"), analyticsText(QStringLiteral("create_in_app")) },
            { QStringLiteral("output_mode"), analyticsText(QStringLiteral("create")) },
            { QStringLiteral("status"), analyticsText(QStringLiteral("failed")) },
            { QStringLiteral("connector_kind"), analyticsText(contentActionAnalyticsValue(connector->kind)) },
            { QStringLiteral("error_code"), analyticsText(QStringLiteral("local_busy")) } });
    presentError(copy.text(QStringLiteral("暂时无法执行"), QStringLiteral("Action not started")),
        copy.text(QStringLiteral("另一个任务正在处理，请稍后重新执行此动作。"),
            QStringLiteral("Another task is running. Run this action again when it finishes.")),
        std::nullopt);
}

// --- The unknown outcome -----------------------------------------------------------------------

StatusHUDController::Presentation ContentActionFlow::unknownOutcomePresentation(
    const ContentActionPreparedReview& review, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = copy.text(QStringLiteral("写入结果待确认"), QStringLiteral("Write result needs confirmation"));
    presentation.detail = copy.text(QStringLiteral("请求已经发出，但无法确认是否创建成功。请先在目标 App 中检查，再选择结果。"),
        QStringLiteral("The request was sent, but Venkal cannot confirm whether it was created. Check the destination app, then "
                       "choose the result."));
    presentation.showsDetail = true;
    presentation.appIconResourceName = VoiceWorkflowAppIconAsset::resourceName(review.destinationName);
    presentation.appIconFallbackText = review.destinationName;
    presentation.lifecycleID = QStringLiteral("content_action_outcome_unknown_") + review.id.toString(QUuid::WithoutBraces).toUpper();
    // Only the person can answer, and every content action waits on it: the question takes the
    // keyboard and is a window the desktop lists.
    presentation.requestsKeyWindow = true;
    presentation.actions = {
        { QUuid::createUuid(), copy.text(QStringLiteral("已创建"), QStringLiteral("It was created")),
            StatusHUDController::Action::Role::secondary, {} },
        { QUuid::createUuid(), copy.text(QStringLiteral("未创建，重试"), QStringLiteral("Not created, retry")),
            StatusHUDController::Action::Role::primary, {} },
    };
    return presentation;
}

StatusHUDController::Presentation ContentActionFlow::restartedUnknownOutcomePresentation(
    const QString& destinationName, const QUuid& runID, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::error;
    presentation.title = copy.text(QStringLiteral("上次写入结果待确认"), QStringLiteral("Previous write needs confirmation"));
    presentation.detail = copy.templateText(QStringLiteral("Venkal 在收到结果前退出了。请先在 {0} 中检查，然后告诉我们是否已经创建。"),
        QStringLiteral("Venkal exited before receiving the result. Check {0}, then tell us whether it was created."), { destinationName });
    presentation.showsDetail = true;
    presentation.appIconResourceName = VoiceWorkflowAppIconAsset::resourceName(destinationName);
    presentation.appIconFallbackText = destinationName;
    presentation.lifecycleID = QStringLiteral("content_action_restarted_outcome_unknown_") + runID.toString(QUuid::WithoutBraces).toUpper();
    presentation.requestsKeyWindow = true;
    presentation.actions = {
        { QUuid::createUuid(), copy.text(QStringLiteral("已创建"), QStringLiteral("It was created")),
            StatusHUDController::Action::Role::secondary, {} },
        { QUuid::createUuid(), copy.text(QStringLiteral("未创建"), QStringLiteral("Not created")),
            StatusHUDController::Action::Role::primary, {} },
    };
    return presentation;
}

StatusHUDController::Presentation ContentActionFlow::writeProgressPresentation(const QString& destinationName, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    StatusHUDController::Presentation presentation;
    presentation.kind = StatusHUDController::Kind::polishing;
    presentation.title = copy.templateText(QStringLiteral("写入 {0}"), QStringLiteral("Writing to {0}"), { destinationName });
    presentation.detail = copy.text(QStringLiteral("正在创建新内容。"), QStringLiteral("Creating new content."));
    presentation.symbolName = QStringLiteral("square.and.pencil");
    presentation.appIconResourceName = VoiceWorkflowAppIconAsset::resourceName(destinationName);
    presentation.appIconFallbackText = destinationName;
    return presentation;
}

void ContentActionFlow::presentUnknownOutcome(const ContentActionUnknownOutcomeRecovery& recovery)
{
    StatusHUDController::Presentation presentation = unknownOutcomePresentation(recovery.review, language());
    m_hub->runtimeStatus().setStatusMessage(presentation.detail);
    const QUuid runID = recovery.review.id;
    const std::weak_ptr<ContentActionFlow*> alive = m_alive;
    const auto answer = [alive, runID](bool wasCreated) {
        QTimer::singleShot(0, whileFlowAlive(alive, [runID, wasCreated](ContentActionFlow& flow) {
            QCoro::Task<void> resolving = flow.resolveUnknownOutcome(runID, wasCreated);
            QCoro::connect(std::move(resolving), flow.m_hub, [] { });
        }));
    };
    presentation.actions[0].handler = [answer] { answer(true); };
    presentation.actions[1].handler = [answer] { answer(false); };
    m_hub->statusHUD().show(std::move(presentation), std::nullopt, true);
}

QCoro::Task<void> ContentActionFlow::resolveUnknownOutcome(QUuid expectedRunID, bool wasCreated)
{
    AppState& hub = *m_hub;
    HubPanelState& panels = hub.panels();
    const std::optional<ContentActionUnknownOutcomeRecovery> recovery = panels.pendingContentActionUnknownOutcomeRecovery();
    if (!recovery || recovery->review.id != expectedRunID)
        co_return;
    const InterfaceLanguage lang = language();
    const VenkalCopy copy(lang);
    // Guard, clearing and ledger call come before any suspension: a second tap finds nothing.
    panels.setPendingContentActionUnknownOutcomeRecovery(std::nullopt);
    if (!recovery->review.belongs(currentScope())) {
        m_gate->invalidate(recovery->review);
        presentError(copy.text(QStringLiteral("恢复已失效"), QStringLiteral("Recovery expired")),
            copy.text(QStringLiteral("账户或会话已变化，请不要从此提示重试。"),
                QStringLiteral("The account or session changed. Do not retry from this prompt.")),
            std::nullopt);
        co_return;
    }
    const std::optional<QString> account
        = recovery->review.executionScope ? recovery->review.executionScope->accountNamespace : std::nullopt;
    if (!m_ledger->resolveUnknown(recovery->effectKey.runID, account, wasCreated)) {
        m_gate->invalidate(recovery->review);
        presentError(copy.text(QStringLiteral("无法保存确认结果"), QStringLiteral("Confirmation could not be saved")),
            wasCreated ? copy.text(QStringLiteral("Venkal 不会再次写入。重新打开 App 后可再次确认本次结果。"),
                             QStringLiteral("Venkal will not write it again. Reopen the app to confirm this result again."))
                       : hub.localizedErrorMessage(CaughtError(ContentActionEffectLedgerError::unavailable)),
            CaughtError(ContentActionEffectLedgerError::unavailable));
        co_return;
    }
    if (wasCreated) {
        m_gate->invalidate(recovery->review);
        ConfirmedCreation creation;
        creation.runID = recovery->review.id;
        creation.agentID = recovery->accountingScope.agentID;
        creation.startedAt = recovery->startedAt;
        creation.connectorKind = recovery->review.connectorKind;
        creation.isCalendarEvent = recovery->review.calendarEvent.has_value();
        creation.preview = recovery->review.calendarEvent ? std::optional<QString>(recovery->review.calendarEvent->title)
                                                          : recovery->review.itemTitle;
        recordConfirmedCreation(creation, recovery->accountingScope);
        StatusHUDController::Presentation presentation;
        presentation.kind = StatusHUDController::Kind::success;
        presentation.title = copy.text(QStringLiteral("已确认创建"), QStringLiteral("Creation confirmed"));
        presentation.detail = copy.text(QStringLiteral("不会再次写入。"), QStringLiteral("Venkal will not write it again."));
        presentation.appIconResourceName = VoiceWorkflowAppIconAsset::resourceName(recovery->review.destinationName);
        presentation.appIconFallbackText = recovery->review.destinationName;
        hub.runtimeStatus().setStatusMessage(presentation.title);
        hub.statusHUD().show(std::move(presentation), 1.4, true);
        co_return;
    }
    // "Not created": the same content once more, as a new run the gate accepts only while the
    // user's review is still the one that was written.
    const ContentActionPreparedReview retry = recovery->review.retryAttempt(QUuid::createUuid(), now());
    if (!m_gate->prepareRetryAfterConfirmedNotCreated(recovery->review, retry)) {
        presentError(copy.text(QStringLiteral("无法安全重试"), QStringLiteral("Safe retry unavailable")),
            copy.text(QStringLiteral("原审核内容或连接状态已经变化，请重新发起此动作。"),
                QStringLiteral("The reviewed content or connection state changed. Start the action again.")),
            std::nullopt);
        co_return;
    }
    hub.statusHUD().hide(StatusHUDController::DismissReason::manual);
    QCoro::Task<void> retrying
        = startPreparedExecution(recovery->agent, retry, QStringLiteral("outcome_not_created_retry"), false);
    co_await std::move(retrying);
}

} // namespace venkal
