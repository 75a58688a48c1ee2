#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/providers/http/provider_error_body.h"
#include "connectors/providers/http/provider_request.h"
#include "connectors/providers/http/provider_secret.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace venkal {
namespace {

using Error = MCPClientManagerError;

const QString& todoistName()
{
    static const QString name = QStringLiteral("Todoist");
    return name;
}

// An optional sign and decimal digits, nothing around them; none past the 64-bit range.
std::optional<qint64> wholeNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

// The first bytes of the answer as UTF-8; none when the cut splits a character or the bytes
// are not UTF-8 at all.
std::optional<QString> responsePreview(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body.left(160));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QCoro::Task<MCPClientManager::Outcome<ProviderResponse>> sendTodoist(
    QNetworkAccessManager* network, ProviderRequest request, ProviderRequestPath::AuthorizeWrite authorizeWrite)
{
    ProviderRequestPath::Options options;
    options.authorizeWrite = std::move(authorizeWrite);
    auto sending = ProviderRequestPath::send(network, std::move(request), options);
    Result<ProviderResponse, ConnectorFailure> sent = co_await sending;
    if (!sent)
        co_return Unexpected { sent.error() };
    if (!sent->isSuccess())
        co_return Unexpected { providerHTTPError(*sent) };
    co_return std::move(sent).value();
}

} // namespace

QByteArray MCPClientManager::todoistTaskBody(const VoiceWorkflowCandidate& candidate, const QString& defaultArtifactTitle)
{
    const VoiceWorkflowTaskPayload payload = VoiceWorkflowContentSanitizer::taskPayload(candidate, QString(), defaultArtifactTitle);
    QJsonObject body;
    body.insert(QStringLiteral("content"), payload.title);
    if (payload.notes && !payload.notes->isEmpty())
        body.insert(QStringLiteral("description"), *payload.notes);
    // "due_string" wins whenever the key is there, even empty (then no due date at all).
    const QString dueKey = candidate.arguments.contains(QStringLiteral("due_string")) ? QStringLiteral("due_string")
                                                                                      : QStringLiteral("due");
    const QString due = candidate.arguments.value(dueKey);
    if (!due.isEmpty())
        body.insert(QStringLiteral("due_string"), due);
    if (const auto found = candidate.arguments.constFind(QStringLiteral("priority")); found != candidate.arguments.constEnd()) {
        if (const std::optional<qint64> priority = wholeNumber(*found))
            body.insert(QStringLiteral("priority"), int(std::clamp<qint64>(*priority, 1, 4)));
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchTodoist(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate, QString defaultArtifactTitle,
    AuthorizeWrite authorizeWrite, std::shared_ptr<MCPDispatchWritePhase> writePhase) const
{
    const QString destinationName = connector.effectiveDisplayName();
    const QString toolName = candidate.toolName;
    auto loading = connectorSecret(m_credentialStore, connector.id);
    const std::optional<QString> token = co_await loading;
    if (!token)
        co_return Unexpected { ConnectorFailure(Error::missingCredential(destinationName)) };

    const ProviderRequest request = ProviderRequest::json(QByteArrayLiteral("POST"),
        providerURL(ProviderServiceHosts::current().todoist, QStringLiteral("/rest/v2/tasks")),
        todoistTaskBody(candidate, defaultArtifactTitle), token, todoistName());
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
    auto sending = sendTodoist(m_session, request, std::move(authorize));
    const Outcome<ProviderResponse> answer = co_await sending;
    if (!answer)
        co_return Unexpected { answer.error() };
    co_return MCPDispatchResult { destinationName, toolName, responsePreview(answer->body), std::nullopt,
        MCPDispatchResult::Outcome::createdVerified };
}

QCoro::Task<MCPClientManager::Outcome<Done>> MCPClientManager::validateTodoistToken(QString token) const
{
    ProviderRequest request;
    request.url = providerURL(ProviderServiceHosts::current().todoist, QStringLiteral("/rest/v2/projects"));
    request.serviceName = todoistName();
    request.setHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.trimmed().toUtf8());
    auto sending = sendTodoist(m_session, request, {});
    const Outcome<ProviderResponse> answer = co_await sending;
    if (!answer)
        co_return Unexpected { answer.error() };
    co_return Done {};
}

QCoro::Task<MCPClientManager::Outcome<MCPConnectionTestResult>> MCPClientManager::runTestTodoist(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage) const
{
    const QString destinationName = connector.effectiveDisplayName();
    auto loading = connectorSecret(m_credentialStore, connector.id);
    const std::optional<QString> token = co_await loading;
    if (!token)
        co_return Unexpected { ConnectorFailure(Error::missingCredential(destinationName)) };
    auto checking = validateTodoistToken(*token);
    const Outcome<Done> checked = co_await checking;
    if (!checked)
        co_return Unexpected { checked.error() };
    co_return MCPConnectionTestResult::dryRun(destinationName);
}

} // namespace venkal
