#include "voice-command-flow/cast/cast_coordinator.h"

#include "platform/system/files/app_folders.h"
#include "app/errors/caught_error.h"
#include "app/errors/localized_error_message.h"
#include "connector-errors/connector_failure.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/effects/voice_command_preview_execution_authority.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"
#include "voice-commands/targets/voice_command_app_preference_store.h"

#include <QPointer>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

using CastFailure = VoiceCommandPreviewBackendFailure;

CastFailure castCancelled() { return CastFailure { CastFailure::Cancelled {} }; }
CastFailure castRefused() { return CastFailure { VoiceCommandPreviewUIError::mutationFailed }; }
// A snapshot store's failure as planning passes it on.
CastFailure castRecoveryFailure() { return CastFailure { VoiceCommandPreviewUIError::recoveryFailed }; }

VoiceCommandConnectorAdapter::Failure castAdapterFailure(VoiceCommandEffectAdapterError::Case errorCase, const char* detail)
{
    return VoiceCommandConnectorAdapter::Failure(VoiceCommandEffectAdapterError { errorCase, QString::fromLatin1(detail) });
}

bool isCastCancellation(const VoiceCommandConnectorAdapter::Failure& failure)
{
    if (std::holds_alternative<ConnectorCancelled>(failure))
        return true;
    if (const auto* connector = std::get_if<ConnectorFailure>(&failure))
        return connector->as<ConnectorCancelled>() != nullptr;
    return false;
}

QString castToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

QString castLanguageName(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english: return QStringLiteral("english");
    case InterfaceLanguage::spanish: return QStringLiteral("spanish");
    case InterfaceLanguage::german: return QStringLiteral("german");
    case InterfaceLanguage::french: return QStringLiteral("french");
    case InterfaceLanguage::portuguese: return QStringLiteral("portuguese");
    case InterfaceLanguage::chinese: return QStringLiteral("chinese");
    case InterfaceLanguage::japanese: return QStringLiteral("japanese");
    case InterfaceLanguage::korean: return QStringLiteral("korean");
    }
    return QStringLiteral("english");
}

VoiceCommandPreviewRecoveryScope castRecoveryScope(const CastScope& scope, const QDateTime& now)
{
    return VoiceCommandPreviewRecoveryScope { scope.account, scope.environment, now };
}

} // namespace

// --- Source capture ------------------------------------------------------------------------

QCoro::Task<Result<std::optional<QString>, VoiceCommandPreviewBackendFailure>> CastSourceCaptureIdentity::capture(
    std::function<QCoro::Task<std::optional<QString>>()> read, std::function<std::optional<CastSourceCaptureIdentity>()> current,
    CancellationToken task) const
{
    const CastSourceCaptureIdentity expected = *this;
    const auto holds = [&] {
        if (task.isCancelled() || !current)
            return false;
        const std::optional<CastSourceCaptureIdentity> now = current();
        return now && *now == expected;
    };
    if (!holds())
        co_return Unexpected { castCancelled() };
    std::optional<QString> text;
    if (read) {
        auto reading = read();
        text = co_await std::move(reading);
    }
    if (!holds())
        co_return Unexpected { castCancelled() };
    co_return text;
}

// --- The execution's shared values ----------------------------------------------------------

// What one execution's task, wrappers and panel actions share; each holds the coordinator weakly.
class CastCoordinator::Execution {
public:
    QPointer<CastCoordinator> owner;
    VoiceCommandPreviewExecutionAuthority authority;
    QUuid lifecycle;
    CastScope scope;
    CancellationToken task;
    std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator;
    QString runToken;
    QHash<QString, QString> outcomeTokens;
    QSet<QString> reported;
    // The run's last result was observed (or it was no longer current).
    bool ended = false;
    // The language the run's panel speaks (a failed write's reason is told in it).
    InterfaceLanguage language = InterfaceLanguage::english;

    bool isCurrent(const CancellationToken& caller) const
    {
        return owner && owner->isCurrent(lifecycle, scope, caller);
    }

    bool writePermitted(const CancellationToken& caller) const
    {
        if (!owner || owner->m_stopped || !isCurrent(caller))
            return false;
        const std::optional<CastScope> present = owner->m_parts.scope ? owner->m_parts.scope() : std::nullopt;
        const std::optional<QString> account = present ? std::optional(present->account) : std::nullopt;
        if (!authority.isCurrent(owner->m_lifecycle, account, present ? present->environment : QString()))
            return false;
        if (!authority.hasExpectedPolicyScope())
            return false;
        const VoiceCommandConfirmedPlan& plan = authority.plan;
        if (!plan.confirmationReceipt)
            return false;
        return !plan.confirmationReceipt->bindingFailure(
            plan, authority.accountScope, authority.environment, std::nullopt, voiceCommandContinuousNow());
    }

    static QCoro::Task<DispatchAnswer> write(std::weak_ptr<Execution> weak, VoiceCommandConfirmedOutcome outcome,
        QString confirmedAt, FormattingContext context, CancellationToken cancellation);
    static QCoro::Task<DispatchAnswer> readBack(std::weak_ptr<Execution> weak, VoiceCommandConfirmedOutcome outcome,
        QString reference, QString confirmedAt, FormattingContext context, CancellationToken cancellation);
    static QCoro::Task<VoiceCommandEffectReceipt> retry(std::weak_ptr<Execution> weak, QString outcomeID);
    // One settlement of an item (a re-issue of its write, a read-back, or the person's answer),
    // started with the run's progress and tests; the panel is given the plan's state afterwards.
    using Settlement = std::function<QCoro::Task<VoiceCommandEffectReceipt>(Execution& running,
        VoiceCommandExecutionCoordinator::Progress progress, VoiceCommandExecutionCoordinator::Test isCurrent,
        VoiceCommandExecutionCoordinator::Test isCancelled)>;
    static QCoro::Task<VoiceCommandEffectReceipt> settle(std::weak_ptr<Execution> weak, Settlement start);
    static QCoro::Task<VoiceCommandEffectReceipt> check(std::weak_ptr<Execution> weak, QString outcomeID);
    static QCoro::Task<VoiceCommandEffectReceipt> answer(std::weak_ptr<Execution> weak, QString outcomeID, bool created);
    static QCoro::Task<void> run(std::shared_ptr<Execution> execution, VoiceCommandPreviewHUDController::ResultContent content,
        VoiceCommandPreviewHUDController::ResultHandlers handlers, InterfaceLanguage language);

