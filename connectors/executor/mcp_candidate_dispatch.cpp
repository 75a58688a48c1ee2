// The candidate dispatch entry of the connector executor: which connector takes the write, the
// checks that come before it, the provider route, and the three writes it carries out itself
// (a note, a Gmail draft and a Google Calendar event).

#include "connectors/executor/mcp_candidate_dispatch.h"

#include "app/workflows/connected_app_id.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_document.h"
#include "connectors/executor/connected_app_write_adapter_catalog.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/voice_command_outcome_support.h"
#include "connectors/providers/flomo/flomo_connection.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "connectors/providers/http/provider_service_hosts.h"
#include "connectors/remote-mcp/remote_mcp_rules.h"
#include "voice-workflows/connectors/voice_workflow_connector_match.h"
#include "voice-workflows/payloads/voice_workflow_content_sanitizer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>

#include <memory>

namespace venkal {

namespace {

using Error = MCPClientManagerError;
using Case = MCPClientManagerError::Case;
using Kind = VoiceWorkflowConnectorKind;
template <class T> using Outcome = MCPClientManager::Outcome<T>;

using voice_command_outcome::missingConnector;

QString trimmed(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

// The connector a locked binding names, when everything about it still holds.
std::optional<VoiceWorkflowConnectorConfig> boundConnector(const MCPCandidateDispatchRequest& request)
{
    const VoiceWorkflowDestinationBinding& binding = *request.destinationBinding;
    // A locked exact route names its provider too, even for a remote server whose provider is
    // not compared below.
    if (!binding.hasLockedExactRoute() || trimmed(binding.providerID).isEmpty())
        return std::nullopt;
    const QString actionKind = request.classification ? trimmed(request.classification->actionKind) : QString();
    if (actionKind.isEmpty() || actionKind != binding.operationKind)
        return std::nullopt;
    if (!binding.toolName || *binding.toolName != request.candidate.toolName)
        return std::nullopt;
    const QString serverID = binding.serverID.value_or(QString());
    if (serverID.compare(request.candidate.serverID, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    std::optional<VoiceWorkflowConnectorConfig> connector = VoiceWorkflowConnectorMatch::exactConnector(serverID, request.connectors);
    if (!connector)
        return std::nullopt;
    if (connector->kind != Kind::remoteMCP && MCPClientManager::canonicalProviderID(connector->kind) != binding.providerID)
        return std::nullopt;
    return connector;
}

bool reviewStillDescribes(const ContentActionPreparedReview& review, const VoiceWorkflowConnectorConfig& connector)
{
    return review.isValid() && review.connectorID == connector.id && review.connectorKind == connector.kind
        && review.connectorUpdatedAt == connector.updatedAt
        && ContentActionPreparedReview::allowedConnectorKinds().contains(review.connectorKind);
}

bool passesRemoteToolGate(const VoiceWorkflowCandidate& candidate)
{
    return candidate.safetyPolicy == VoiceWorkflowActionSafetyPolicy::externalUnknown && candidate.requiresConfirmation
        && !remote_mcp::remoteToolNameNeedsManualConfirmation(candidate.toolName)
        && remote_mcp::isCreateLikeRemoteToolName(remote_mcp::remoteToolNameTokens(candidate.toolName));
}

QUrl googleURL(QUrl origin, const QString& path)
{
    origin.setPath(path);
    return origin;
}

struct NoteRoute {
    VoiceWorkflowConnectorConfig connector;
    VoiceWorkflowCandidate candidate;
    std::optional<VoiceWorkflowClassificationResponse> classification;
    std::optional<ContentActionPreparedReview> review;
    std::optional<QString> lockedTargetContainerID;
    QString fallbackTitle;
};

// The note: the review's text (or the candidate's), a title never left blank, the destination
// the frozen one, and a create proved by reading the note back whole.
QCoro::Task<Outcome<MCPDispatchResult>> writeNote(std::shared_ptr<AppleNotesAutomating> notes, NoteRoute route,
    MCPClientManager::AuthorizeWrite authorize)
{
    QString title;
    QString content;
    if (route.review) {
        title = route.review->itemTitle && !route.review->itemTitle->isEmpty() ? *route.review->itemTitle : route.fallbackTitle;
        content = route.review->payload;
    } else {
        const VoiceWorkflowNotePayload payload = VoiceWorkflowContentSanitizer::notePayload(
            route.candidate, route.classification ? route.classification->transcript : QString(), route.fallbackTitle);
        title = payload.title;
        content = payload.content;
    }
    if (title.trimmed().isEmpty() && !route.fallbackTitle.trimmed().isEmpty())
        title = route.fallbackTitle;
    if (title.trimmed().isEmpty())
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(Error::frozenFormattingCapability())) };
    Result<AppleNotesCanonicalDocument, ConnectorFailure> document = AppleNotesCanonicalDocument::make(title, content);
    if (!document)
        co_return Unexpected { document.error() };
    if (!notes)
        co_return Unexpected { ConnectorFailure(Error::plain(Case::localNotesAutomationDenied)) };
    CancellationToken never;
    auto finding = notes->defaultDestination(never);
    const Outcome<AppleNotesDestination> destination = co_await finding;
    if (!destination)
        co_return Unexpected { destination.error() };
    if (route.lockedTargetContainerID && *route.lockedTargetContainerID != destination->targetContainerID()) {
        co_return Unexpected { ConnectorFailure(
            Error::invalidResponse(QStringLiteral("The frozen Apple Notes destination changed before creation."))) };
    }
    if (std::optional<ConnectorFailure> refused = authorize())
        co_return Unexpected { std::move(*refused) };
    auto creating = notes->createNote(document.value(), destination.value(), never);
    const Outcome<AppleNotesCreatedNote> created = co_await creating;
    if (!created)
        co_return Unexpected { created.error() };
    if (created->readbackDepth != AppleNotesReadbackDepth::body
        || !document->matches(created.value(), created->noteID, destination.value())) {
        co_return Unexpected { ConnectorFailure(AppleNotesOutcomeUnknownError {
            created->noteID, QString::fromLatin1(appleNotesExactReadbackDidNotSettle) }) };
    }
    // A taken title is written with a number of its own: the answer names the note Gnote holds.
    co_return MCPDispatchResult { route.connector.effectiveDisplayName(), route.candidate.toolName,
        created->title.isEmpty() ? document->title() : created->title, MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, created->noteID,
            destination->targetContainerID() },
        MCPDispatchResult::Outcome::createdVerified };
}

// A Gmail draft or a Google Calendar event: one request, no evidence the executor can prove.
QCoro::Task<Outcome<MCPDispatchResult>> writeGoogle(MCPClientManager self, VoiceWorkflowConnectorConfig connector,
    VoiceWorkflowCandidate candidate, std::optional<VoiceWorkflowClassificationResponse> classification,
    QString defaultTitle, MCPClientManager::AuthorizeWrite authorize)
{
    QUrl url;
    QStringList scopes;
    QJsonObject payload;
    QString fallbackPreview;
    if (connector.kind == Kind::gmailAPI) {
        const VoiceWorkflowEmailPayload mail = VoiceWorkflowContentSanitizer::emailPayload(
            candidate, classification ? classification->transcript : QString(), defaultTitle);
        const auto argument = [&candidate](QStringList keys) {
            return MCPClientManager::firstArgument(candidate.arguments, keys).value_or(QString());
        };
        const QString raw = MCPClientManager::gmailRawMessage(argument({ QStringLiteral("to"), QStringLiteral("recipient"),
                                                                   QStringLiteral("recipients"), QStringLiteral("email") }),
            argument({ QStringLiteral("cc") }), argument({ QStringLiteral("bcc") }), mail.subject, mail.body);
        payload = QJsonObject { { QStringLiteral("message"),
            QJsonObject { { QStringLiteral("raw"), MCPClientManager::base64URLEncoded(raw) } } } };
        url = googleURL(ProviderServiceHosts::current().gmail, QStringLiteral("/gmail/v1/users/me/drafts"));
        scopes = GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::gmail);
        fallbackPreview = QStringLiteral("Created Gmail draft.");
    } else {
        const VoiceWorkflowEventPayload event = VoiceWorkflowContentSanitizer::eventPayload(candidate, QString(), defaultTitle);
        Outcome<QJsonObject> built = MCPClientManager::googleCalendarEventPayload(event, candidate);
        if (!built)
            co_return Unexpected { built.error() };
        payload = built.value();
        url = googleURL(ProviderServiceHosts::current().googleCalendar, QStringLiteral("/calendar/v3/calendars/primary/events"));
        scopes = GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::calendar);
        fallbackPreview = event.title;
    }
    auto sending = self.googleJSONRequest(url, scopes, QByteArrayLiteral("POST"), payload, connector.kind, std::move(authorize));
    const Outcome<QJsonObject> response = co_await sending;
    if (!response)
        co_return Unexpected { response.error() };
    co_return MCPDispatchResult { connector.effectiveDisplayName(), candidate.toolName,
        MCPClientManager::googleResponsePreview(response.value(), fallbackPreview), std::nullopt,
        MCPDispatchResult::Outcome::createdVerified };
}

} // namespace

