// One Notion page created under its parent and proved by Notion's answer, and the Notion
// parent of a content action.

#include "connectors/executor/mcp_client_manager.h"

#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "connectors/providers/notion/notion_parent.h"
#include "voice-workflows/connectors/connected_app_credential_reading.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"
#include "voice-workflows/plan/voice_workflow_classification.h"

#include <QJsonArray>
#include <QJsonObject>

namespace venkal {

namespace {

using Error = MCPClientManagerError;

bool isNotionParentType(const QString& type)
{
    return type == QLatin1String("page_id") || type == QLatin1String("database_id")
        || type == QLatin1String("data_source_id");
}

QString withoutDashes(QString text)
{
    return text.remove(QLatin1Char('-'));
}

// Whether Notion's "parent" of the new page names the configured parent: dashes and letter
// case do not count.
bool answerNamesParent(const QJsonObject& answer, const QString& configuredID)
{
    const QJsonValue parent = answer.value(QStringLiteral("parent"));
    if (!parent.isObject())
        return false;
    const QString expected = withoutDashes(configuredID);
    const QJsonObject object = parent.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (it.value().isString() && withoutDashes(it.value().toString()).compare(expected, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QCoro::Task<MCPClientManager::Outcome<ContentActionNotionParent>> MCPClientManager::resolveContentActionNotionParent(
    const VoiceWorkflowConnectorConfig& connector, QMap<QString, QString>) const
{
    const VoiceWorkflowConnectorConfig config = connector;
    const ConnectorFailure missing(Error::missingCredential(config.effectiveDisplayName()));
    if (config.kind != VoiceWorkflowConnectorKind::notionAPI || !config.isEnabled)
        co_return Unexpected { missing };
    const auto store = m_credentialStore;
    auto loading = store->loadSecret(config.id);
    const std::optional<QString> token = co_await std::move(loading);
    if (!token || token->trimmed().isEmpty())
        co_return Unexpected { missing };
    const std::optional<VoiceWorkflowNotionInbox>& inbox = config.notionInbox;
    if (!inbox || !isNotionParentType(inbox->type) || inbox->id.isEmpty())
        co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::notionParentRequired)) };
    co_return ContentActionNotionParent { inbox->type, inbox->id, inbox->displayName, inbox->titlePropertyName };
}

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatchNotion(
    const VoiceWorkflowConnectorConfig& connector, const VoiceWorkflowCandidate& candidate,
    std::optional<VoiceWorkflowClassificationResponse> classification,
    std::optional<ContentActionPreparedReview> reviewedContentAction, QString defaultArtifactTitle,
    AuthorizeWrite authorizeWrite, std::shared_ptr<MCPDispatchWritePhase> writePhase) const
{
    // Everything the write needs is taken now: the references may not outlive the first wait.
    const MCPClientManager self = *this;
    const VoiceWorkflowConnectorConfig config = connector;
    const VoiceWorkflowCandidate item = candidate;
    const QString destinationName = config.effectiveDisplayName();

    auto loading = self.m_credentialStore->loadSecret(config.id);
    const std::optional<QString> secret = co_await std::move(loading);
    const QString token = secret.value_or(QString()).trimmed();
    if (token.isEmpty())
        co_return Unexpected { ConnectorFailure(Error::missingCredential(destinationName)) };

    QString title;
    QString content;
    if (reviewedContentAction) {
        title = reviewedContentAction->itemTitle && !reviewedContentAction->itemTitle->isEmpty()
            ? *reviewedContentAction->itemTitle
            : defaultArtifactTitle;
        content = reviewedContentAction->payload;
    } else {
        const VoiceWorkflowNotePayload payload = VoiceWorkflowContentSanitizer::notePayload(
            item, classification ? classification->transcript : QString(), defaultArtifactTitle);
        title = payload.title;
        content = payload.content;
    }

    std::optional<NotionParent> parent;
    if (reviewedContentAction) {
        if (reviewedContentAction->notionParent && reviewedContentAction->notionParent->isValid()) {
            const ContentActionNotionParent& reviewed = *reviewedContentAction->notionParent;
            parent = NotionParent { reviewed.type, reviewed.id, reviewed.displayName, reviewed.titlePropertyName };
        }
    } else if (config.notionInbox && isNotionParentType(config.notionInbox->type) && !config.notionInbox->id.isEmpty()) {
        const VoiceWorkflowNotionInbox& inbox = *config.notionInbox;
        parent = NotionParent { inbox.type, inbox.id, inbox.displayName, inbox.titlePropertyName };
    }
    if (!parent)
        co_return Unexpected { ConnectorFailure(Error::plain(Error::Case::notionParentRequired)) };

    const bool authoritativeTitle = item.hasAuthoritativeAIText(QStringLiteral("title"));
    const bool exactContent = !reviewedContentAction && item.hasAuthoritativeAIText(QStringLiteral("content"));
    // Refused before any request: a body Notion cannot take would be cut, never written whole.
    const std::optional<QJsonArray> children = notionBlocks(content, exactContent);
    if (!children)
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(item.toolName)) };

