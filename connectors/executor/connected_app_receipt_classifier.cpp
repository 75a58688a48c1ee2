#include "connectors/executor/connected_app_receipt_classifier.h"

#include "connector-errors/connector_failure.h"
#include "connectors/executor/mcp_dispatch_result.h"

namespace venkal {

namespace {

ConnectedAppDispatchReceipt possiblyWritten(std::optional<QString> reference = std::nullopt)
{
    return { ConnectedAppDispatchTerminal::outcomeUnknown, VoiceCommandAdapterFactCode::outcomeUnknown,
        std::move(reference), QStringLiteral("outcome_unknown"), false };
}

ConnectedAppDispatchReceipt notWritten()
{
    return { ConnectedAppDispatchTerminal::failedBeforeWrite, VoiceCommandAdapterFactCode::rejected, std::nullopt,
        QStringLiteral("pre_write_rejection"), true };
}

} // namespace

ConnectedAppDispatchReceipt ConnectedAppReceiptClassifier::classify(const MCPDispatchResult& result)
{
    if (result.outcome == MCPDispatchResult::Outcome::acceptedUnverified)
        return { ConnectedAppDispatchTerminal::accepted, VoiceCommandAdapterFactCode::accepted, std::nullopt,
            QStringLiteral("provider_accepted"), false };
    if (result.createdEvidence && !result.createdEvidence->objectID.trimmed().isEmpty())
        return { ConnectedAppDispatchTerminal::created, VoiceCommandAdapterFactCode::verified,
            result.createdEvidence->objectID, QStringLiteral("provider_object_verified"), false };
    return { ConnectedAppDispatchTerminal::outcomeUnknown, VoiceCommandAdapterFactCode::outcomeUnknown, std::nullopt,
        QStringLiteral("created_evidence_missing"), false };
}

ConnectedAppDispatchReceipt ConnectedAppReceiptClassifier::classify(
    const ConnectorFailure& error, bool writeAuthorizationGranted)
{
    const auto byFlag = [writeAuthorizationGranted] { return writeAuthorizationGranted ? possiblyWritten() : notWritten(); };
    if (const auto* notes = error.as<AppleNotesOutcomeUnknownError>())
        return possiblyWritten(notes->noteID);
    const auto* connector = error.as<MCPClientManagerError>();
    if (!connector)
        return byFlag();
    using Case = MCPClientManagerError::Case;
    switch (connector->errorCase()) {
    case Case::outcomeUnknownWithReference:
        return possiblyWritten(connector->text());
    case Case::invalidResponse:
    case Case::appDidNotAnswer:
    case Case::sentRequestUnanswered:
        return byFlag();
    case Case::httpError:
    case Case::connectorHTTPError: {
        // Refusals of authentication, permission and rate come before anything is created.
        const int status = connector->status().value_or(0);
        if (status == 401 || status == 403 || status == 429)
            return notWritten();
        return byFlag();
    }
    default:
        return notWritten();
    }
}

std::optional<ConnectedAppTransportKind> ConnectedAppTransportSelectionPolicy::resolve(
    std::optional<ConnectedAppTransportKind> explicitChoice, const QSet<ConnectedAppTransportKind>& available)
{
    using Transport = ConnectedAppTransportKind;
    if (explicitChoice && available.contains(*explicitChoice))
        return explicitChoice;
    if (available.contains(Transport::mcp))
        return Transport::mcp;
    for (Transport transport : { Transport::nativeAPI, Transport::localFile, Transport::webhook, Transport::oauthAPI }) {
        if (available.contains(transport))
            return transport;
    }
    return std::nullopt;
}

} // namespace venkal
