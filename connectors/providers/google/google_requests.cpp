// The Google API request routine of the connector executor, and the Gmail and Google Calendar
// connection tests that write a marked entry and remove it again.

#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "connectors/providers/http/provider_error_body.h"
#include "connectors/providers/http/provider_request.h"
#include "connectors/providers/http/provider_service_hosts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>

namespace venkal {

namespace {

using Error = MCPClientManagerError;

QString serviceName(VoiceWorkflowConnectorKind kind)
{
    return kind == VoiceWorkflowConnectorKind::gmailAPI ? QStringLiteral("Gmail") : QStringLiteral("Google Calendar");
}

QUrl serviceURL(QUrl origin, const QString& path)
{
    origin.setPath(path);
    return origin;
}

QString draftsPath()
{
    return QStringLiteral("/gmail/v1/users/me/drafts");
}

QString eventsPath()
{
    return QStringLiteral("/calendar/v3/calendars/primary/events");
}

// Judged as every Google answer is: a 2xx with an empty body or a JSON object is success.
std::optional<ConnectorFailure> googleAnswerFailure(const ProviderResponse& response, VoiceWorkflowConnectorKind kind)
{
    if (!response.isSuccess())
        return ConnectorFailure(Error::connectorHTTPError(response.status, redactedHTTPErrorBody(response.body), kind));
    if (response.body.isEmpty())
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return ConnectorFailure(Error::invalidResponse(QStringLiteral("Expected Google JSON response.")));
    return std::nullopt;
}

// An identifier that can stand in an address as one path segment as it is: nothing that would
// make it another path, a query or an escape.
bool isPlainPathSegment(const QString& identifier)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_~.-]+$"));
    return identifier != QLatin1String(".") && identifier != QLatin1String("..") && plain.match(identifier).hasMatch();
}

struct TestEntry {
    QUrl collection;
    QStringList scopes;
    VoiceWorkflowConnectorKind kind;
    QString label;
};

// Removes a test entry the create answer named. Any failure leaves it behind; none fails the test.
QCoro::Task<MCPConnectionTestKind> removeTestEntry(MCPClientManager self,
    std::shared_ptr<GoogleWorkspaceConnectionService> google, TestEntry entry, QJsonObject created)
{
    const QJsonValue idValue = created.value(QStringLiteral("id"));
    const QString id = idValue.isString() ? idValue.toString() : QString();
    if (id.isEmpty() || !isPlainPathSegment(id))
        co_return MCPConnectionTestKind::createdLeftBehind;
    auto asking = google->accessToken(entry.scopes);
    const Result<QString, GoogleWorkspaceConnectionError> token = co_await std::move(asking);
    if (!token)
        co_return MCPConnectionTestKind::createdLeftBehind;
    QUrl address = entry.collection;
    address.setPath(address.path() + QLatin1Char('/') + id);
    ProviderRequest request
        = ProviderRequest::json(QByteArrayLiteral("DELETE"), address, {}, token.value(), serviceName(entry.kind));
    // A named options value: a temporary one inside the call is destroyed twice by this compiler's
    // coroutines.
    ProviderRequestPath::Options options;
    auto sending = ProviderRequestPath::send(self.session(), std::move(request), std::move(options));
    const Result<ProviderResponse, ConnectorFailure> response = co_await std::move(sending);
    if (!response || googleAnswerFailure(*response, entry.kind))
        co_return MCPConnectionTestKind::createdLeftBehind;
    co_return MCPConnectionTestKind::createdAndCleaned;
}

} // namespace