    // Each item reported once per state per execution; the snapshot dropped once all is settled.
    void observe(const VoiceCommandEffectResult& result, const CancellationToken& caller)
    {
        if (!isCurrent(caller))
            return;
        CastCoordinator* cast = owner.data();
        const VoiceCommandConfirmedPlan& plan = authority.plan;
        if (cast->m_hud)
            cast->m_hud->applyResult(result, plan);
        const bool writing = result.receipts.size() < plan.outcomes.size()
            || std::any_of(result.receipts.cbegin(), result.receipts.cend(), [](const VoiceCommandEffectReceipt& receipt) {
                   return receipt.state == VoiceCommandEffectState::prepared || receipt.state == VoiceCommandEffectState::dispatching;
               });
        if (cast->m_parts.resultObserved && !writing)
            cast->m_parts.resultObserved(plan, result, cast->m_agentID);
        for (const VoiceCommandEffectReceipt& receipt : result.receipts) {
            if (receipt.state == VoiceCommandEffectState::prepared || receipt.state == VoiceCommandEffectState::dispatching)
                continue;
            const QString key = receipt.outcomeID + rawValue(receipt.state);
            if (reported.contains(key))
                continue;
            reported.insert(key);
            const VoiceCommandConfirmedOutcome* outcome = nullptr;
            for (const VoiceCommandConfirmedOutcome& candidate : plan.outcomes) {
                if (candidate.outcomeID == receipt.outcomeID) {
                    outcome = &candidate;
                    break;
                }
            }
            if (!outcome || !cast->m_parts.analytics)
                continue;
            cast->m_parts.analytics(QStringLiteral("content_action_cast_outcome"),
                { { QStringLiteral("analytics_run_token"), AnalyticsValue(runToken) },
                    { QStringLiteral("analytics_outcome_token"), AnalyticsValue(outcomeTokens.value(receipt.outcomeID)) },
                    { QStringLiteral("outcome_kind"), AnalyticsValue(rawValue(outcome->kind)) },
                    { QStringLiteral("status"), AnalyticsValue(rawValue(receipt.state)) } });
        }
        if (!VoiceCommandPreviewFlow::shouldRetainVoiceCommandPreviewRecovery(result.receipts, plan.outcomes.size()) && cast->m_parts.recovery)
            cast->m_parts.recovery->deleteCurrent();
        cast->notifyChanged();
    }
};

QCoro::Task<CastCoordinator::DispatchAnswer> CastCoordinator::Execution::write(std::weak_ptr<Execution> weak,
    VoiceCommandConfirmedOutcome outcome, QString confirmedAt, FormattingContext context, CancellationToken cancellation)
{
    std::shared_ptr<Execution> running = weak.lock();
    if (!running || !running->owner || !running->writePermitted(running->task) || !running->owner->m_parts.dispatch)
        co_return Unexpected { castAdapterFailure(
            VoiceCommandEffectAdapterError::Case::failedBeforeWrite, "The confirmed cast may no longer be written.") };
    // Set only on the GUI thread, by the executor's authorize step right before its request.
    const auto authorized = std::make_shared<bool>(false);
    const auto refused = std::make_shared<bool>(false);
    AuthorizeWrite authorize = [weak, authorized, refused]() -> std::optional<ConnectorFailure> {
        std::shared_ptr<Execution> held = weak.lock();
        if (!held || !held->writePermitted(held->task)) {
            *refused = true;
            return ConnectorFailure(MCPClientManagerError::plain(MCPClientManagerError::Case::missingConnector));
        }
        *authorized = true;
        return std::nullopt;
    };
    auto dispatch = running->owner->m_parts.dispatch;
    running.reset();
    const QString outcomeID = outcome.outcomeID;
    auto writing
        = dispatch(std::move(outcome), std::move(confirmedAt), std::move(context), std::move(authorize), std::move(cancellation));
    DispatchAnswer answer = co_await std::move(writing);
    // The panel says why the write failed, as the app's connection answered; a write that went
    // through (a retry) takes the reason back.
    if (std::shared_ptr<Execution> held = weak.lock(); held && held->owner && held->owner->m_hud && !*refused) {
        std::optional<QString> reason;
        if (!answer && !isCastCancellation(answer.error())) {
            if (const auto* connector = std::get_if<ConnectorFailure>(&answer.error()))
                reason = error_texts::localizedErrorMessage(caughtConnectorFailure(*connector), held->language, {});
        }
        held->owner->m_hud->setWriteFailureReason(held->authority.plan, outcomeID, reason);
    }
    if (*refused)
        co_return Unexpected { castAdapterFailure(
            VoiceCommandEffectAdapterError::Case::failedBeforeWrite, "The write was refused before it was sent.") };
    // A cancellation after the authorize step may have reached the provider: a check must settle
    // it before a retry could write it twice.
    if (!answer && isCastCancellation(answer.error()))
        co_return Unexpected { *authorized
                ? castAdapterFailure(VoiceCommandEffectAdapterError::Case::outcomeUnknown, "Cancelled after the write was authorized.")
                : castAdapterFailure(VoiceCommandEffectAdapterError::Case::failedBeforeWrite, "Cancelled before the write.") };
    co_return answer;
}

QCoro::Task<CastCoordinator::DispatchAnswer> CastCoordinator::Execution::readBack(std::weak_ptr<Execution> weak,
    VoiceCommandConfirmedOutcome outcome, QString reference, QString confirmedAt, FormattingContext context,
    CancellationToken cancellation)
{
    // A read-back writes nothing: it needs currency only, so it stays possible after a stop.
    std::shared_ptr<Execution> running = weak.lock();
    if (!running || !running->isCurrent({}) || !running->owner->m_parts.reconcile)
        co_return Unexpected { VoiceCommandConnectorAdapter::Failure(ConnectorCancelled {}) };
    auto reconcile = running->owner->m_parts.reconcile;
    running.reset();
    auto reading = reconcile(
        std::move(outcome), std::move(reference), std::move(confirmedAt), std::move(context), std::move(cancellation));
    co_return co_await std::move(reading);
}

