#include "voice-commands/preview/voice_command_preview_store.h"

#include "app/storage/raw_value_enum.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"

#include <QVariant>

#include <algorithm>

namespace venkal {

QUuid VoiceCommandPreviewStore::connectionRecoveryRequestID(const VozudiRidiConnectionRecoveryRequest& request)
{
    return request.request.toUuid();
}

QList<VoiceCommandConnectionRecoveryOption> VoiceCommandPreviewStore::connectionRecoveryOptions(
    const VozudiRidiConnectionRecoveryRequest& request)
{
    return request.options.value<QList<VoiceCommandConnectionRecoveryOption>>();
}

Result<VozudiRidiConnectionRecoveryRequest, VoiceCommandPreviewUIError> VoiceCommandPreviewStore::beginConnectionRecovery(
    const QString& outcomeID)
{
    // Every refusal is the same one, and publishes nothing: an earlier request stays as it was.
    const auto refused = Unexpected { VoiceCommandPreviewUIError::recoveryFailed };
    if (!canEdit() || !m_plan || !m_accountScope || !m_environment)
        return refused;
    const QList<VoiceCommandPreviewOutcome> outcomes = scopeOutcomes();
    const auto found = std::find_if(outcomes.cbegin(), outcomes.cend(),
        [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == outcomeID; });
    if (found == outcomes.cend())
        return refused;
    const VoiceCommandPreviewOutcome& outcome = *found;
    if (!outcome.availability.action)
        return refused;
    const std::optional<VoiceCommandRecoveryAction> action = fromRawValue<VoiceCommandRecoveryAction>(*outcome.availability.action);
    if (!action)
        return refused;

    QList<VoiceCommandConnectionRecoveryOption> options = outcome.availability.recoveryOptions;
    if (options.isEmpty() && outcome.selectedApp)
        options.append({ outcome.selectedApp->connectorID, outcome.selectedApp->connectorInstanceID, rawValue(*action) });

    VozudiRidiConnectionRecoveryRequest request;
    request.request = QUuid::createUuid();
    request.session = m_sessionGeneration;
    request.accountScope = m_accountScope;
    request.environment = *m_environment;
    request.plan = m_plan->planID;
    request.outcome = outcome.outcomeID;
    request.outcomeKind = rawValue(outcome.kind);
    request.recoveryAction = rawValue(*action);
    if (outcome.selectedApp) {
        request.connector = QVariant(outcome.selectedApp->connectorID);
        if (outcome.selectedApp->connectorInstanceID)
            request.connectorInstance = QVariant(*outcome.selectedApp->connectorInstanceID);
    }
    request.options = QVariant::fromValue(options);
    m_connectionRecoveryRequest = request;
    emit changed();
    return request;
}

void VoiceCommandPreviewStore::cancelConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request)
{
    if (!m_connectionRecoveryRequest
        || connectionRecoveryRequestID(*m_connectionRecoveryRequest) != connectionRecoveryRequestID(request))
        return;
    m_connectionRecoveryRequest.reset();
    emit changed();
}

bool VoiceCommandPreviewStore::isConnectionRecoveryCurrent(const VozudiRidiConnectionRecoveryRequest& request) const
{
    if (!m_connectionRecoveryRequest
        || connectionRecoveryRequestID(*m_connectionRecoveryRequest) != connectionRecoveryRequestID(request))
        return false;
    if (request.session.toUuid() != m_sessionGeneration)
        return false;
    if (!m_accountScope || request.accountScope != m_accountScope)
        return false;
    if (!m_environment || request.environment.toString() != *m_environment)
        return false;
    if (!m_plan || request.plan.toString() != m_plan->planID)
        return false;
    const QList<VoiceCommandPreviewOutcome> outcomes = scopeOutcomes();
    const QString outcomeID = request.outcome.toString();
    if (std::none_of(outcomes.cbegin(), outcomes.cend(),
            [&](const VoiceCommandPreviewOutcome& outcome) { return outcome.outcomeID == outcomeID; }))
        return false;
    return canEdit();
}

} // namespace venkal
