#include "voice-command-flow/voice_command_preview_flow.h"

#include "app/hub/hub_panel_state.h"
#include "app/settings/expression_input_language.h"
#include "app/storage/raw_value_enum.h"
#include "dictation/recording/voice_connector_availability.h"
#include "platform/system/time/monotonic_clock.h"
#include "voice-command-flow/voice_command_preview_flow_texts.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"

#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <variant>

namespace venkal {

namespace {

using Failure = VoiceCommandPreviewFlow::Failure;

Failure cancelledFailure() { return Failure { Failure::Cancelled {} }; }

QString newToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

qint64 millisecondsBetween(const QDateTime& from, const QDateTime& to)
{
    return qint64(std::trunc(double(from.msecsTo(to))));
}

AnalyticsValue text(const QString& value) { return AnalyticsValue(value); }
AnalyticsValue integer(qint64 value) { return AnalyticsValue(value); }

} // namespace

VoiceCommandPreviewFlow::VoiceCommandPreviewFlow(VoiceCommandPreviewFlowHost& host, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_dependencies(std::move(dependencies))
{
}

VoiceCommandPreviewFlow::~VoiceCommandPreviewFlow() = default;

QDateTime VoiceCommandPreviewFlow::now() const
{
    return m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTimeUtc();
}

double VoiceCommandPreviewFlow::uptime() const
{
    return m_dependencies.uptime ? m_dependencies.uptime() : MonotonicClock::uptimeSeconds();
}

QString VoiceCommandPreviewFlow::currentEnvironment() const
{
    return m_host.isInternalTestMode() ? QStringLiteral("test") : QStringLiteral("live");
}

QString VoiceCommandPreviewFlow::outcomeCountBucket(qsizetype count)
{
    if (count <= 0)
        return QStringLiteral("0");
    if (count == 1)
        return QStringLiteral("1");
    if (count == 2)
        return QStringLiteral("2");
    if (count <= 5)
        return QStringLiteral("3_5");
    return QStringLiteral("6_plus");
}

QString VoiceCommandPreviewFlow::inputLanguage(const std::optional<QUuid>& agentID) const
{
    if (agentID) {
        if (const std::optional<ExpressionAgent> agent = m_host.expressionAgent(agentID))
            return rawValue(agent->inputLanguage);
    }
    return rawValue(m_host.interfaceLanguage());
}

QList<VoiceWorkflowConnectorConfig> VoiceCommandPreviewFlow::voiceWorkflowConnectors(const std::optional<QUuid>& agentID) const
{
    return voice_connector_availability::enabledVoiceWorkflowConnectors(
        m_host.savedVoiceWorkflowConnectors(), agentID.has_value(), m_host.expressionAgent(agentID));
}

bool VoiceCommandPreviewFlow::isCurrentVoiceCommandPreview(const QUuid& lifecycle, const QString& accountScope,
    const QString& environment, const QString& analyticsRunToken, const CancellationToken& task) const
{
    if (task.isCancelled())
        return false;
    if (m_host.panels().voiceCommandPreviewLifecycleGeneration() != lifecycle)
        return false;
    const std::optional<QString> uid = m_host.signedInUID();
    if (!uid || *uid != accountScope)
        return false;
    if (currentEnvironment() != environment)
        return false;
    const std::optional<QString>& token = m_host.panels().activeVoiceCommandPreviewAnalyticsRunToken();
    return token && *token == analyticsRunToken;
}

bool VoiceCommandPreviewFlow::isCurrentVoiceCommandPreviewExecutionScope(
    const QString& accountScope, const QString& environment) const
{
    const std::optional<QString> uid = m_host.signedInUID();
    return uid && *uid == accountScope && currentEnvironment() == environment;
}

QString VoiceCommandPreviewFlow::activeVoiceCommandPreviewAnalyticsOutcomeToken(const QString& outcomeID)
{
    QHash<QString, QString> tokens = m_host.panels().activeVoiceCommandPreviewAnalyticsOutcomeTokens();
    if (const auto found = tokens.constFind(outcomeID); found != tokens.constEnd())
        return *found;
    const QString token = newToken();
    tokens.insert(outcomeID, token);
    m_host.panels().setActiveVoiceCommandPreviewAnalyticsOutcomeTokens(std::move(tokens));
    return token;
}

void VoiceCommandPreviewFlow::stopVoiceCommandPreviewExecution() { m_host.panels().stopVoiceCommandPreviewExecution(); }

QCoro::Task<Result<Done, Failure>> VoiceCommandPreviewFlow::processVoiceCommandPreviewV1Recording(
    QString filePath, RecordingSession session, CancellationToken task)
{
    QPointer<VoiceCommandPreviewFlow> self(this);

    // 1. Park whatever preview was open; its failure ends the run before anything changed.
    {
        auto parking = m_dependencies.suspendForNewTask ? m_dependencies.suspendForNewTask()
                                                        : suspendVoiceCommandPreviewForNewTask(task);
        Result<Done, Failure> parked = co_await std::move(parking);
        if (!self)
            co_return Unexpected { cancelledFailure() };
        if (!parked)
            co_return Unexpected { parked.error() };
    }

    // 2-6. A new run: an earlier execution stops, every older run goes stale.
    HubPanelState& panels = m_host.panels();
    stopVoiceCommandPreviewExecution();
    const QUuid lifecycle = panels.replaceVoiceCommandPreviewLifecycleGeneration();
    if (m_dependencies.store)
        m_dependencies.store->invalidatePendingPreview();
    if (m_dependencies.panel)
        m_dependencies.panel->dismiss();
    const QString runID = newToken();
    if (m_dependencies.bindOnboardingRun)
        m_dependencies.bindOnboardingRun(session.id, runID);
    const QString runToken = newToken();
    const QDateTime runStart = now();
    panels.setActiveVoiceCommandPreviewAnalyticsRunToken(runToken);
    panels.setActiveVoiceCommandPreviewAnalyticsOutcomeTokens({});

    // 7.
    m_host.logEvent(QStringLiteral("vc_run_started"),
        { { QStringLiteral("analytics_run_token"), text(runToken) }, { QStringLiteral("source"), text(QStringLiteral("microphone")) },
            { QStringLiteral("input_mode"), text(QStringLiteral("ai")) },
            { QStringLiteral("input_language"), text(inputLanguage(session.agentID)) } });

    // 8.
    const std::optional<QString> uid = m_host.signedInUID();
    if (!uid || uid->isEmpty())
        co_return Unexpected { Failure { VoiceCommandPreviewUIError::confirmationFailed } };
    const QString accountScope = *uid;
    const QString environment = currentEnvironment();

    // 9-10. The assistant's connectors as the backend must see them.
    const QList<VoiceWorkflowConnectorConfig> connectors = voiceWorkflowConnectors(session.agentID);
    if (m_dependencies.showProgress)
        m_dependencies.showProgress(ProgressStage::loadingApps);
    VoiceCommandCapabilityPresentation presentation;
    if (m_dependencies.capabilityPresentation) {
        auto presenting = m_dependencies.capabilityPresentation(connectors, accountScope, environment);
        presentation = co_await std::move(presenting);
    }
    if (!self || !isCurrentVoiceCommandPreview(lifecycle, accountScope, environment, runToken, task))
        co_return Unexpected { cancelledFailure() };

    // 11-12.
    if (!m_dependencies.recordingIDToken)
        co_return Unexpected { Failure { VoiceCommandPreviewUIError::authorizationFailed } };
    auto tokening = m_dependencies.recordingIDToken(session);
    Result<QString, Failure> idToken = co_await std::move(tokening);
    if (!self)
        co_return Unexpected { cancelledFailure() };
    if (!idToken)
        co_return Unexpected { idToken.error() };
    if (!isCurrentVoiceCommandPreview(lifecycle, accountScope, environment, runToken, task))
        co_return Unexpected { cancelledFailure() };

    // 13-14.
    PreviewRequest request;
    request.filePath = filePath;
    request.runID = runID;
    request.interfaceLanguage = m_host.interfaceLanguage();
    request.inputLanguage = inputLanguage(session.agentID);
    request.capabilitySnapshot = presentation.snapshot;
    if (m_dependencies.appPreferences)
        request.appPreferences = m_dependencies.appPreferences(accountScope, environment, presentation.snapshot);
    if (m_dependencies.showProgress)
        m_dependencies.showProgress(ProgressStage::planningWorkflow);
    const QString timeZone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    request.sourceContext = { now(), timeZone, request.inputLanguage, QLocale::system().name() };
    request.idToken = *idToken;
    if (!m_dependencies.createPreview)
        co_return Unexpected { Failure { VoiceCommandPreviewUIError::noPlan } };
    const VoiceCommandPreviewSourceContext sourceContext = request.sourceContext;
    auto planning = m_dependencies.createPreview(std::move(request));
    Result<VoiceCommandPreviewPlan, Failure> planned = co_await std::move(planning);
    if (!self)
        co_return Unexpected { cancelledFailure() };
    if (!planned)
        co_return Unexpected { planned.error() };

    // 15. A plan that arrives for a stale run is dropped unloaded.
    if (!isCurrentVoiceCommandPreview(lifecycle, accountScope, environment, runToken, task))
        co_return Unexpected { cancelledFailure() };
    const VoiceCommandPreviewPlan& plan = *planned;
    const QDateTime arrived = now();

    // 16-18.
    qint64 ready = 0;
    qint64 needsInput = 0;
    qint64 unsupported = 0;
    for (const VoiceCommandPreviewOutcome& outcome : plan.outcomes) {
        if (outcome.validation.state == VoiceCommandValidationState::ready
            && outcome.availability.state == VoiceCommandCapabilityAvailability::ready)
            ++ready;
        if (outcome.validation.state == VoiceCommandValidationState::needsInput)
            ++needsInput;
        if (outcome.availability.state == VoiceCommandCapabilityAvailability::notSupported)
            ++unsupported;
    }
    const QString bucket = outcomeCountBucket(plan.outcomes.size());
    m_host.logEvent(QStringLiteral("vc_plan_decided"),
        { { QStringLiteral("analytics_run_token"), text(runToken) }, { QStringLiteral("outcome_count_bucket"), text(bucket) },
            { QStringLiteral("ready_count"), integer(ready) },
            { QStringLiteral("clarification_count"), integer(needsInput + plan.attentionItems.size()) },
            { QStringLiteral("blocked_count"), integer(unsupported) }, { QStringLiteral("dependency_edge_count"), integer(0) },
            { QStringLiteral("plan_latency_ms"), integer(std::max<qint64>(0, millisecondsBetween(runStart, arrived))) } });
    m_host.logEvent(QStringLiteral("vc_preview_shown"),
        { { QStringLiteral("analytics_run_token"), text(runToken) }, { QStringLiteral("outcome_count_bucket"), text(bucket) },
            { QStringLiteral("ready_count"), integer(ready) }, { QStringLiteral("needs_input_count"), integer(needsInput) },
            { QStringLiteral("unsupported_count"), integer(unsupported) },
            { QStringLiteral("preview_version"), integer(plan.version) } });

    // 19-20.
    const double preparationSeconds
        = session.startedAt.isValid() ? std::max(0.0, double(session.startedAt.msecsTo(arrived)) / 1000.0) : 0.0;
    VoiceCommandPreviewFormattingContext formatting;
    formatting.interfaceLanguage = m_host.interfaceLanguage();
    formatting.timeZoneIdentifier = timeZone;
    formatting.sourceContext = sourceContext;
    formatting.savingsPreparationSeconds = preparationSeconds;
    if (m_dependencies.store)
        m_dependencies.store->load(plan, accountScope, environment, session.agentID, formatting, arrived);
    m_host.hideStatusHUD();

    // 21. Anything to show or ask about is shown.
    if (!plan.outcomes.isEmpty() || !plan.attentionItems.isEmpty() || !plan.sourceInputs.isEmpty()) {
        m_host.setHomeSavingsPreviewPreparation(VoiceCommandPreviewFlowHost::PreviewPreparation { plan.runID, preparationSeconds });
        presentVoiceCommandPreviewV1(plan, accountScope, environment, session.agentID, runToken, presentation.targetLabels);
        co_return Done {};
    }

    // 22. Nothing to do: the run ends with the no-action text.
    if (m_dependencies.store)
        m_dependencies.store->cancel();
    panels.setActiveVoiceCommandPreviewAnalyticsRunToken(std::nullopt);
    const QString nothingToDo = voice_command_flow_texts::noClearAction(m_host.interfaceLanguage());
    m_host.setStatusMessage(nothingToDo);
    m_host.showStatusNotice(nothingToDo);
    co_return Done {};
}

void VoiceCommandPreviewFlow::presentVoiceCommandPreviewV1(const VoiceCommandPreviewPlan& plan, const QString& accountScope,
    const QString& environment, const std::optional<QUuid>& agentID, const QString& analyticsRunToken,
    const QMap<QString, QString>& targetLabels)
{
    if (!m_dependencies.panel)
        return;
    const QUuid lifecycle = m_host.panels().voiceCommandPreviewLifecycleGeneration();
    QPointer<VoiceCommandPreviewFlow> self(this);

    VoiceCommandPreviewHUDController::PreviewCallbacks callbacks;
    callbacks.onRecovery = [self, lifecycle, accountScope, environment, analyticsRunToken](const VoiceCommandPreviewOutcome& outcome) {
        if (!self || !self->isCurrentVoiceCommandPreview(lifecycle, accountScope, environment, analyticsRunToken))
            return;
        if (self->m_dependencies.startConnectionRecovery)
            self->m_dependencies.startConnectionRecovery(outcome);
        else
            self->performVozudiRidiRecovery(outcome);
    };
    callbacks.onPreference = [self, lifecycle, accountScope, environment, analyticsRunToken](
                                 const VoiceCommandPreviewOutcome& outcome, VoiceCommandPreferenceContext context, bool forget) {
        if (self)
            self->onPreference(outcome, context, forget, lifecycle, accountScope, environment, analyticsRunToken);
    };
    callbacks.onConfirmed = [self, plan, lifecycle, accountScope, environment, agentID, analyticsRunToken](
                                const VoiceCommandConfirmedPlan& confirmed) {
        if (self)
            self->onConfirmed(confirmed, plan, lifecycle, accountScope, environment, agentID, analyticsRunToken);
    };
    callbacks.onCancel = [self, plan, lifecycle, accountScope, environment, analyticsRunToken] {
        if (self)
            self->onCancel(plan, lifecycle, accountScope, environment, analyticsRunToken);
    };
    m_dependencies.panel->show(m_dependencies.store, m_host.interfaceLanguage(), targetLabels, std::move(callbacks));
}

void VoiceCommandPreviewFlow::onPreference(const VoiceCommandPreviewOutcome& outcome, VoiceCommandPreferenceContext context,
    bool forget, const QUuid& lifecycle, const QString& accountScope, const QString& environment, const QString& runToken)
{
    const std::shared_ptr<VoiceCommandPreviewStore>& store = m_dependencies.store;
    const std::shared_ptr<VoiceCommandAppPreferenceStore>& preferences = m_dependencies.appPreferenceStore;
    if (!isCurrentVoiceCommandPreview(lifecycle, accountScope, environment, runToken) || !store || !store->canEdit() || !preferences)
        return;
    if (!outcome.selectedApp || !outcome.selectedApp->connectorInstanceID || !outcome.selectedApp->targetToken)
        return;
    const VoiceCommandAppCandidate& app = *outcome.selectedApp;
    const VoiceCommandAppPreferenceKey key { accountScope, environment, outcome.kind, context };
    if (forget) {
        preferences->clear(key);
        return;
    }
    preferences->recordExplicit(
        key, app.profileID, app.connectorID, *app.connectorInstanceID, app.capabilityRevision, *app.targetToken, now());
}

void VoiceCommandPreviewFlow::onConfirmed(const VoiceCommandConfirmedPlan& confirmed, const VoiceCommandPreviewPlan& shown,
    const QUuid& lifecycle, const QString& accountScope, const QString& environment, const std::optional<QUuid>& agentID,
    const QString& runToken)
{
    if (confirmed.runID != shown.runID || !isCurrentVoiceCommandPreview(lifecycle, accountScope, environment, runToken))
        return;
    m_host.logEvent(QStringLiteral("vc_preview_confirmed"),
        { { QStringLiteral("analytics_run_token"), text(runToken) },
            { QStringLiteral("outcome_count_bucket"), text(outcomeCountBucket(confirmed.outcomes.size())) },
            { QStringLiteral("preview_version"), integer(confirmed.previewVersion) } });

    ExecutionContent content;
    if (const std::shared_ptr<VoiceCommandPreviewStore>& store = m_dependencies.store) {
        content.formattingContext = store->formattingContext();
        content.notCreatedOutcomes = store->notCreatedOutcomes();
        content.notCreatedAttentionItems = store->notCreatedAttentionItems();
        content.sourceInputs = store->serverPlan() ? store->serverPlan()->sourceInputs : store->retainedSourceInputs();
        content.canonicalOutcomes = store->canonicalOutcomes();
    }
    startVoiceCommandPreviewV1Execution(confirmed, accountScope, environment, agentID, content, runToken, lifecycle);
}

void VoiceCommandPreviewFlow::onCancel(const VoiceCommandPreviewPlan& shown, const QUuid& lifecycle,
    const QString& accountScope, const QString& environment, const QString& runToken)
{
    if (!isCurrentVoiceCommandPreview(lifecycle, accountScope, environment, runToken))
        return;
    m_host.logEvent(QStringLiteral("vc_preview_cancelled"),
        { { QStringLiteral("analytics_run_token"), text(runToken) }, { QStringLiteral("phase"), text(QStringLiteral("preview")) },
            { QStringLiteral("not_started_count"), integer(shown.outcomes.size()) } });
    m_host.panels().setActiveVoiceCommandPreviewAnalyticsRunToken(std::nullopt);
    m_host.setStatusMessage(QString());
}

bool VoiceCommandPreviewFlow::shouldRetainVoiceCommandPreviewRecovery(
    const QList<VoiceCommandEffectReceipt>& receipts, qsizetype outcomeCount)
{
    if (outcomeCount == 0)
        return false;
    if (receipts.size() != outcomeCount)
        return true;
    for (const VoiceCommandEffectReceipt& receipt : receipts) {
        switch (receipt.state) {
        case VoiceCommandEffectState::prepared:
        case VoiceCommandEffectState::dispatching:
        case VoiceCommandEffectState::outcomeUnknown:
            return true;
        default:
            break;
        }
    }
    return false;
}

namespace {

QCoro::Task<std::optional<VoiceCommandPreviewFlow::SettledRun>> settledRunOf(
    std::optional<VoiceCommandRecoveredPreview> loaded, std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger)
{
    if (!loaded)
        co_return std::nullopt;
    const auto* confirmed = std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&loaded->state);
    if (!confirmed || confirmed->plan.outcomes.isEmpty())
        co_return std::nullopt;
    QStringList keys;
    for (const VoiceCommandConfirmedOutcome& outcome : confirmed->plan.outcomes)
        keys.append(outcome.effectKey);
    auto reading = ledger->receipts(keys);
    const QMap<QString, VoiceCommandEffectReceipt> stored = co_await std::move(reading);
    const VoiceCommandEffectResult result = VoiceCommandExecutionCoordinator::wholeResult(confirmed->plan, stored.values());
    // An unreadable ledger answers nothing: the run is then not known settled.
    if (stored.size() != confirmed->plan.outcomes.size()
        || VoiceCommandPreviewFlow::shouldRetainVoiceCommandPreviewRecovery(result.receipts, confirmed->plan.outcomes.size()))
        co_return std::nullopt;
    co_return VoiceCommandPreviewFlow::SettledRun { confirmed->plan, result, confirmed->context.agentID };
}

} // namespace

QCoro::Task<std::optional<VoiceCommandPreviewFlow::SettledRun>> VoiceCommandPreviewFlow::settledCurrentRun(
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery, std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger,
    VoiceCommandPreviewRecoveryScope scope)
{
    if (!recovery || !ledger)
        co_return std::nullopt;
    auto loading = recovery->load(scope);
    const auto loaded = co_await std::move(loading);
    if (!loaded)
        co_return std::nullopt;
    auto settling = settledRunOf(*loaded, ledger);
    co_return co_await std::move(settling);
}

QCoro::Task<QList<VoiceCommandPreviewFlow::SettledParkedRun>> VoiceCommandPreviewFlow::settledParkedRuns(
    std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery, std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger,
    VoiceCommandPreviewRecoveryScope scope)
{
    QList<SettledParkedRun> settled;
    if (!recovery || !ledger)
        co_return settled;
    auto listing = recovery->pendingEntries(scope);
    const auto listed = co_await std::move(listing);
    if (!listed)
        co_return settled;
    for (const FileVoiceCommandPreviewRecoveryStore::PendingEntry& entry : listed.value()) {
        auto loading = recovery->loadPending(entry.id, scope);
        const auto loaded = co_await std::move(loading);
        if (!loaded)
            continue;
        auto settling = settledRunOf(*loaded, ledger);
        if (std::optional<SettledRun> run = co_await std::move(settling))
            settled.append({ entry.id, std::move(*run) });
    }
    co_return settled;
}

} // namespace venkal

#include "moc_voice_command_preview_flow.cpp"