QCoro::Task<VoiceCommandEffectReceipt> CastCoordinator::Execution::retry(std::weak_ptr<Execution> weak, QString outcomeID)
{
    // A re-issue writes: it is asked whether it may go on, not whether the run is current.
    return settle(std::move(weak), [outcomeID](Execution& running, auto progress, auto, auto cancelled) {
        return running.coordinator->retry(outcomeID, running.authority.plan, running.scope.account, running.scope.environment,
            std::move(progress), std::move(cancelled));
    });
}

QCoro::Task<VoiceCommandEffectReceipt> CastCoordinator::Execution::settle(std::weak_ptr<Execution> weak, Settlement start)
{
    std::shared_ptr<Execution> running = weak.lock();
    if (!running)
        co_return VoiceCommandEffectReceipt {};
    const CancellationToken caller;
    // By address: this frame holds the execution until the coordinator is done with it.
    Execution* held = running.get();
    auto settling = start(*running, [held, caller](const VoiceCommandEffectResult& result) { held->observe(result, caller); },
        [held, caller] { return held->isCurrent(caller); }, [held, caller] { return !held->writePermitted(caller); });
    const VoiceCommandEffectReceipt receipt = co_await std::move(settling);
    auto reading = running->coordinator->snapshot(running->authority.plan);
    const VoiceCommandEffectResult fresh = co_await std::move(reading);
    running->observe(fresh, caller);
    co_return receipt;
}

QCoro::Task<VoiceCommandEffectReceipt> CastCoordinator::Execution::check(std::weak_ptr<Execution> weak, QString outcomeID)
{
    return settle(std::move(weak), [outcomeID](Execution& running, auto progress, auto current, auto cancelled) {
        return running.coordinator->reconcile(outcomeID, running.authority.plan, running.scope.account, running.scope.environment,
            std::move(progress), {}, std::move(current), std::move(cancelled));
    });
}

QCoro::Task<VoiceCommandEffectReceipt> CastCoordinator::Execution::answer(std::weak_ptr<Execution> weak, QString outcomeID, bool created)
{
    return settle(std::move(weak), [outcomeID, created](Execution& running, auto progress, auto current, auto cancelled) {
        return running.coordinator->answer(outcomeID, created, running.authority.plan, running.scope.account,
            running.scope.environment, std::move(progress), {}, std::move(current), std::move(cancelled));
    });
}

// What the ledger already holds is shown first (after a restart, the items created before at
// once), then the items go in plan order.
QCoro::Task<void> CastCoordinator::Execution::run(std::shared_ptr<Execution> execution,
    VoiceCommandPreviewHUDController::ResultContent content, VoiceCommandPreviewHUDController::ResultHandlers handlers,
    InterfaceLanguage language)
{
    const VoiceCommandConfirmedPlan plan = execution->authority.plan;
    execution->language = language;
    // The first read and the run are one operation: a held ledger lock is waited for once.
    const VoiceCommandPreviewLedgerWait wait = VoiceCommandPreviewLedgerWait::forOneOperation();
    auto reading = execution->coordinator->snapshot(plan, wait);
    const VoiceCommandEffectResult known = co_await std::move(reading);
    if (!execution->isCurrent(execution->task)) {
        execution->ended = true;
        co_return;
    }
    // Whole, the items the ledger holds nothing of yet still waiting: a result panel shown with
    // fewer items than the plan's would take no later result of the run.
    if (VoiceCommandPreviewHUDController* panel = execution->owner->m_hud.get())
        panel->showResult(plan, VoiceCommandExecutionCoordinator::wholeResult(plan, known.receipts), language, std::move(content),
            std::move(handlers));
    Execution* held = execution.get();
    auto executing = execution->coordinator->execute(plan, execution->scope.account, execution->scope.environment,
        [held](const VoiceCommandEffectResult& result) { held->observe(result, held->task); }, {},
        [held] { return !held->writePermitted(held->task); }, execution->task, wait);
    const VoiceCommandEffectResult result = co_await std::move(executing);
    execution->observe(result, execution->task);
    execution->ended = true;
}

QCoro::Task<Result<VoiceCommandPreviewStore::CorrectionContext, VoiceCommandPreviewBackendFailure>>
CastCoordinator::correctionContext(QPointer<CastCoordinator> self)
{
    if (!self || !self->m_parts.capabilities)
        co_return Unexpected { castCancelled() };
    auto reading = self->m_parts.capabilities(self->m_agentID);
    Result<CastCapabilities, Failure> read = co_await std::move(reading);
    if (!self)
        co_return Unexpected { castCancelled() };
    if (!read)
        co_return Unexpected { read.error() };
    co_return VoiceCommandPreviewStore::CorrectionContext { read->snapshot, read->preferences };
}

QCoro::Task<std::optional<CastCopy::Key>> CastCoordinator::replan(
    QPointer<CastCoordinator> self, QUuid lifecycle, CastScope scope, QString source, QString instruction)
{
    if (!self || !self->isCurrent(lifecycle, scope) || !self->store()->canEdit())
        co_return CastCopy::Key::planningFailed;
    auto starting = self->start(std::move(source), std::move(instruction),
        QUuid::createUuid().toString(QUuid::WithoutBraces), self->m_agentID, true);
    const Result<Done, Failure> started = co_await std::move(starting);
    if (started)
        co_return std::nullopt;
    co_return CastCopy::planningFailureKey(started.error());
}

// --- The coordinator -------------------------------------------------------------------------

CastCoordinator::CastCoordinator(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    if (m_parts.makeHUD)
        m_hud = m_parts.makeHUD();
}

CastCoordinator::~CastCoordinator()
{
    if (m_planningTask)
        m_planningTask->cancel();
    if (m_executionTask)
        m_executionTask->cancel();
    if (m_yieldTask)
        m_yieldTask->cancel();
    QObject::disconnect(m_idleObservation);
}

