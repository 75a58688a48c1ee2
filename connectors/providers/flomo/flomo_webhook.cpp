#include "connectors/executor/mcp_client_manager.h"

#include "voice-workflows/plan/voice_workflow_classification.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "connectors/providers/http/provider_request.h"
#include "connectors/providers/http/provider_secret.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {
namespace {

using Error = MCPClientManagerError;

const QString& flomoWebhookServiceName()
{
    static const QString name = QStringLiteral("Flomo webhook");
    return name;
}

// The override when it is not blank, else the saved secret; trimmed, none when blank.
QCoro::Task<std::optional<QString>> flomoSecret(std::shared_ptr<ConnectedAppCredentialReading> store, QUuid connectorID,
    std::optional<QString> overrideSecret)
{
    if (overrideSecret && !overrideSecret->trimmed().isEmpty())
        co_return overrideSecret->trimmed();
    auto loading = connectorSecret(std::move(store), connectorID);
    co_return co_await loading;
}

// One memo through the webhook, after the authorisation step when there is one. The address
// is the user's secret: no failure names it.
QCoro::Task<MCPClientManager::Outcome<Done>> postFlomoWebhook(QNetworkAccessManager* network, const QUrl& webhook,
    const QString& content, ProviderRequestPath::AuthorizeWrite authorizeWrite)
{
    QJsonObject body;
    body.insert(QStringLiteral("content"), content);
    ProviderRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = webhook;
    request.serviceName = flomoWebhookServiceName();
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    ProviderRequestPath::Options options;
    options.authorizeWrite = std::move(authorizeWrite);
    auto sending = ProviderRequestPath::send(network, request, options);
    const Result<ProviderResponse, ConnectorFailure> sent = co_await sending;
    if (!sent)
        co_return Unexpected { sent.error() };
    if (!sent->isSuccess())
        co_return Unexpected { providerHTTPError(*sent) };
    co_return Done {};
}

} // namespace

QUrl MCPClientManager::flomoMCPEndpoint()
{
    return providerURL(ProviderServiceHosts::current().flomo, QStringLiteral("/mcp"));
}

bool MCPClientManager::isFlomoWebhookURL(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && loopback_providers::isAllowedLoopback(url)))
        return false;
    return url.host().toLower() == flomoMCPEndpoint().host().toLower()
        && url.path().toLower().startsWith(QLatin1String("/iwh/"));
}

bool MCPClientManager::isLegacyFlomoWebhookCredential(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && isFlomoWebhookURL(url);
}

QCoro::Task<MCPClientManager::Outcome<FlomoConnection>> MCPClientManager::flomoConnection(
    const VoiceWorkflowConnectorConfig& connector, std::optional<QString> overrideSecret) const
{
    const QString displayName = connector.effectiveDisplayName();
    if (connector.kind != VoiceWorkflowConnectorKind::flomoMCP)
        co_return Unexpected { ConnectorFailure(Error::missingCredential(displayName)) };
    auto loading = flomoSecret(m_credentialStore, connector.id, std::move(overrideSecret));
    const std::optional<QString> secret = co_await loading;
    if (!secret)
        co_return Unexpected { ConnectorFailure(Error::missingCredential(displayName)) };
    const QUrl asURL(*secret, QUrl::StrictMode);
    if (asURL.isValid() && !asURL.scheme().isEmpty()) {
        if (!isFlomoWebhookURL(asURL))
            co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(QStringLiteral("Flomo Incoming Webhook"))) };
        co_return FlomoConnection { FlomoConnection::Kind::webhook, asURL, QString() };
    }
    if (connector.endpointURLString.trimmed() != flomoMCPEndpoint().toString(QUrl::FullyEncoded))
        co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(QStringLiteral("Flomo official MCP endpoint"))) };
    co_return FlomoConnection { FlomoConnection::Kind::officialMCP, QUrl(), *secret };
}

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchFlomo(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate,
    std::optional<VoiceWorkflowClassificationResponse> classification,
    std::optional<ContentActionPreparedReview> reviewedContentAction, AuthorizeWrite authorizeWrite,
    std::shared_ptr<MCPDispatchWritePhase> writePhase) const
{
    auto resolving = flomoConnection(connector);
    const Outcome<FlomoConnection> connection = co_await resolving;
    if (!connection)
        co_return Unexpected { connection.error() };
    if (connection->kind == FlomoConnection::Kind::officialMCP) {
        auto creating = dispatchFlomoMCP(connector, candidate, std::move(classification), std::move(reviewedContentAction),
            std::move(authorizeWrite), std::move(writePhase));
        co_return co_await creating;
    }
    if (candidate.toolName != QLatin1String("flomo.create_memo"))
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(candidate.toolName)) };
    const QString content = reviewedContentAction
        ? reviewedContentAction->payload
        : VoiceWorkflowContentSanitizer::memoContent(candidate, classification ? classification->transcript : QString());
    ProviderRequestPath::AuthorizeWrite authorize
        = [authorizeWrite = std::move(authorizeWrite), writePhase]() -> std::optional<ConnectorFailure> {
              if (authorizeWrite) {
                  if (std::optional<ConnectorFailure> refused = authorizeWrite())
                      return refused;
              }
              if (writePhase)
                  writePhase->markAuthorizationGranted();
              return std::nullopt;
          };
    auto posting = postFlomoWebhook(m_session, connection->webhook, content, std::move(authorize));
    const Outcome<Done> posted = co_await posting;
    if (!posted)
        co_return Unexpected { posted.error() };
    // The webhook answers without a memo identifier: nothing can prove the memo.
    co_return MCPDispatchResult { connector.effectiveDisplayName(), candidate.toolName,
        QStringLiteral("Flomo accepted the memo submission."), std::nullopt, MCPDispatchResult::Outcome::acceptedUnverified };
}

QCoro::Task<MCPClientManager::Outcome<MCPConnectionTestResult>> MCPClientManager::runTestFlomoWebhook(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const
{
    auto resolving = flomoConnection(connector);
    const Outcome<FlomoConnection> connection = co_await resolving;
    if (!connection)
        co_return Unexpected { connection.error() };
    if (connection->kind != FlomoConnection::Kind::webhook)
        co_return Unexpected { ConnectorFailure(Error::invalidEndpoint(QStringLiteral("Flomo Incoming Webhook"))) };
    const QString title = MCPConnectionTestEntry::title(language);
    const QString memo = title + QStringLiteral("\n\n") + MCPConnectionTestEntry::body(language) + QStringLiteral("\n\n")
        + MCPConnectionTestEntry::tag();
    auto posting = postFlomoWebhook(m_session, connection->webhook, memo, {});
    const Outcome<Done> posted = co_await posting;
    if (!posted)
        co_return Unexpected { posted.error() };
    co_return MCPConnectionTestResult { MCPConnectionTestKind::acceptedUnverified, connector.effectiveDisplayName(), title,
        std::nullopt };
}

QCoro::Task<MCPClientManager::Outcome<MCPConnectionTestResult>> MCPClientManager::runTestFlomo(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const
{
    auto resolving = flomoConnection(connector);
    const Outcome<FlomoConnection> connection = co_await resolving;
    if (!connection)
        co_return Unexpected { connection.error() };
    if (connection->kind == FlomoConnection::Kind::officialMCP) {
        auto qualifying = runTestFlomoMCP(connector, language);
        co_return co_await qualifying;
    }
    auto posting = runTestFlomoWebhook(connector, language);
    co_return co_await posting;
}

} // namespace venkal