QCoro::Task<MCPClientManager::Outcome<QJsonObject>> MCPClientManager::googleJSONRequest(QUrl url, QStringList requiredScopes,
    QByteArray method, std::optional<QJsonObject> payload, VoiceWorkflowConnectorKind connectorKind,
    AuthorizeWrite authorizeWrite) const
{
    const QPointer<QNetworkAccessManager> session = m_session;
    const std::shared_ptr<GoogleWorkspaceConnectionService> google
        = m_googleConnection ? m_googleConnection : GoogleWorkspaceConnectionService::shared();
    auto asking = google->accessToken(requiredScopes);
    const Result<QString, GoogleWorkspaceConnectionError> token = co_await std::move(asking);
    if (!token)
        co_return Unexpected { ConnectorFailure(token.error()) };
    if (!session)
        co_return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
    const QByteArray body = payload ? QJsonDocument(*payload).toJson(QJsonDocument::Compact) : QByteArray();
    ProviderRequest request
        = ProviderRequest::json(std::move(method), std::move(url), body, token.value(), serviceName(connectorKind));
    ProviderRequestPath::Options options;
    options.authorizeWrite = std::move(authorizeWrite);
    auto sending = ProviderRequestPath::send(session.data(), std::move(request), std::move(options));
    const Result<ProviderResponse, ConnectorFailure> response = co_await std::move(sending);
    if (!response)
        co_return Unexpected { response.error() };
    if (std::optional<ConnectorFailure> failed = googleAnswerFailure(*response, connectorKind))
        co_return Unexpected { *failed };
    if (response->body.isEmpty())
        co_return QJsonObject {};
    co_return QJsonDocument::fromJson(response->body).object();
}

QCoro::Task<MCPClientManager::Outcome<MCPConnectionTestResult>> MCPClientManager::runTestGmail(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const
{
    const MCPClientManager self = *this;
    const QString name = connector.effectiveDisplayName();
    const QString subject = MCPConnectionTestEntry::taggedTitle(language);
    const QString body = MCPConnectionTestEntry::body(language) + QStringLiteral("\n\n") + MCPConnectionTestEntry::tag();
    const TestEntry entry { serviceURL(ProviderServiceHosts::current().gmail, draftsPath()),
        GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::gmail),
        VoiceWorkflowConnectorKind::gmailAPI, subject };
    const QJsonObject payload { { QStringLiteral("message"),
        QJsonObject { { QStringLiteral("raw"), base64URLEncoded(gmailRawMessage({}, {}, {}, subject, body)) } } } };
    auto creating = self.googleJSONRequest(entry.collection, entry.scopes, QByteArrayLiteral("POST"), payload, entry.kind);
    const Outcome<QJsonObject> created = co_await std::move(creating);
    if (!created)
        co_return Unexpected { created.error() };
    const auto google = self.m_googleConnection ? self.m_googleConnection : GoogleWorkspaceConnectionService::shared();
    auto removing = removeTestEntry(self, google, entry, created.value());
    const MCPConnectionTestKind kind = co_await std::move(removing);
    co_return MCPConnectionTestResult { kind, name, entry.label, std::nullopt };
}

QCoro::Task<MCPClientManager::Outcome<MCPConnectionTestResult>> MCPClientManager::runTestGoogleCalendar(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage language) const
{
    const MCPClientManager self = *this;
    const QString name = connector.effectiveDisplayName();
    const QString summary = MCPConnectionTestEntry::taggedTitle(language);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(86400);
    const QDateTime end = start.addSecs(900);
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const auto time = [&zone](const QDateTime& instant) {
        return QJsonObject { { QStringLiteral("dateTime"), instant.toUTC().toString(Qt::ISODate) },
            { QStringLiteral("timeZone"), zone } };
    };
    const QJsonObject payload { { QStringLiteral("summary"), summary },
        { QStringLiteral("description"), MCPConnectionTestEntry::body(language) }, { QStringLiteral("start"), time(start) },
        { QStringLiteral("end"), time(end) } };
    const TestEntry entry { serviceURL(ProviderServiceHosts::current().googleCalendar, eventsPath()),
        GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::calendar),
        VoiceWorkflowConnectorKind::googleCalendarAPI, summary };
    auto creating = self.googleJSONRequest(entry.collection, entry.scopes, QByteArrayLiteral("POST"), payload, entry.kind);
    const Outcome<QJsonObject> created = co_await std::move(creating);
    if (!created)
        co_return Unexpected { created.error() };
    const auto google = self.m_googleConnection ? self.m_googleConnection : GoogleWorkspaceConnectionService::shared();
    auto removing = removeTestEntry(self, google, entry, created.value());
    const MCPConnectionTestKind kind = co_await std::move(removing);
    co_return MCPConnectionTestResult { kind, name, entry.label, std::nullopt };
}

} // namespace venkal