ConnectorFailure MCPClientManager::normalizedCandidateDispatchFailure(ConnectorFailure failure, bool authorizationGranted)
{
    // Once the caller authorised the write the request may have left: the failure must keep
    // its identity so that it is classified as failed or unknown, never retried blindly.
    if (authorizationGranted || failure.as<ConnectorCancelled>())
        return failure;
    if (const auto* error = failure.as<MCPClientManagerError>()) {
        switch (error->errorCase()) {
        case Case::httpError:
        case Case::connectorHTTPError: {
            const int status = error->status().value_or(0);
            if (status == 401 || status == 403 || status == 429)
                return failure;
            break;
        }
        case Case::invalidResponse:
        case Case::appDidNotAnswer:
        case Case::sentRequestUnanswered:
        case Case::outcomeUnknownWithReference:
            break;
        default:
            // Configuration, permission and capability refusals keep their own case.
            return failure;
        }
    }
    return ConnectorFailure(Error::preflightFailure(std::move(failure)));
}

QCoro::Task<MCPClientManager::Outcome<std::optional<ConnectedAppWriteAdapterDescriptor>>> MCPClientManager::selectedWriteAdapter(
    VoiceWorkflowConnectorConfig connector, QString toolName) const
{
    const MCPClientManager self = *this;
    std::optional<ConnectedAppTransportKind> flomoTransport;
    if (connector.kind == Kind::flomoMCP) {
        auto resolving = self.flomoConnection(connector);
        const Outcome<FlomoConnection> connection = co_await resolving;
        if (!connection)
            co_return Unexpected { connection.error() };
        flomoTransport = connection->kind == FlomoConnection::Kind::webhook ? ConnectedAppTransportKind::webhook
                                                                            : ConnectedAppTransportKind::mcp;
    }
    const Result<std::optional<ConnectedAppWriteAdapterDescriptor>, MCPClientManagerError> selected
        = selectedConnectedAppWriteAdapter(connector.kind, connector.connectedAppTransport, flomoTransport, toolName);
    if (!selected)
        co_return Unexpected { ConnectorFailure(selected.error()) };
    co_return selected.value();
}

QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> MCPClientManager::dispatch(MCPCandidateDispatchRequest request) const
{
    const MCPClientManager self = *this;
    const QString defaultTitle
        = VoiceWorkflowPresentationAssets::defaultArtifactTitle(request.originSurface, request.interfaceLanguage);

    std::optional<VoiceWorkflowConnectorConfig> chosen = request.destinationBinding
        ? boundConnector(request)
        : VoiceWorkflowConnectorMatch::preferredConnector(request.candidate, request.connectors);
    if (!chosen)
        co_return Unexpected { missingConnector() };
    const VoiceWorkflowConnectorConfig connector = *chosen;

    if (request.reviewedContentAction && !reviewStillDescribes(*request.reviewedContentAction, connector))
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(QStringLiteral("content_action_review"))) };

    auto selecting = self.selectedWriteAdapter(connector, request.candidate.toolName);
    const Outcome<std::optional<ConnectedAppWriteAdapterDescriptor>> selected = co_await selecting;
    if (!selected)
        co_return Unexpected { selected.error() };
    const std::optional<ConnectedAppWriteAdapterDescriptor> descriptor = selected.value();

    // The one guarded step every route calls right before its single request.
    const auto phase = std::make_shared<MCPDispatchWritePhase>();
    const AuthorizeWrite guarded = [authorize = request.authorizeWrite, phase]() -> std::optional<ConnectorFailure> {
        if (authorize) {
            if (std::optional<ConnectorFailure> refused = authorize())
                return refused;
        }
        phase->markAuthorizationGranted();
        return std::nullopt;
    };

    Outcome<MCPDispatchResult> routed = Unexpected { missingConnector() };
    switch (connector.kind) {
    case Kind::flomoMCP: {
        auto writing = self.dispatchFlomo(connector, request.candidate, request.classification, request.reviewedContentAction, guarded, phase);
        routed = co_await writing;
        break;
    }
    case Kind::obsidianVault: {
        auto writing = self.dispatchObsidian(connector, request.candidate, request.classification,
            request.reviewedContentAction, defaultTitle, request.exactObsidianTags, guarded, phase);
        routed = co_await writing;
        break;
    }
    case Kind::appleMail:
        // Mail drafts are written by the confirmed outcome's own dispatch.
        co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(request.candidate.toolName)) };
    case Kind::appleNotes: {
        const QString fallbackTitle = request.appleNotesFallbackTitle
            ? *request.appleNotesFallbackTitle
            : localizedDateNoteTitle(request.interfaceLanguage, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
        NoteRoute route { connector, request.candidate, request.classification, request.reviewedContentAction,
            request.lockedTargetContainerID, fallbackTitle };
        auto writing = writeNote(self.appleNotesAutomation(), std::move(route), guarded);
        routed = co_await writing;
        break;
    }
    case Kind::appleReminders: {
        auto writing = self.dispatchAppleReminder(connector, request.candidate, defaultTitle, request.lockedTargetContainerID,
            request.frozenReminderDueDateComponents, guarded, phase);
        routed = co_await writing;
        break;
    }
    case Kind::appleCalendar: {
        auto writing = self.dispatchAppleCalendar(connector, request.candidate, request.reviewedContentAction, defaultTitle, guarded, phase);
        routed = co_await writing;
        break;
    }
    case Kind::thingsURLScheme: {
        auto writing = self.dispatchThings(connector, request.candidate, defaultTitle, guarded, phase);
        routed = co_await writing;
        break;
    }
    case Kind::todoistAPI: {
        auto writing = self.dispatchTodoist(connector, request.candidate, defaultTitle, guarded, phase);
        routed = co_await writing;
        break;
    }
    case Kind::notionAPI: {
        auto writing = self.dispatchNotion(connector, request.candidate, request.classification,
            request.reviewedContentAction, defaultTitle, guarded, phase);
        routed = co_await writing;
        break;
    }
    case Kind::gmailAPI:
    case Kind::googleCalendarAPI: {
        auto writing = writeGoogle(self, connector, request.candidate, request.classification, defaultTitle, guarded);
        routed = co_await writing;
        break;
    }
    case Kind::remoteMCP: {
        if (!passesRemoteToolGate(request.candidate))
            co_return Unexpected { ConnectorFailure(Error::unsupportedWorkflowCapability(request.candidate.toolName)) };
        auto writing = self.dispatchRemoteMCP(connector, request.candidate, request.classification, guarded, phase);
        routed = co_await writing;
        break;
    }
    }

    if (!routed)
        co_return Unexpected { normalizedCandidateDispatchFailure(routed.error(), phase->authorizationGranted()) };
    Result<MCPDispatchResult, MCPClientManagerError> checked = enforcingAdapterEvidencePolicy(routed.value(), descriptor);
    if (!checked)
        co_return Unexpected { normalizedCandidateDispatchFailure(ConnectorFailure(checked.error()), phase->authorizationGranted()) };
    co_return checked.value();
}

} // namespace venkal
