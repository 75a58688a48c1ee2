// The frame of a run's coordination: the collaborators, the pending session's copy and store,
// the analytics run tokens and the authorization failure of a resolution.

#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"

#include "app/errors/reportable_error.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "app/workflows/voice_workflow_plan_service_error.h"
#include "app/workflows/voice_workflow_resolution_service_error.h"
#include "voice-workflows/session/voice_workflow_failure_policies.h"

#include <QTimeZone>

namespace venkal {

VoiceWorkflowStepWriter::~VoiceWorkflowStepWriter() = default;

VoiceWorkflowExecutionCoordinator::VoiceWorkflowExecutionCoordinator(VoiceWorkflowExecutionHost host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    Q_ASSERT(m_host.panels && m_host.runStore && m_host.statusHUD && m_host.analytics && m_host.runtimeStatus);
}

VoiceWorkflowExecutionCoordinator::~VoiceWorkflowExecutionCoordinator() = default;

InterfaceLanguage VoiceWorkflowExecutionCoordinator::language() const
{
    return m_host.interfaceLanguage ? m_host.interfaceLanguage() : InterfaceLanguage::english;
}

QDateTime VoiceWorkflowExecutionCoordinator::now() const
{
    return m_host.now ? m_host.now() : QDateTime::currentDateTime();
}

std::optional<VoiceWorkflowExecutionSession> VoiceWorkflowExecutionCoordinator::pendingSession() const
{
    const VoiceWorkflowExecutionSessionHandle& handle = m_host.panels->pendingVoiceWorkflowExecutionSession();
    if (!handle)
        return std::nullopt;
    return *handle;
}

void VoiceWorkflowExecutionCoordinator::storeSession(const VoiceWorkflowExecutionSession& session)
{
    m_host.panels->setPendingVoiceWorkflowExecutionSession(std::make_shared<const VoiceWorkflowExecutionSession>(session));
}

QList<VoiceWorkflowConnectorConfig> VoiceWorkflowExecutionCoordinator::connectorsFor(
    const VoiceWorkflowExecutionSession& session) const
{
    const auto& source = session.contentActionContext ? m_host.enabledContentActionConnectors : m_host.enabledConnectors;
    return source ? source(session.agentID) : QList<VoiceWorkflowConnectorConfig> {};
}

QString VoiceWorkflowExecutionCoordinator::errorMessage(const CaughtError& error) const
{
    if (m_host.localizedErrorMessage)
        return m_host.localizedErrorMessage(error);
    if (const auto* client = error.as<VoiceWorkflowClientError>())
        return client->message(language());
    if (const auto* reported = std::get_if<ReportedFeatureError>(&error.value()))
        return reported->error->message(language());
    return QStringLiteral("The action could not be completed.");
}

void VoiceWorkflowExecutionCoordinator::setStatusMessage(const QString& message)
{
    m_host.runtimeStatus->setStatusMessage(message);
}

void VoiceWorkflowExecutionCoordinator::hideClarification()
{
    if (m_host.hideClarificationHUD)
        m_host.hideClarificationHUD();
}

void VoiceWorkflowExecutionCoordinator::clearPendingInteractions()
{
    HubPanelState& panels = *m_host.panels;
    panels.setPendingVoiceWorkflowExecutionSession(nullptr);
    panels.setPendingVoiceWorkflowFieldClarification(std::nullopt);
    panels.setPendingVoiceWorkflowPlanConfirmation(std::nullopt);
    // Dropping the monitor token removes the chooser's key monitor from the event system.
    panels.setVoiceWorkflowSelectionKeyMonitor(std::nullopt);
    panels.setPendingVoiceWorkflowSelection(std::nullopt);
}

VoiceWorkflowLedgerStatuses VoiceWorkflowExecutionCoordinator::voiceWorkflowExecutionLedgerStatuses(const QUuid& runID) const
{
    VoiceWorkflowLedgerStatuses statuses;
    for (const VoiceWorkflowPlanStepLedgerEntry& entry : m_host.runStore->stepLedgerEntries(runID))
        statuses.insert(entry.stepID, entry.status);
    return statuses;
}

// --- Run tokens ---------------------------------------------------------------------------

QString VoiceWorkflowExecutionCoordinator::voiceCommandAnalyticsRunToken(const QUuid& runID)
{
    QHash<QUuid, QString> tokens = m_host.panels->voiceCommandAnalyticsRunTokens();
    if (const auto found = tokens.constFind(runID); found != tokens.constEnd())
        return *found;
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    tokens.insert(runID, token);
    m_host.panels->setVoiceCommandAnalyticsRunTokens(std::move(tokens));
    return token;
}

QString VoiceWorkflowExecutionCoordinator::voiceCommandAnalyticsOutcomeToken(const QUuid& runID, const QString& outcomeID)
{
    QHash<QUuid, QHash<QString, QString>> tokens = m_host.panels->voiceCommandAnalyticsOutcomeTokens();
    QHash<QString, QString>& ofRun = tokens[runID];
    if (const auto found = ofRun.constFind(outcomeID); found != ofRun.constEnd())
        return *found;
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    ofRun.insert(outcomeID, token);
    m_host.panels->setVoiceCommandAnalyticsOutcomeTokens(std::move(tokens));
    return token;
}

void VoiceWorkflowExecutionCoordinator::clearVoiceCommandAnalyticsTokens(const QUuid& runID)
{
    if (m_host.panels->voiceCommandAnalyticsRunTokens().contains(runID)) {
        QHash<QUuid, QString> tokens = m_host.panels->voiceCommandAnalyticsRunTokens();
        tokens.remove(runID);
        m_host.panels->setVoiceCommandAnalyticsRunTokens(std::move(tokens));
    }
    if (m_host.panels->voiceCommandAnalyticsOutcomeTokens().contains(runID)) {
        QHash<QUuid, QHash<QString, QString>> tokens = m_host.panels->voiceCommandAnalyticsOutcomeTokens();
        tokens.remove(runID);
        m_host.panels->setVoiceCommandAnalyticsOutcomeTokens(std::move(tokens));
    }
}

// --- Authorization failure -----------------------------------------------------------------

bool VoiceWorkflowExecutionCoordinator::transitionVoiceWorkflowResolutionAuthorizationFailureIfNeeded(
    const QUuid& expectedRunID, const std::optional<QString>& stepID,
    const std::optional<VoiceWorkflowResolutionIdentity>& identity)
{
    std::optional<VoiceWorkflowExecutionSession> copy = pendingSession();
    if (!copy || copy->runID != expectedRunID)
        return false;
    if (identity) {
        if (!VoiceWorkflowResolutionCompletionGate::owns(*identity, &*copy))
            return false;
    } else if (copy->resolvingIdentity) {
        return false;
    }
    const VoiceWorkflowResolutionAuthorizationState state = copy->resolutionAuthorizationState(now());
    if (state == VoiceWorkflowResolutionAuthorizationState::authorized)
        return false;
    const QString code = state == VoiceWorkflowResolutionAuthorizationState::expired
        ? QStringLiteral("voice_workflow_resolution_integrity_expired")
        : QStringLiteral("voice_workflow_resolution_integrity_invalid");

    // Any panel or backend answer still carrying an earlier identity no longer matches.
    copy->activeResolutionIdentity.reset();
    copy->resolvingIdentity.reset();
    if (copy->resolutionLifecycleGeneration < std::numeric_limits<qint64>::max())
        ++copy->resolutionLifecycleGeneration;

    VoiceWorkflowResolutionServiceError error;
    error.code = code;
    error.statusCode = 409;
    const VoiceWorkflowExecutionFailureDisposition disposition = VoiceWorkflowResolutionFailurePolicy::disposition(error);
    VoiceWorkflowExecutionRecovery recovery;
    recovery.kind = disposition.kind;
    recovery.stepID = stepID;
    recovery.message = error.message(language());
    recovery.allowsRetry = disposition.allowsRetry;
    recovery.errorCode = code;
    copy->recovery = recovery;

    storeSession(*copy);
    m_host.panels->setPendingVoiceWorkflowFieldClarification(std::nullopt);
    hideClarification();
    renderVoiceWorkflowExecutionRecoveryHUD();
    return true;
}

// --- Analytics codes -----------------------------------------------------------------------

QString voiceWorkflowAnalyticsErrorCode(const CaughtError& error)
{
    if (const auto* reported = std::get_if<ReportedFeatureError>(&error.value()))
        return reported->error->analyticsCode().toLower();
    if (const auto* client = error.as<VoiceWorkflowClientError>()) {
        using Case = VoiceWorkflowClientError::Case;
        switch (client->errorCase) {
        case Case::connectorUnavailable: return QStringLiteral("connector_unavailable");
        case Case::invalidDestinationBinding: return QStringLiteral("invalid_destination_binding");
        case Case::catalogChanged: return QStringLiteral("catalog_changed");
        case Case::autoWriteDisabled: return QStringLiteral("auto_write_disabled");
        case Case::outcomeUnknown: return QStringLiteral("outcome_unknown");
        case Case::partialWorkflowFailure: return QStringLiteral("partial_workflow_failure");
        case Case::noConnectors: return QStringLiteral("no_connectors");
        case Case::noTools: return QStringLiteral("no_tools");
        case Case::noCandidates: return QStringLiteral("no_candidates");
        }
    }
    if (const auto* plan = error.as<VoiceWorkflowPlanServiceError>())
        return plan->analyticsCode().toLower();
    if (const auto* resolution = error.as<VoiceWorkflowResolutionServiceError>())
        return resolution->code.trimmed().toLower();
    return QStringLiteral("unknown_error");
}

} // namespace venkal

#include "moc_voice_workflow_execution_coordinator.cpp"
