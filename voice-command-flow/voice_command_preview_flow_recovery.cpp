#include "voice-command-flow/voice_command_preview_flow.h"

#include "app/hub/hub_panel_state.h"
#include "app/storage/raw_value_enum.h"
#include "voice-commands/models/preview/voice_command_field_value.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-flow/cast/cast_coordinator.h"
#include "voice-command-flow/copy/cast_copy.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QPointer>

namespace venkal {

namespace {

enum class RecoveryGroup { connect, recheck, remove };

RecoveryGroup groupOf(VoiceCommandRecoveryAction action)
{
    switch (action) {
    case VoiceCommandRecoveryAction::retryCheck:
    case VoiceCommandRecoveryAction::refresh:
        return RecoveryGroup::recheck;
    case VoiceCommandRecoveryAction::remove:
        return RecoveryGroup::remove;
    case VoiceCommandRecoveryAction::connectApp:
    case VoiceCommandRecoveryAction::completeSetup:
    case VoiceCommandRecoveryAction::allowAccess:
    case VoiceCommandRecoveryAction::reconnect:
    case VoiceCommandRecoveryAction::chooseTarget:
        break;
    }
    return RecoveryGroup::connect;
}

} // namespace

void VoiceCommandPreviewFlow::logAvailabilityAction(const QString& runToken, const QString& outcomeToken,
    const VoiceCommandPreviewOutcome& outcome, VoiceCommandRecoveryAction action, bool completed, bool requalified)
{
    m_host.logEvent(QStringLiteral("vc_availability_action"),
        { { QStringLiteral("analytics_run_token"), AnalyticsValue(runToken) },
            { QStringLiteral("analytics_outcome_token"), AnalyticsValue(outcomeToken) },
            { QStringLiteral("outcome_kind"), AnalyticsValue(rawValue(outcome.kind)) },
            { QStringLiteral("availability_state"), AnalyticsValue(rawValue(outcome.availability.state)) },
            { QStringLiteral("action"), AnalyticsValue(rawValue(action)) },
            { QStringLiteral("phase"), AnalyticsValue(completed ? QStringLiteral("completed") : QStringLiteral("requested")) },
            { QStringLiteral("result"),
                AnalyticsValue(!completed ? QStringLiteral("pending")
                        : requalified     ? QStringLiteral("requalified")
                                          : QStringLiteral("failed")) } });
}

void VoiceCommandPreviewFlow::performVozudiRidiRecovery(const VoiceCommandPreviewOutcome& outcome)
{
    // 1-3. Only a known action of the preview on screen counts, and is counted.
    if (!outcome.availability.action)
        return;
    const std::optional<VoiceCommandRecoveryAction> action = fromRawValue<VoiceCommandRecoveryAction>(*outcome.availability.action);
    if (!action)
        return;
    HubPanelState& panels = m_host.panels();
    const std::optional<QString> runToken = panels.activeVoiceCommandPreviewAnalyticsRunToken();
    if (!runToken)
        return;
    const QString outcomeToken = activeVoiceCommandPreviewAnalyticsOutcomeToken(outcome.outcomeID);
    logAvailabilityAction(*runToken, outcomeToken, outcome, *action, false, false);
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_dependencies.store;
    if (!store)
        return;

    switch (groupOf(*action)) {
    case RecoveryGroup::remove:
        return;
    case RecoveryGroup::connect: {
        // A second press on the same outcome withdraws the offer.
        if (const std::optional<VozudiRidiConnectionRecoveryRequest> offered = panels.vozudiRidiConnectionRecoveryRequest();
            offered && offered->outcome.toString() == outcome.outcomeID) {
            cancelVozudiRidiConnectionRecovery(*offered);
            return;
        }
        const Result<VozudiRidiConnectionRecoveryRequest, VoiceCommandPreviewUIError> begun
            = store->beginConnectionRecovery(outcome.outcomeID);
        if (!begun) {
            m_host.setStatusMessage(
                VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::connectionRecoveryFailed, m_host.interfaceLanguage()));
            return;
        }
        if (!connectionSettingsFocus(*begun).options.isEmpty()) {
            // The connect view of the panel takes the request over.
            panels.setVozudiRidiConnectionRecoveryRequest(*begun);
            if (m_dependencies.activateApplication)
                m_dependencies.activateApplication();
            return;
        }
        // Nothing the user could connect: the panel says so and nobody is left holding the request.
        if (store->isConnectionRecoveryCurrent(*begun))
            store->setError(VoiceCommandPreviewUIError::connectionRecoveryFailed);
        store->cancelConnectionRecovery(*begun);
        return;
    }
    case RecoveryGroup::recheck:
        break;
    }

