// A reviewed content action written as one candidate through the candidate dispatch.

#include "connectors/executor/mcp_candidate_dispatch.h"
#include "connectors/executor/mcp_client_manager.h"

#include "app/localization/text_characters.h"
#include "connectors/providers/flomo/flomo_connection.h"

namespace venkal {

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchContentAction(
    ContentActionPreparedReview review, VoiceWorkflowConnectorConfig connector, InterfaceLanguage interfaceLanguage,
    AuthorizeWrite authorizeWrite) const
{
    const MCPClientManager self = *this;
    // Said in the person's words: how long the text is and that it must be shorter.
    if (const qsizetype characters = TextCharacters::count(review.payload); characters > ContentActionPreparedReview::maximumPayloadCharacters)
        co_return Unexpected { ConnectorFailure(MCPClientManagerError::preflightFailure(ConnectorFailure(
            MCPClientManagerError::refusedBeforeWrite(MCPClientManagerError::Refusal::textTooLong, QString::number(characters),
                int(ContentActionPreparedReview::maximumPayloadCharacters))))) };
    // A review that no longer fits its connector is refused before any provider is contacted.
    const bool stillFits = review.isValid() && review.connectorID == connector.id && review.connectorKind == connector.kind
        && review.connectorUpdatedAt == connector.updatedAt && connector.isEnabled
        && ContentActionPreparedReview::allowedConnectorKinds().contains(connector.kind);
    if (!stillFits)
        co_return Unexpected { ConnectorFailure(MCPClientManagerError::unsupportedWorkflowCapability(QStringLiteral("content_action_review"))) };

    QString toolName = contentActionToolName(connector.kind);
    if (connector.kind == VoiceWorkflowConnectorKind::flomoMCP) {
        auto resolving = self.flomoConnection(connector);
        const Outcome<FlomoConnection> connection = co_await resolving;
        if (!connection)
            co_return Unexpected { connection.error() };
        toolName = connection->kind == FlomoConnection::Kind::officialMCP ? QStringLiteral("memo_create")
                                                                          : QStringLiteral("flomo.create_memo");
    }

    MCPCandidateDispatchRequest request;
    request.candidate = smartActionConnectorRequest(review, connector, toolName);
    request.connectors = { connector };
    request.reviewedContentAction = std::move(review);
    request.originSurface = VoiceWorkflowPresentationSurface::contentActions;
    request.interfaceLanguage = interfaceLanguage;
    request.authorizeWrite = std::move(authorizeWrite);
    auto writing = self.dispatch(std::move(request));
    co_return co_await writing;
}

} // namespace venkal
