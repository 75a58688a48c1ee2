#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/session/desktop_handlers.h"
#include "platform/session/url_opener.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

namespace venkal {
namespace {

using Error = MCPClientManagerError;

QByteArray queryItem(const char* name, const QString& value)
{
    // Every byte outside the unreserved set is escaped, "&", "=", "+" and "#" included: a title
    // must not be able to add a query item of its own.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

} // namespace

QUrl MCPClientManager::thingsAddURL(const VoiceWorkflowCandidate& candidate, const QString& defaultArtifactTitle)
{
    const VoiceWorkflowTaskPayload payload = VoiceWorkflowContentSanitizer::taskPayload(candidate, QString(), defaultArtifactTitle);
    QByteArrayList items { queryItem("title", payload.title) };
    if (payload.notes && !payload.notes->isEmpty())
        items.append(queryItem("notes", *payload.notes));
    if (const QString when = candidate.arguments.value(QStringLiteral("when")); !when.isEmpty())
        items.append(queryItem("when", when));
    return QUrl::fromEncoded(QByteArrayLiteral("things:///add?") + items.join('&'), QUrl::StrictMode);
}

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchThings(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate, QString defaultArtifactTitle,
    AuthorizeWrite authorizeWrite, std::shared_ptr<MCPDispatchWritePhase> writePhase) const
{
    const QUrl url = thingsAddURL(candidate, defaultArtifactTitle);
    if (!url.isValid())
        co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(QStringLiteral("Things URL scheme"))) };
    if (!desktop_handlers::hasThingsHandlerBlocking())
        co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::thingsNotInstalled)) };
    if (authorizeWrite) {
        if (std::optional<ConnectorFailure> refused = authorizeWrite())
            co_return Unexpected { std::move(*refused) };
    }
    if (writePhase)
        writePhase->markAuthorizationGranted();
    const std::shared_ptr<UrlOpener> opener = UrlOpener::system();
    if (!opener || !opener->open(url))
        co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(QStringLiteral("Things URL scheme"))) };
    const VoiceWorkflowTaskPayload payload = VoiceWorkflowContentSanitizer::taskPayload(candidate, QString(), defaultArtifactTitle);
    co_return MCPDispatchResult { connector.effectiveDisplayName(), candidate.toolName, payload.title, std::nullopt,
        MCPDispatchResult::Outcome::createdVerified };
}

MCPClientManager::Outcome<MCPConnectionTestResult> MCPClientManager::runTestThings(
    const VoiceWorkflowConnectorConfig& connector) const
{
    if (!desktop_handlers::hasThingsHandlerBlocking())
        return Unexpected { ConnectorFailure(Error::plain(Error::Case::thingsNotInstalled)) };
    return MCPConnectionTestResult::dryRun(connector.effectiveDisplayName());
}

} // namespace venkal