QString CastCoordinator::ledgerFilePath() { return FileVoiceCommandPreviewEffectLedger::defaultCastFilePath(); }

QString CastCoordinator::recoveryFilePath()
{
    return AppFolders::applicationSupport() + QStringLiteral("/Venkal/ContentCast/preview-v1.enc");
}

QDateTime CastCoordinator::now() const { return m_parts.now ? m_parts.now() : QDateTime::currentDateTimeUtc(); }

void CastCoordinator::notifyChanged() const
{
    if (m_parts.changed)
        m_parts.changed();
}

const std::shared_ptr<VoiceCommandPreviewStore>& CastCoordinator::store()
{
    if (!m_store)
        makeStore();
    return m_store;
}

void CastCoordinator::makeStore()
{
    m_store = std::make_shared<VoiceCommandPreviewStore>(m_parts.recovery);
    m_store->setService(m_parts.service);
    if (m_parts.token)
        m_store->setIDTokenProvider(m_parts.token);
    m_store->setLocalAppDisplayName(m_parts.localAppDisplayName);
    QPointer<CastCoordinator> self(this);
    m_store->setCorrectionContextProvider([self] { return correctionContext(self); });
    // The store's four busy flags together: whenever none is up, a recorded yield may go on.
    m_idleObservation = connect(m_store.get(), &VoiceCommandPreviewStore::changed, this, [this] {
        if (!previewBusy())
            schedulePendingYield();
    });
    schedulePendingYield();
}

void CastCoordinator::replaceHUD()
{
    if (m_hud)
        m_hud->dismiss();
    if (!m_parts.makeHUD)
        return;
    // The old panel may be the one whose action is running now (a re-plan): it stays until the
    // next replacement.
    m_retiredHUD = std::move(m_hud);
    m_hud = m_parts.makeHUD();
}

bool CastCoordinator::isCurrent(const QUuid& lifecycle, const CastScope& scope, const CancellationToken& task) const
{
    if (task.isCancelled() || m_lifecycle != lifecycle)
        return false;
    const std::optional<CastScope> present = m_parts.scope ? m_parts.scope() : std::nullopt;
    return present && present->account == scope.account && present->environment == scope.environment;
}

bool CastCoordinator::isExecuting() const { return m_execution && !m_execution->ended; }

bool CastCoordinator::canResume() const
{
    return !m_planningTask && !m_restoring && !(m_store && m_store->plan()) && !m_confirmed;
}

bool CastCoordinator::previewBusy() const
{
    return m_store
        && (m_store->isConfirming() || m_store->isRequalifying() || m_store->isCorrectingRequest()
            || m_store->isRetryingDraftPersistence());
}

void CastCoordinator::cancelPlanning()
{
    if (m_planningTask) {
        m_planningTask->cancel();
        m_planningTask.reset();
    }
    m_planningGeneration.reset();
    if (m_planningPresentationOwned) {
        m_planningPresentationOwned = false;
        if (m_parts.planning)
            m_parts.planning(false, {});
    }
    notifyChanged();
}

void CastCoordinator::stopExecution()
{
    m_stopped = true;
    if (m_confirmed && m_execution && m_execution->coordinator) {
        // The items not yet issued end cancelled, but for those held back behind an unknown
        // item: they stay, parked with the cast below; the panel shows what the ledger then holds.
        QPointer<CastCoordinator> self(this);
        const VoiceCommandConfirmedPlan plan = *m_confirmed;
        std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator = m_execution->coordinator;
        QCoro::connect(coordinator->stop(plan), this, [self, plan](const VoiceCommandEffectResult& result) {
            if (self && self->m_hud)
                self->m_hud->applyResult(result, plan);
        });
    }
    if (m_executionTask) {
        m_executionTask->cancel();
        m_executionTask.reset();
    }
    m_confirmed.reset();
    m_execution.reset();
    if (m_activeScope) {
        const std::optional<CastScope> present = m_parts.scope ? m_parts.scope() : std::nullopt;
        if (present && present->account == m_activeScope->account && present->environment == m_activeScope->environment)
            QCoro::connect(parkAfterStop(*m_activeScope), this, [] { });
    }
    notifyChanged();
}

QCoro::Task<void> CastCoordinator::parkAfterStop(CastScope scope)
{
    QPointer<CastCoordinator> self(this);
    const std::shared_ptr<FileVoiceCommandPreviewRecoveryStore> recovery = m_parts.recovery;
    if (!recovery)
        co_return;
    auto loading = recovery->load(castRecoveryScope(scope, now()));
    const auto loaded = co_await std::move(loading);
    if (!self || !loaded || !*loaded || !std::holds_alternative<VoiceCommandRecoveredPreview::Confirmed>((*loaded)->state))
        co_return;
    auto parking = recovery->suspendCurrent(castRecoveryScope(scope, now()));
    const auto parked = co_await std::move(parking);
    if (!self || !parked)
        co_return;
    auto updating = updatePending(scope);
    co_await std::move(updating);
}

void CastCoordinator::reset()
{
    m_pendingYield.reset();
    if (m_yieldTask)
        m_yieldTask->cancel();
    cancelPlanning();
    stopExecution();
    m_lifecycle = QUuid::createUuid();
    store()->cancel();
    if (m_parts.recovery)
        m_parts.recovery->deletePending();
    if (m_hud)
        m_hud->dismiss();
    m_pending.clear();
    m_recoveryReadFailed = false;
    m_activeScope.reset();
    notifyChanged();
}

void CastCoordinator::logPreview(const QString& phase, std::optional<qsizetype> count)
{
    if (!m_parts.analytics)
        return;
    const std::shared_ptr<VoiceCommandPreviewStore>& preview = store();
    const qint64 outcomes = count ? qint64(*count) : qint64(preview->scopeOutcomes().size());
    const qint64 selected = preview->plan() ? qint64(preview->plan()->outcomes.size()) : qint64(count.value_or(0));
    m_parts.analytics(QStringLiteral("content_action_cast_preview"),
        { { QStringLiteral("phase"), AnalyticsValue(phase) }, { QStringLiteral("outcome_count"), AnalyticsValue(outcomes) },
            { QStringLiteral("selected_count"), AnalyticsValue(selected) } });
}