    auto reading = self.notionParentSchemaProperties(token, *parent);
    const Outcome<std::optional<QJsonObject>> schema = co_await std::move(reading);
    if (!schema)
        co_return Unexpected { schema.error() };

    QString titleProperty;
    if (parent->titlePropertyName)
        titleProperty = *parent->titlePropertyName;
    else if (const auto named = schema.value() ? notionTitlePropertyName(**schema) : std::nullopt)
        titleProperty = *named;
    else
        titleProperty = parent->type == QLatin1String("page_id") ? QStringLiteral("title") : QStringLiteral("Name");

    const QJsonObject body { { QStringLiteral("parent"), parent->payload() },
        { QStringLiteral("properties"),
            notionPageProperties(title, titleProperty, schema.value(), item.arguments, authoritativeTitle) },
        { QStringLiteral("children"), *children } };

    AuthorizeWrite authorizeThenMark = [authorizeWrite, writePhase]() -> std::optional<ConnectorFailure> {
        if (authorizeWrite) {
            if (std::optional<ConnectorFailure> refused = authorizeWrite())
                return refused;
        }
        if (writePhase)
            writePhase->markAuthorizationGranted();
        return std::nullopt;
    };
    QUrl pages = ProviderServiceHosts::current().notion;
    pages.setPath(QStringLiteral("/v1/pages"));
    auto creating = self.notionJSONRequest(pages, token, QByteArrayLiteral("POST"), body, std::move(authorizeThenMark));
    const Outcome<QJsonObject> answer = co_await std::move(creating);
    if (!answer)
        co_return Unexpected { answer.error() };

    const QString pageID = answer->value(QStringLiteral("id")).toString().trimmed();
    if (pageID.isEmpty())
        co_return Unexpected { ConnectorFailure(
            Error::invalidResponse(QStringLiteral("Notion page identifier unavailable after creation."))) };
    const QString configuredID = parent->id.value_or(QString());
    if (!answerNamesParent(*answer, configuredID))
        co_return Unexpected { ConnectorFailure(Error::outcomeUnknownWithReference(pageID,
            Error::invalidResponse(QStringLiteral("Notion page evidence does not match the configured parent.")))) };
    const bool hasURL = answer->value(QStringLiteral("url")).isString();
    co_return MCPDispatchResult { destinationName, item.toolName, notionResponsePreview(*answer),
        MCPDispatchCreatedEvidence { hasURL ? MCPDispatchCreatedEvidence::Kind::verifiedURL
                                            : MCPDispatchCreatedEvidence::Kind::providerObjectID,
            pageID, configuredID },
        MCPDispatchResult::Outcome::createdVerified };
}

} // namespace venkal