    const QUuid lifecycle = panels.voiceCommandPreviewLifecycleGeneration();
    const QUuid session = store->sessionGeneration();
    QPointer<VoiceCommandPreviewFlow> self(this);
    const auto isCurrent = [self, lifecycle, session, token = *runToken, weakStore = std::weak_ptr<VoiceCommandPreviewStore>(store)] {
        const std::shared_ptr<VoiceCommandPreviewStore> held = weakStore.lock();
        return self && held && self->m_host.panels().voiceCommandPreviewLifecycleGeneration() == lifecycle
            && self->m_host.panels().activeVoiceCommandPreviewAnalyticsRunToken() == token && held->sessionGeneration() == session;
    };
    auto rechecking = [](QPointer<VoiceCommandPreviewFlow> self, std::function<bool()> isCurrent, QString runToken,
                          QString outcomeToken, VoiceCommandPreviewOutcome outcome, VoiceCommandRecoveryAction action) -> QCoro::Task<void> {
        if (!isCurrent())
            co_return;
        auto requalifying = self->requalifyActivePreview();
        const bool requalified = co_await std::move(requalifying);
        // A newer voice command or another session says nothing of this one.
        if (!self || !isCurrent())
            co_return;
        self->logAvailabilityAction(runToken, outcomeToken, outcome, action, true, requalified);
    };
    QCoro::connect(rechecking(self, isCurrent, *runToken, outcomeToken, outcome, *action), this, [] { });
}

QCoro::Task<bool> VoiceCommandPreviewFlow::requalifyActivePreview()
{
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_dependencies.store;
    if (!store || !store->plan() || !store->accountScope() || !store->environment())
        co_return false;
    QPointer<VoiceCommandPreviewFlow> self(this);
    const QString accountScope = *store->accountScope();
    const QString environment = *store->environment();
    // The connections as they are now, for the assistant the preview was made with.
    VoiceCommandCapabilityPresentation presentation;
    if (m_dependencies.capabilityPresentation) {
        const QList<VoiceWorkflowConnectorConfig> connectors = voiceWorkflowConnectors(store->agentID());
        auto presenting = m_dependencies.capabilityPresentation(connectors, accountScope, environment);
        presentation = co_await std::move(presenting);
        if (!self)
            co_return false;
    }
    QList<VoiceCommandAppPreference> preferences;
    if (m_dependencies.appPreferences)
        preferences = m_dependencies.appPreferences(accountScope, environment, presentation.snapshot);
    auto requalifying = store->requalify(presentation.snapshot, preferences, presentation.targetLabels);
    const VoiceCommandPreviewStore::RequalificationResult requalified = co_await std::move(requalifying);
    co_return requalified.hasValue();
}

QCoro::Task<std::optional<QString>> VoiceCommandPreviewFlow::requalifyAfterConnectorChange()
{
    QPointer<VoiceCommandPreviewFlow> self(this);
    // The cast's preview first, against the connections of its own assistant.
    if (CastCoordinator* cast = m_dependencies.castCoordinator) {
        auto requalifyingCast = cast->requalifyIfNeeded();
        const Result<Done, Failure> castRequalified = co_await std::move(requalifyingCast);
        if (!self)
            co_return std::nullopt;
        // A cast that moved on meanwhile is stale, not failed.
        if (!castRequalified && !castRequalified.error().isCancelled())
            co_return CastCopy::text(CastCopy::planningFailureKey(castRequalified.error()), m_host.interfaceLanguage());
    }
    const std::shared_ptr<VoiceCommandPreviewStore> store = m_dependencies.store;
    if (!store || !store->plan() || !store->accountScope() || !store->environment())
        co_return std::nullopt;
    const QString planID = store->plan()->planID;
    const qint64 version = store->plan()->version;
    const QUuid session = store->sessionGeneration();
    const QString accountScope = *store->accountScope();
    const QString environment = *store->environment();
    const InterfaceLanguage language = m_host.interfaceLanguage();
    VoiceCommandCapabilityPresentation presentation;
    if (m_dependencies.capabilityPresentation) {
        auto presenting = m_dependencies.capabilityPresentation(voiceWorkflowConnectors(store->agentID()), accountScope, environment);
        presentation = co_await std::move(presenting);
    }
    // A preview that moved on while the connections were read is no longer this one's to change.
    if (!self || store->sessionGeneration() != session || !store->plan() || store->plan()->planID != planID
        || store->plan()->version != version || currentEnvironment() != environment || m_host.signedInUID() != accountScope)
        co_return std::nullopt;
    QList<VoiceCommandAppPreference> preferences;
    if (m_dependencies.appPreferences)
        preferences = m_dependencies.appPreferences(accountScope, environment, presentation.snapshot);
    auto requalifying = store->requalify(presentation.snapshot, preferences, presentation.targetLabels);
    const VoiceCommandPreviewStore::RequalificationResult requalified = co_await std::move(requalifying);
    if (requalified)
        co_return std::nullopt;
    co_return VoiceCommandPreviewCopy::text(VoiceCommandPreviewCopy::Key::connectionRecoveryFailed, language);
}

} // namespace venkal