// --- Planning ----------------------------------------------------------------------------------

QCoro::Task<Result<Done, VoiceCommandPreviewBackendFailure>> CastCoordinator::start(QString source, QString instruction,
    QString sourceRevision, std::optional<QUuid> agentID, bool replacingPreview, CancellationToken task)
{
    QPointer<CastCoordinator> self(this);
    const CastContext context { policyScope, sourceRevision,
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), source, instruction };
    if (!context.isValid())
        co_return Unexpected { castRefused() };
    const std::optional<CastScope> scope = m_parts.scope ? m_parts.scope() : std::nullopt;
    if (!scope || m_planningTask)
        co_return Unexpected { castRefused() };
    const std::shared_ptr<VoiceCommandPreviewStore> preview = store();
    if (!replacingPreview) {
        auto preparing = preview->prepareForSuspension();
        const VoiceCommandPreviewStore::DraftPersistenceResult prepared = co_await std::move(preparing);
        if (!self)
            co_return Unexpected { castCancelled() };
        if (!prepared)
            co_return Unexpected { prepared.error().kind == VoiceCommandPreviewStore::DraftPersistenceFailure::Kind::cancelled
                    ? castCancelled()
                    : castRecoveryFailure() };
        stopExecution();
        if (m_parts.recovery) {
            auto parking = m_parts.recovery->suspendCurrent(castRecoveryScope(*scope, now()));
            const auto parked = co_await std::move(parking);
            if (!self)
                co_return Unexpected { castCancelled() };
            if (!parked)
                co_return Unexpected { castRecoveryFailure() };
        }
        // The suspension awaited: another start may have begun meanwhile.
        if (m_planningTask)
            co_return Unexpected { castRefused() };
        m_lifecycle = QUuid::createUuid();
        preview->invalidatePendingPreview();
        replaceHUD();
    } else if (!preview->canEdit()) {
        co_return Unexpected { castRefused() };
    }
    const QUuid lifecycle = m_lifecycle;
    const QUuid generation = QUuid::createUuid();
    m_planningGeneration = generation;
    const QUuid session = preview->sessionGeneration();
    m_agentID = agentID;
    m_activeScope = scope;
    const QDateTime started = now();
    const VoiceCommandPreviewSourceContext sourceContext { started, QString::fromUtf8(QTimeZone::systemTimeZoneId()),
        QStringLiteral("und"), QLocale::system().name() };
    CancellationToken planningToken;
    m_planningTask = planningToken;
    // The caller's cancellation reaches the planning run.
    const CancellationToken::Registration forwarding = task.onCancel([planningToken] { planningToken.cancel(); });
    if (!replacingPreview) {
        m_planningPresentationOwned = true;
        if (m_parts.planning)
            m_parts.planning(true, [self] {
                if (self)
                    self->cancelPlanning();
            });
    }
    notifyChanged();
    auto planning = planningBody(lifecycle, *scope, generation, session, agentID, replacingPreview, context, sourceContext, planningToken);
    const Result<Done, Failure> planned = co_await std::move(planning);
    if (!self)
        co_return planned;
    if (!planned && CastCopy::planningFailureKey(planned.error()) != CastCopy::Key::stopped && m_parts.failureObserved)
        m_parts.failureObserved(planned.error(), replacingPreview ? QStringLiteral("replan") : QStringLiteral("create_preview"));
    auto ending = endPlanningRun(generation, *scope);
    co_await std::move(ending);
    co_return planned;
}

QCoro::Task<Result<Done, VoiceCommandPreviewBackendFailure>> CastCoordinator::planningBody(QUuid lifecycle, CastScope scope,
    QUuid generation, QUuid session, std::optional<QUuid> agentID, bool replacing, CastContext context,
    VoiceCommandPreviewSourceContext source, CancellationToken task)
{
    QPointer<CastCoordinator> self(this);
    const auto current = [&] {
        return self && self->isCurrent(lifecycle, scope, task) && self->m_planningGeneration == generation
            && (!replacing || (self->m_store && self->m_store->sessionGeneration() == session));
    };
    if (!m_parts.capabilities || !m_parts.token || !m_parts.plan)
        co_return Unexpected { castCancelled() };
    auto reading = m_parts.capabilities(agentID);
    Result<CastCapabilities, Failure> capabilities = co_await std::move(reading);
    if (!current())
        co_return Unexpected { castCancelled() };
    if (!capabilities)
        co_return Unexpected { capabilities.error() };
    auto asking = m_parts.token();
    const VoiceCommandPreviewStore::IDTokenResult token = co_await std::move(asking);
    if (!current())
        co_return Unexpected { castCancelled() };
    if (!token)
        co_return Unexpected { token.error() };

    PreviewEndpointPayload payload;
    payload.operation = QStringLiteral("create_preview");
    payload.sourceText = context.sourceText;
    payload.userInstruction = context.userInstruction;
    payload.sourceRevision = context.sourceRevision;
    payload.instructionRevision = context.instructionRevision;
    payload.runID = castToken();
    payload.interfaceLanguage = castLanguageName(scope.language);
    payload.inputLanguage = QStringLiteral("und");
    payload.currentDateTime = FirebaseVoiceWorkflowService::previewDateTime(source.referenceNow);
    payload.currentTimeZone = source.timeZoneIdentifier;
    payload.currentLocale = source.localeIdentifier;
    payload.capabilitySnapshot = capabilities->snapshot;
    payload.appPreferences = capabilities->preferences;
    auto sending = m_parts.plan(std::move(payload), *token, task);
    Result<VoiceCommandPreviewPlan, Failure> plan = co_await std::move(sending);
    if (!current())
        co_return Unexpected { castCancelled() };
    if (!plan)
        co_return Unexpected { plan.error() };
    // A reply made for another request's source or instruction is not this one's.
    if (!plan->castContext || *plan->castContext != context)
        co_return Unexpected { castCancelled() };
    if (replacing)
        replaceHUD();
    m_planningTask.reset();
    VoiceCommandPreviewFormattingContext formatting;
    formatting.interfaceLanguage = scope.language;
    formatting.timeZoneIdentifier = source.timeZoneIdentifier;
    formatting.sourceContext = source;
    store()->load(*plan, scope.account, scope.environment, agentID, formatting, now());
    if (m_planningPresentationOwned) {
        m_planningPresentationOwned = false;
        if (m_parts.planning)
            m_parts.planning(false, {});
    }
    showPreview(capabilities->targetLabels);
    logPreview(QStringLiteral("shown"));
    co_return Done {};
}

