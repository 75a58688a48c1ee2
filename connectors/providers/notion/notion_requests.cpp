// The Notion API requests of the connector executor: the one request routine, the parent's
// schema, the token check, the inbox discovery and the connection test.

#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/providers/http/provider_error_body.h"
#include "connectors/providers/http/provider_request.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "connectors/providers/notion/notion_parent.h"
#include "voice-workflows/connectors/connected_app_credential_reading.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace venkal {

namespace {

using Error = MCPClientManagerError;

QUrl notionURL(const QString& path)
{
    QUrl url = ProviderServiceHosts::current().notion;
    url.setPath(path);
    return url;
}

} // namespace

QCoro::Task<MCPClientManager::Outcome<QJsonObject>> MCPClientManager::notionJSONRequest(
    QUrl url, QString token, QByteArray method, std::optional<QJsonObject> payload, AuthorizeWrite authorizeWrite) const
{
    const QByteArray body = payload ? QJsonDocument(*payload).toJson(QJsonDocument::Compact) : QByteArray();
    ProviderRequest request = ProviderRequest::json(std::move(method), std::move(url), body, token, QStringLiteral("Notion"));
    request.setHeader(QByteArrayLiteral("Notion-Version"), QByteArrayLiteral("2026-03-11"));
    ProviderRequestPath::Options options;
    options.authorizeWrite = std::move(authorizeWrite);
    auto sending = ProviderRequestPath::send(m_session, std::move(request), std::move(options));
    const Result<ProviderResponse, ConnectorFailure> response = co_await std::move(sending);
    if (!response)
        co_return Unexpected { response.error() };
    if (!response->isSuccess())
        co_return Unexpected { ConnectorFailure(Error::connectorHTTPError(
            response->status, redactedHTTPErrorBody(response->body), VoiceWorkflowConnectorKind::notionAPI)) };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response->body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        co_return Unexpected { ConnectorFailure(Error::invalidResponse(QStringLiteral("Expected Notion JSON response."))) };
    co_return document.object();
}

QCoro::Task<MCPClientManager::Outcome<std::optional<QJsonObject>>> MCPClientManager::notionParentSchemaProperties(
    QString token, NotionParent parent) const
{
    QString collection;
    if (parent.type == QLatin1String("database_id"))
        collection = QStringLiteral("/v1/databases/");
    else if (parent.type == QLatin1String("data_source_id"))
        collection = QStringLiteral("/v1/data_sources/");
    const std::optional<QString> identifier = parent.id ? normalizedNotionIdentifier(*parent.id) : std::nullopt;
    if (collection.isEmpty() || !identifier)
        co_return std::optional<QJsonObject> {};
    auto reading = notionJSONRequest(notionURL(collection + *identifier), token, QByteArrayLiteral("GET"), std::nullopt);
    const Outcome<QJsonObject> answer = co_await std::move(reading);
    if (!answer)
        co_return Unexpected { answer.error() };
    const QJsonValue properties = answer->value(QStringLiteral("properties"));
    co_return properties.isObject() ? std::optional(properties.toObject()) : std::optional<QJsonObject> {};
}

QCoro::Task<MCPClientManager::Outcome<Done>> MCPClientManager::validateNotionToken(QString token) const
{
    auto reading = notionJSONRequest(notionURL(QStringLiteral("/v1/users/me")), token, QByteArrayLiteral("GET"), std::nullopt);
    const Outcome<QJsonObject> answer = co_await std::move(reading);
    if (!answer)
        co_return Unexpected { answer.error() };
    co_return Done {};
}

QCoro::Task<MCPClientManager::Outcome<QList<VoiceWorkflowNotionInbox>>> MCPClientManager::discoverNotionInboxCandidates(
    QString token) const
{
    // The pages are read across many suspensions: a copy shares the collaborators and outlives
    // a manager the caller let go.
    const MCPClientManager self = *this;
    QList<VoiceWorkflowNotionInbox> candidates;
    std::optional<QString> cursor;
    QSet<QString> cursorsSeen;
    for (int page = 0; page < notionSearchPageLimit; ++page) {
        QJsonObject body { { QStringLiteral("page_size"), 100 } };
        if (cursor)
            body.insert(QStringLiteral("start_cursor"), *cursor);
        auto searching = self.notionJSONRequest(notionURL(QStringLiteral("/v1/search")), token, QByteArrayLiteral("POST"), body);
        const Outcome<QJsonObject> answer = co_await std::move(searching);
        if (!answer)
            co_return Unexpected { answer.error() };
        for (const QJsonValue& result : answer->value(QStringLiteral("results")).toArray()) {
            if (!result.isObject())
                continue;
            const std::optional<NotionParent> parent = notionParent(result.toObject());
            if (!parent || !parent->id)
                continue;
            const QString id = parent->id->trimmed();
            QString name = parent->displayName.value_or(QString()).trimmed();
            if (name.isEmpty())
                name = QStringLiteral("Notion ") + parent->type + QStringLiteral(" \u00B7 ") + id.left(8);
            std::optional<QString> titleProperty;
            if (parent->titlePropertyName)
                titleProperty = parent->titlePropertyName->trimmed();
            candidates << VoiceWorkflowNotionInbox { parent->type.trimmed().toLower(), id, name.trimmed(), titleProperty };
        }
        const QJsonValue hasMore = answer->value(QStringLiteral("has_more"));
        const QString next = answer->value(QStringLiteral("next_cursor")).toString().trimmed();
        if (!(hasMore.isBool() && hasMore.toBool()) || next.isEmpty())
            break;
        // A service that hands the same cursor out again would be read without end.
        if (cursorsSeen.contains(next))
            break;
        cursorsSeen.insert(next);
        cursor = next;
    }

    QList<VoiceWorkflowNotionInbox> unique;
    QSet<QString> keys;
    for (const VoiceWorkflowNotionInbox& candidate : candidates) {
        const QString key = candidate.type + QLatin1Char(':') + candidate.id;
        if (keys.contains(key))
            continue;
        keys.insert(key);
        unique << candidate;
    }
    if (unique.isEmpty())
        co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::notionNoWritableParent)) };
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(unique.begin(), unique.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.displayName, b.displayName) < 0;
    });
    co_return unique;
}

QCoro::Task<MCPClientManager::Outcome<MCPConnectionTestResult>> MCPClientManager::runTestNotion(
    const VoiceWorkflowConnectorConfig& connector, InterfaceLanguage) const
{
    const MCPClientManager self = *this;
    const QString name = connector.effectiveDisplayName();
    auto loading = self.m_credentialStore->loadSecret(connector.id);
    const std::optional<QString> secret = co_await std::move(loading);
    const QString token = secret.value_or(QString()).trimmed();
    if (token.isEmpty())
        co_return Unexpected { ConnectorFailure(Error::missingCredential(name)) };
    auto checking = self.validateNotionToken(token);
    const Outcome<Done> checked = co_await std::move(checking);
    if (!checked)
        co_return Unexpected { checked.error() };
    co_return MCPConnectionTestResult::dryRun(name);
}

} // namespace venkal