QCoro::Task<void> CastCoordinator::endPlanningRun(QUuid generation, CastScope scope)
{
    if (!m_planningGeneration || *m_planningGeneration != generation)
        co_return;
    m_planningTask.reset();
    m_planningGeneration.reset();
    if (m_planningPresentationOwned) {
        m_planningPresentationOwned = false;
        if (m_parts.planning)
            m_parts.planning(false, {});
    }
    QPointer<CastCoordinator> self(this);
    auto updating = updatePending(scope);
    co_await std::move(updating);
    if (self)
        notifyChanged();
}

// --- Presentation ------------------------------------------------------------------------------

void CastCoordinator::showPreview(const QMap<QString, QString>& targetLabels)
{
    if (!m_activeScope || !m_hud)
        return;
    const std::shared_ptr<VoiceCommandPreviewStore> preview = store();
    if (!preview->plan())
        return;
    const QUuid lifecycle = m_lifecycle;
    const CastScope scope = *m_activeScope;
    const VoiceCommandPreviewPlan shown = *preview->plan();
    m_yielded = false;
    QPointer<CastCoordinator> self(this);
    m_hud->setOnYield([self] {
        if (self)
            self->yieldPreview();
    });
    const auto presentationCurrent = [self, lifecycle, scope] { return self && self->isCurrent(lifecycle, scope); };

    VoiceCommandPreviewHUDController::PreviewCallbacks callbacks;
    callbacks.onReplan = [self, lifecycle, scope](QString source, QString instruction) {
        return replan(self, lifecycle, scope, std::move(source), std::move(instruction));
    };
    callbacks.onPreference = [self, presentationCurrent, scope](
                                 const VoiceCommandPreviewOutcome& outcome, VoiceCommandPreferenceContext context, bool forget) {
        if (!presentationCurrent() || !self->store()->canEdit() || !self->m_parts.preferences)
            return;
        if (!outcome.selectedApp || !outcome.selectedApp->connectorInstanceID || !outcome.selectedApp->targetToken)
            return;
        const VoiceCommandAppCandidate& app = *outcome.selectedApp;
        const VoiceCommandAppPreferenceKey key { scope.account, scope.environment, outcome.kind, context };
        if (forget) {
            self->m_parts.preferences->clear(key);
            return;
        }
        // Blank values are refused by the store itself.
        self->m_parts.preferences->recordExplicit(
            key, app.profileID, app.connectorID, *app.connectorInstanceID, app.capabilityRevision, *app.targetToken, self->now());
    };
    callbacks.onRecovery = [self](const VoiceCommandPreviewOutcome& outcome) {
        if (self && self->m_parts.onRecovery)
            self->m_parts.onRecovery(outcome);
    };
    callbacks.onConfirmed = [self, presentationCurrent, shown](const VoiceCommandConfirmedPlan& confirmed) {
        if (!presentationCurrent())
            return;
        if (confirmed.runID != shown.runID || confirmed.policyScope != policyScope)
            return;
        self->logPreview(QStringLiteral("confirmed"), confirmed.outcomes.size());
        // A confirmation that lands after the panel stepped aside is parked, never executed.
        if (self->m_yielded)
            self->yieldPreview();
        else
            self->beginExecution(confirmed, std::nullopt);
    };
    callbacks.onCancel = [self, presentationCurrent, shown] {
        if (!presentationCurrent())
            return;
        self->logPreview(QStringLiteral("cancelled"), shown.outcomes.size());
        self->notifyChanged();
    };
    m_hud->show(preview, scope.language, targetLabels, std::move(callbacks));
}

QCoro::Task<void> CastCoordinator::updatePending(CastScope scope)
{
    QPointer<CastCoordinator> self(this);
    if (!m_parts.recovery)
        co_return;
    auto listing = m_parts.recovery->pendingEntries(castRecoveryScope(scope, now()));
    const FileVoiceCommandPreviewRecoveryStore::Outcome<QList<FileVoiceCommandPreviewRecoveryStore::PendingEntry>> listed
        = co_await std::move(listing);
    if (!self)
        co_return;
    if (listed) {
        m_pending = *listed;
        m_recoveryReadFailed = false;
    } else {
        m_recoveryReadFailed = true;
    }
    tellKeptAside();
    notifyChanged();
}

void CastCoordinator::tellKeptAside()
{
    if (!m_parts.recovery)
        return;
    const QStringList kept = m_parts.recovery->takeKeptAside();
    if (!kept.isEmpty() && m_parts.keptAside)
        m_parts.keptAside(kept);
}

QCoro::Task<void> CastCoordinator::parkLeftOver(CastScope scope)
{
    QPointer<CastCoordinator> self(this);
    if (!canResume() || !m_parts.recovery)
        co_return;
    // A cast the ledger holds settled whole is told as completed (once: the count knows its run)
    // and dropped, never listed as still to be done.
    auto checking = VoiceCommandPreviewFlow::settledCurrentRun(m_parts.recovery, m_parts.ledger, castRecoveryScope(scope, now()));
    const std::optional<VoiceCommandPreviewFlow::SettledRun> settled = co_await std::move(checking);
    if (!self)
        co_return;
    if (settled && canResume() && settled->plan.policyScope == policyScope) {
        if (m_parts.resultObserved)
            m_parts.resultObserved(settled->plan, settled->result, settled->agentID);
        m_parts.recovery->deleteCurrent();
    }
    // Casts an earlier build parked after their last write are settled the same way, so that the
    // start leaves nothing listed that has nothing left to do.
    auto checkingParked = VoiceCommandPreviewFlow::settledParkedRuns(m_parts.recovery, m_parts.ledger, castRecoveryScope(scope, now()));
    const QList<VoiceCommandPreviewFlow::SettledParkedRun> settledParked = co_await std::move(checkingParked);
    if (!self)
        co_return;
    if (canResume()) {
        for (const VoiceCommandPreviewFlow::SettledParkedRun& parkedRun : settledParked) {
            if (parkedRun.run.plan.policyScope != policyScope)
                continue;
            if (m_parts.resultObserved)
                m_parts.resultObserved(parkedRun.run.plan, parkedRun.run.result, parkedRun.run.agentID);
            m_parts.recovery->deletePending(parkedRun.id);
        }
    }
    auto parking = m_parts.recovery->suspendCurrent(castRecoveryScope(scope, now()));
    const auto parked = co_await std::move(parking);
    if (!self)
        co_return;
    if (!parked) {
        m_recoveryReadFailed = true;
        notifyChanged();
        co_return;
    }
    auto updating = updatePending(std::move(scope));
    co_await std::move(updating);
}

// --- Yield -------------------------------------------------------------------------------------

void CastCoordinator::yieldPreview()
{
    cancelPlanning();
    m_yielded = true;
    if (!m_activeScope)
        return;
    const QUuid session = store()->sessionGeneration();
    if (!(m_pendingYield && m_pendingYield->lifecycle == m_lifecycle && m_pendingYield->session == session))
        m_pendingYield = PendingYield { QUuid::createUuid(), m_lifecycle, session, *m_activeScope };
    schedulePendingYield();
}

void CastCoordinator::schedulePendingYield()
{
    const qint64 signal = ++m_yieldSignal;
    if (!m_pendingYield || m_yieldTask)
        return;
    CancellationToken token;
    m_yieldTask = token;
    QCoro::connect(runPendingYield(*m_pendingYield, signal, token), this, [] { });
}

bool CastCoordinator::yieldIsCurrent(const PendingYield& yield, const CancellationToken& task) const
{
    return m_pendingYield && m_pendingYield->id == yield.id && m_yielded && isCurrent(yield.lifecycle, yield.scope, task)
        && m_store && m_store->sessionGeneration() == yield.session;
}

QCoro::Task<void> CastCoordinator::runPendingYield(PendingYield yield, qint64 signal, CancellationToken task)
{
    QPointer<CastCoordinator> self(this);
    const auto close = [&] {
        m_yieldTask.reset();
        if (m_pendingYield && m_yieldSignal != signal)
            schedulePendingYield();
        emit yieldSettled();
    };
    if (!yieldIsCurrent(yield, task) || task.isCancelled()) {
        if (m_pendingYield && m_pendingYield->id == yield.id)
            m_pendingYield.reset();
        close();
        co_return;
    }
    if (previewBusy()) {
        close();
        co_return;
    }
    auto preparing = m_store->prepareForSuspension();
    const VoiceCommandPreviewStore::DraftPersistenceResult prepared = co_await std::move(preparing);
    if (!self)
        co_return;
    if (!prepared) {
        if (yieldIsCurrent(yield, task) && !previewBusy()) {
            m_recoveryReadFailed = true;
            notifyChanged();
        }
        close();
        co_return;
    }
    if (!yieldIsCurrent(yield, task) || previewBusy() || !m_parts.recovery) {
        close();
        co_return;
    }
    auto parking = m_parts.recovery->suspendCurrent(castRecoveryScope(yield.scope, now()));
    const auto parked = co_await std::move(parking);
    if (!self)
        co_return;
    if (!parked) {
        if (yieldIsCurrent(yield, task) && !previewBusy()) {
            m_recoveryReadFailed = true;
            notifyChanged();
        }
        close();
        co_return;
    }
    m_pendingYield.reset();
    m_store->invalidatePendingPreview();
    auto updating = updatePending(yield.scope);
    co_await std::move(updating);
    if (!self)
        co_return;
    close();
}

// --- Execution ---------------------------------------------------------------------------------

void CastCoordinator::beginExecution(
    const VoiceCommandConfirmedPlan& plan, const std::optional<VoiceCommandPreviewRecoveryContext>& restored)
{
    if (!m_activeScope || plan.policyScope != policyScope)
        return;
    m_stopped = false;
    m_confirmed = plan;
    const std::shared_ptr<VoiceCommandPreviewStore> preview = store();

    auto execution = std::make_shared<Execution>();
    execution->owner = this;
    execution->lifecycle = m_lifecycle;
    execution->scope = *m_activeScope;
    execution->authority = { plan, m_activeScope->account, m_activeScope->environment, m_lifecycle, policyScope };
    const FormattingContext formatting
        = restored && restored->formattingContext ? restored->formattingContext : preview->formattingContext();

    std::weak_ptr<Execution> weak = execution;
    VoiceCommandConnectorAdapter::Dispatch write = [weak](VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
                                                       FormattingContext context, CancellationToken cancellation) {
        return Execution::write(weak, std::move(outcome), std::move(confirmedAt), std::move(context), std::move(cancellation));
    };
    VoiceCommandConnectorAdapter::ReconcileDispatch readBack = [weak](VoiceCommandConfirmedOutcome outcome, QString reference,
                                                                   QString confirmedAt, FormattingContext context,
                                                                   CancellationToken cancellation) {
        return Execution::readBack(
            weak, std::move(outcome), std::move(reference), std::move(confirmedAt), std::move(context), std::move(cancellation));
    };
    auto adapter = std::make_shared<VoiceCommandConnectorAdapter>(formatting, std::move(write), std::move(readBack));
    QPointer<CastCoordinator> self(this);
    execution->coordinator = VoiceCommandExecutionCoordinator::make(adapter, m_parts.ledger, m_parts.preferences,
        m_parts.targets, m_parts.readBackOffered, [self] { return self ? self->now() : QDateTime::currentDateTimeUtc(); });
    execution->runToken = castToken();
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
        execution->outcomeTokens.insert(outcome.outcomeID, castToken());
    CancellationToken task;
    execution->task = task;
    m_execution = execution;
    m_executionTask = task;

    VoiceCommandPreviewHUDController::ResultContent content;
    if (restored) {
        content = { restored->notCreatedOutcomes, restored->notCreatedAttentionItems, restored->sourceInputs,
            restored->canonicalOutcomes };
    } else {
        content = { preview->notCreatedOutcomes(), preview->notCreatedAttentionItems(),
            preview->serverPlan() ? preview->serverPlan()->sourceInputs : preview->retainedSourceInputs(),
            preview->canonicalOutcomes() };
    }
    VoiceCommandPreviewHUDController::ResultHandlers handlers;
    handlers.onRetry = [weak](QString outcomeID) { return Execution::retry(weak, std::move(outcomeID)); };
    handlers.onReconcile = [weak](QString outcomeID) { return Execution::check(weak, std::move(outcomeID)); };
    handlers.onAnswer = [weak](QString outcomeID, bool created) { return Execution::answer(weak, std::move(outcomeID), created); };
    handlers.onStop = [self] {
        if (self)
            self->stopExecution();
    };

    QCoro::connect(Execution::run(execution, std::move(content), std::move(handlers), m_activeScope->language), this, [] { });
    notifyChanged();
}

// --- Resume and requalification ----------------------------------------------------------------

QCoro::Task<void> CastCoordinator::resume(QUuid id)
{
    QPointer<CastCoordinator> self(this);
    const std::optional<CastScope> scope = m_parts.scope ? m_parts.scope() : std::nullopt;
    if (!canResume() || !scope)
        co_return;
    m_restoring = true;
    notifyChanged();
    m_lifecycle = QUuid::createUuid();
    const QUuid lifecycle = m_lifecycle;
    m_activeScope = scope;
    const std::shared_ptr<VoiceCommandPreviewStore> preview = store();
    bool succeeded = false;
    do {
        if (!m_parts.recovery)
            break;
        auto activating = m_parts.recovery->activatePending(id, castRecoveryScope(*scope, now()));
        const auto activated = co_await std::move(activating);
        if (!self)
            co_return;
        // The cast chosen may be the one found damaged: said now, where it was chosen.
        tellKeptAside();
        if (!activated)
            break;
        auto updating = updatePending(*scope);
        co_await std::move(updating);
        if (!self)
            co_return;
        auto recovering = preview->recover(scope->account, scope->environment, std::nullopt, now());
        const std::optional<VoiceCommandPreviewStore::RecoveredState> recovered = co_await std::move(recovering);
        if (!self)
            co_return;
        if (!recovered || !isCurrent(lifecycle, *scope))
            break;
        replaceHUD();
        if (const auto* confirmed = std::get_if<VoiceCommandRecoveredPreview::Confirmed>(&*recovered)) {
            if (confirmed->plan.policyScope != policyScope)
                break;
            m_agentID = confirmed->context.agentID;
            beginExecution(confirmed->plan, confirmed->context);
            succeeded = true;
            break;
        }
        const auto& shown = std::get<VoiceCommandRecoveredPreview::Preview>(*recovered);
        if (!shown.plan.castContext || !shown.plan.castContext->isValid())
            break;
        m_agentID = shown.context.agentID;
        if (!m_parts.capabilities)
            break;
        auto reading = m_parts.capabilities(m_agentID);
        const Result<CastCapabilities, Failure> capabilities = co_await std::move(reading);
        if (!self)
            co_return;
        if (!capabilities || !isCurrent(lifecycle, *scope))
            break;
        if (preview->canEdit()) {
            auto requalifying = preview->requalify(capabilities->snapshot, capabilities->preferences, capabilities->targetLabels);
            const VoiceCommandPreviewStore::RequalificationResult requalified = co_await std::move(requalifying);
            if (!self)
                co_return;
            if (!requalified || !isCurrent(lifecycle, *scope))
                break;
        }
        showPreview(capabilities->targetLabels);
        logPreview(QStringLiteral("restored"));
        succeeded = true;
    } while (false);
    if (!succeeded) {
        m_recoveryReadFailed = true;
        if (isCurrent(lifecycle, *scope)) {
            auto requeueing = requeuePendingAfterFailure(lifecycle, *scope);
            co_await std::move(requeueing);
            if (!self)
                co_return;
        }
    }
    m_restoring = false;
    notifyChanged();
}

QCoro::Task<void> CastCoordinator::requeuePendingAfterFailure(QUuid lifecycle, CastScope scope)
{
    QPointer<CastCoordinator> self(this);
    if (m_parts.recovery) {
        auto parking = m_parts.recovery->suspendCurrent(castRecoveryScope(scope, now()));
        co_await std::move(parking);
        if (!self)
            co_return;
    }
    store()->invalidatePendingPreview();
    Q_UNUSED(lifecycle);
    auto updating = updatePending(scope);
    co_await std::move(updating);
}

QCoro::Task<Result<Done, VoiceCommandPreviewBackendFailure>> CastCoordinator::requalifyIfNeeded()
{
    QPointer<CastCoordinator> self(this);
    const std::shared_ptr<VoiceCommandPreviewStore> preview = store();
    if (!preview->plan() || !preview->canEdit() || m_planningTask || !m_activeScope || !m_parts.capabilities)
        co_return Done {};
    const QUuid lifecycle = m_lifecycle;
    const QUuid session = preview->sessionGeneration();
    const CastScope scope = *m_activeScope;
    auto reading = m_parts.capabilities(m_agentID);
    const Result<CastCapabilities, Failure> capabilities = co_await std::move(reading);
    if (!self)
        co_return Unexpected { castCancelled() };
    if (!capabilities)
        co_return Unexpected { capabilities.error() };
    if (!isCurrent(lifecycle, scope) || preview->sessionGeneration() != session || !preview->canEdit())
        co_return Unexpected { castCancelled() };
    auto requalifying = preview->requalify(capabilities->snapshot, capabilities->preferences, capabilities->targetLabels);
    const VoiceCommandPreviewStore::RequalificationResult requalified = co_await std::move(requalifying);
    if (requalified)
        co_return Done {};
    if (const auto* backend = std::get_if<VoiceCommandPreviewBackendFailure>(&requalified.error().failure))
        co_return Unexpected { *backend };
    co_return Unexpected { castRecoveryFailure() };
}

} // namespace venkal

#include "moc_cast_coordinator.cpp"
