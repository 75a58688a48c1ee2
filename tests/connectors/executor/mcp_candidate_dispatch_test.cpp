// The candidate dispatch entry against loopback Todoist, Flomo and Google APIs and an in-memory
// notes provider: which connector takes the write, every refusal before the one authorisation,
// the inline note, draft and event writes, and what a caller sees of a failure.

#include "connectors/executor/connected_app_receipt_classifier.h"
#include "connectors/executor/mcp_candidate_dispatch.h"

#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/google/google_workspace_connection_service.h"
#include "tests/connectors/support/scripted_desktop_automations.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"
#include "tests/support/services/fake_google_apis.h"
#include "tests/support/services/signed_in_google_client.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Case = MCPClientManagerError::Case;
using Kind = VoiceWorkflowConnectorKind;
using testing::LoopbackHttpRequest;
using testing::LoopbackHttpResponse;
using testing::resultOf;

class CandidateDispatch : public ::testing::Test {
protected:
    testing::FakeGoogleAPIs google;
    testing::ScopedLoopbackProviders loopback { google.server };
    QNetworkAccessManager network;
    std::shared_ptr<testing::MemoryCredentials> credentials = std::make_shared<testing::MemoryCredentials>();
    std::shared_ptr<testing::SignedInClient> client = std::make_shared<testing::SignedInClient>();
    std::shared_ptr<testing::ScriptedNotesAutomation> notes = std::make_shared<testing::ScriptedNotesAutomation>();
    MCPClientManager manager { &network, credentials, {} };
    VoiceWorkflowConnectorConfig todoist = connector(Kind::todoistAPI, "Tasks");
    int authorizations = 0;
    qsizetype requestsAtAuthorization = -1;
    std::optional<ConnectorFailure> refusal;

    void SetUp() override
    {
        client->user.accessToken = QStringLiteral("ya29.access+token");
        client->user.grantedScopes = GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::gmail)
            + GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::calendar);
        manager.setGoogleConnection(std::make_shared<GoogleWorkspaceConnectionService>(
            client, [] { return std::optional(QStringLiteral("client-id")); }));
        manager.setAppleNotesAutomation(notes);
        credentials->secrets.insert(todoist.id, QStringLiteral("todo-token"));
        answerTodoist(200, R"({"id":"123"})");
    }

    static VoiceWorkflowConnectorConfig connector(Kind kind, const char* name)
    {
        VoiceWorkflowConnectorConfig config;
        config.id = QUuid::createUuid();
        config.kind = kind;
        config.displayName = QString::fromUtf8(name);
        config.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
        return config;
    }

    void answerTodoist(int status, QByteArray body)
    {
        google.server.route("POST", "/rest/v2/tasks", [status, body](const LoopbackHttpRequest&) {
            return LoopbackHttpResponse::json(status, body);
        });
    }

    MCPCandidateDispatchRequest request(QString toolName, QMap<QString, QString> arguments,
        QList<VoiceWorkflowConnectorConfig> connectors)
    {
        MCPCandidateDispatchRequest made;
        made.candidate.toolName = std::move(toolName);
        made.candidate.arguments = std::move(arguments);
        made.connectors = std::move(connectors);
        made.authorizeWrite = [this]() -> std::optional<ConnectorFailure> {
            ++authorizations;
            requestsAtAuthorization = google.server.requests().size();
            return refusal;
        };
        return made;
    }

    MCPClientManager::Outcome<MCPDispatchResult> dispatch(MCPCandidateDispatchRequest made)
    {
        return resultOf(manager.dispatch(std::move(made)));
    }

    static const MCPClientManagerError* error(const MCPClientManager::Outcome<MCPDispatchResult>& outcome)
    {
        return outcome ? nullptr : outcome.error().as<MCPClientManagerError>();
    }
    static std::optional<Case> errorCase(const MCPClientManager::Outcome<MCPDispatchResult>& outcome)
    {
        const MCPClientManagerError* found = error(outcome);
        return found ? std::optional(found->errorCase()) : std::nullopt;
    }
};

VoiceWorkflowDestinationBinding lockedBinding(const VoiceWorkflowConnectorConfig& connector)
{
    VoiceWorkflowDestinationBinding binding;
    binding.state = VoiceWorkflowDestinationBindingState::bound;
    binding.authority = VoiceWorkflowDestinationBindingAuthority::userSelection;
    binding.locked = true;
    binding.candidateID = QStringLiteral("candidate-1");
    binding.providerID = MCPClientManager::canonicalProviderID(connector.kind);
    binding.serverID = connector.id.toString(QUuid::WithoutBraces).toUpper();
    binding.toolName = QStringLiteral("todoist.create_task");
    binding.catalogFingerprint = QStringLiteral("fingerprint");
    binding.bindingToken = QStringLiteral("token");
    binding.operationKind = QStringLiteral("create_task");
    return binding;
}

TEST_F(CandidateDispatch, ALockedBindingMustStillNameExactlyThisRoute)
{
    VoiceWorkflowConnectorConfig notion = connector(Kind::notionAPI, "Pages");
    struct Row {
        const char* name;
        std::function<void(MCPCandidateDispatchRequest&)> change;
        bool writes;
    };
    const QList<Row> rows {
        { "exact route, server id in another case, action kind with blanks", [](MCPCandidateDispatchRequest&) {}, true },
        { "not locked", [](MCPCandidateDispatchRequest& r) { r.destinationBinding->locked = false; }, false },
        { "blank binding token", [](MCPCandidateDispatchRequest& r) { r.destinationBinding->bindingToken = QStringLiteral(" \n"); }, false },
        { "ambiguous", [](MCPCandidateDispatchRequest& r) { r.destinationBinding->state = VoiceWorkflowDestinationBindingState::ambiguous; }, false },
        { "no classification", [](MCPCandidateDispatchRequest& r) { r.classification.reset(); }, false },
        { "other action kind", [](MCPCandidateDispatchRequest& r) { r.classification->actionKind = QStringLiteral("create_note"); }, false },
        { "tool name in another case", [](MCPCandidateDispatchRequest& r) { r.destinationBinding->toolName = QStringLiteral("Todoist.create_task"); }, false },
        { "other server", [](MCPCandidateDispatchRequest& r) { r.candidate.serverID = QUuid::createUuid().toString(); }, false },
        { "disabled connector", [](MCPCandidateDispatchRequest& r) { r.connectors[0].isEnabled = false; }, false },
        { "provider id with blanks", [](MCPCandidateDispatchRequest& r) { r.destinationBinding->providerID = QStringLiteral(" todoist"); }, false },
        { "notion under \"notion_api\"", [notion](MCPCandidateDispatchRequest& r) {
              r.connectors = { notion };
              r.candidate.serverID = notion.id.toString(QUuid::WithoutBraces);
              r.destinationBinding->serverID = r.candidate.serverID;
              r.destinationBinding->providerID = QStringLiteral("notion_api");
          }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        authorizations = 0;
        const qsizetype sentBefore = google.server.requests().size();
        MCPCandidateDispatchRequest made = request(QStringLiteral("todoist.create_task"), { { "title", "Buy milk" } }, { todoist });
        made.candidate.serverID = todoist.id.toString(QUuid::WithoutBraces);
        made.destinationBinding = lockedBinding(todoist);
        made.classification = VoiceWorkflowClassificationResponse {};
        made.classification->actionKind = QStringLiteral(" create_task\n");
        row.change(made);
        const auto result = dispatch(std::move(made));
        if (row.writes) {
            ASSERT_TRUE(result) << result.error().description().toStdString();
            EXPECT_EQ(authorizations, 1);
            EXPECT_EQ(google.server.requests().size(), sentBefore + 1);
        } else {
            EXPECT_EQ(errorCase(result), Case::missingConnector);
            EXPECT_EQ(authorizations, 0);
            EXPECT_EQ(google.server.requests().size(), sentBefore);
        }
    }
}

TEST_F(CandidateDispatch, EveryRefusalComesBeforeTheAuthorisationAndNothingIsSent)
{
    VoiceWorkflowConnectorConfig vault = connector(Kind::obsidianVault, "Vault");
    VoiceWorkflowConnectorConfig mail = connector(Kind::appleMail, "Mail");
    VoiceWorkflowConnectorConfig remote = connector(Kind::remoteMCP, "Server");
    remote.endpointURLString = google.server.url(QStringLiteral("/mcp")).toString();
    ContentActionPreparedReview review;
    review.connectorKind = Kind::obsidianVault;
    review.connectorID = vault.id;
    review.connectorUpdatedAt = vault.updatedAt;
    review.payload = QStringLiteral("Reviewed text");

    struct Row {
        const char* name;
        MCPCandidateDispatchRequest made;
        Case expected;
        QString text;
    };
    QList<Row> rows;
    rows.append({ "no connector matches", request(QStringLiteral("todoist.create_task"), {}, { vault }), Case::missingConnector, {} });
    {
        MCPCandidateDispatchRequest made = request(QStringLiteral("obsidian.create_note"), {}, { vault });
        made.reviewedContentAction = review;
        made.reviewedContentAction->connectorUpdatedAt = vault.updatedAt.addSecs(1);
        rows.append({ "review older than the connector", std::move(made), Case::unsupportedWorkflowCapability,
            QStringLiteral("content_action_review") });
    }
    {
        MCPCandidateDispatchRequest made = request(QStringLiteral("obsidian.create_note"), {}, { vault });
        made.reviewedContentAction = review;
        made.reviewedContentAction->connectorID = QUuid::createUuid();
        rows.append({ "review of another connector", std::move(made), Case::unsupportedWorkflowCapability,
            QStringLiteral("content_action_review") });
    }
    {
        MCPCandidateDispatchRequest made = request(QStringLiteral("obsidian.create_note"), {}, { vault });
        made.reviewedContentAction = review;
        made.reviewedContentAction->payload = QStringLiteral("  ");
        rows.append({ "invalid review", std::move(made), Case::unsupportedWorkflowCapability, QStringLiteral("content_action_review") });
    }
    rows.append({ "tool not the adapter's", request(QStringLiteral("obsidian.append"), {}, { vault }),
        Case::unsupportedWorkflowCapability, QStringLiteral("obsidian.append") });
    rows.append({ "mail drafts are not candidate writes", request(QStringLiteral("apple_mail.create_draft"), {}, { mail }),
        Case::unsupportedWorkflowCapability, QStringLiteral("apple_mail.create_draft") });
    {
        MCPCandidateDispatchRequest made = request(QStringLiteral("create_page"), {}, { remote });
        made.candidate.serverID = remote.id.toString(QUuid::WithoutBraces);
        made.candidate.safetyPolicy = VoiceWorkflowActionSafetyPolicy::personalCapture;
        rows.append({ "remote tool of a personal capture", std::move(made), Case::unsupportedWorkflowCapability,
            QStringLiteral("create_page") });
    }
    {
        MCPCandidateDispatchRequest made = request(QStringLiteral("delete_page"), {}, { remote });
        made.candidate.serverID = remote.id.toString(QUuid::WithoutBraces);
        rows.append({ "remote tool that is no create", std::move(made), Case::unsupportedWorkflowCapability,
            QStringLiteral("delete_page") });
    }
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = dispatch(std::move(row.made));
        ASSERT_EQ(errorCase(result), row.expected);
        if (!row.text.isEmpty()) {
            EXPECT_EQ(error(result)->text(), row.text);
        }
    }
    EXPECT_EQ(authorizations, 0);
    EXPECT_TRUE(google.server.requests().isEmpty());
}

TEST_F(CandidateDispatch, RoutesWithoutAnAdapterReturnTheirResultAsProduced)
{
    const auto created = dispatch(request(QStringLiteral("todoist.create_task"), { { "title", "Buy milk" } }, { todoist }));
    ASSERT_TRUE(created) << created.error().description().toStdString();
    EXPECT_EQ(authorizations, 1);
    EXPECT_EQ(requestsAtAuthorization, 0);
    EXPECT_EQ(created->outcome, MCPDispatchResult::Outcome::createdVerified);
    EXPECT_FALSE(created->createdEvidence);
    EXPECT_EQ(created->destinationName, QStringLiteral("Tasks"));

    VoiceWorkflowConnectorConfig flomo = connector(Kind::flomoMCP, "Memos");
    credentials->secrets.insert(flomo.id, google.server.url(QStringLiteral("/iwh/hook/abc/")).toString());
    google.server.route("POST", "/iwh/hook/abc/", [](const LoopbackHttpRequest&) {
        LoopbackHttpResponse response;
        response.status = 204;
        return response;
    });
    const auto memo = dispatch(request(QStringLiteral("flomo.create_memo"), { { "content", "hi" } }, { flomo }));
    ASSERT_TRUE(memo) << memo.error().description().toStdString();
    EXPECT_EQ(memo->outcome, MCPDispatchResult::Outcome::acceptedUnverified);
    EXPECT_EQ(authorizations, 2);
}

TEST_F(CandidateDispatch, FailuresKeepTheirIdentityOnlyOnceTheWriteWasAuthorised)
{
    // After the authorisation: the 500 stays what it is, so the caller treats it as possibly written.
    answerTodoist(500, R"({"error":"boom"})");
    const auto afterWrite = dispatch(request(QStringLiteral("todoist.create_task"), { { "title", "A" } }, { todoist }));
    EXPECT_EQ(errorCase(afterWrite), Case::httpError);
    EXPECT_EQ(error(afterWrite)->status(), 500);

    // The authorisation refusing with an unexplained failure: a preflight failure, nothing sent.
    const qsizetype sent = google.server.requests().size();
    refusal = ConnectorFailure(ConnectorStoreFailure { QStringLiteral("ledger") });
    const auto refused = dispatch(request(QStringLiteral("todoist.create_task"), { { "title", "A" } }, { todoist }));
    ASSERT_EQ(errorCase(refused), Case::preflightFailure);
    EXPECT_EQ(*error(refused)->wrapped(), *refusal);
    refusal = ConnectorFailure(MCPClientManagerError::plain(Case::missingConnector));
    EXPECT_EQ(errorCase(dispatch(request(QStringLiteral("todoist.create_task"), { { "title", "A" } }, { todoist }))),
        Case::missingConnector);
    EXPECT_EQ(google.server.requests().size(), sent);
    refusal.reset();

    // Google: a token that cannot be had is a preflight failure; a 403 stays a 403 of Gmail.
    VoiceWorkflowConnectorConfig gmail = connector(Kind::gmailAPI, "Mail");
    client->user.grantedScopes = QStringList();
    const auto noToken = dispatch(request(QStringLiteral("gmail.create_draft"), { { "to", "a@example.com" } }, { gmail }));
    ASSERT_EQ(errorCase(noToken), Case::preflightFailure);
    EXPECT_TRUE(error(noToken)->wrapped()->as<GoogleWorkspaceConnectionError>());
    client->user.grantedScopes = GoogleWorkspaceConnectionService::requiredScopes(GoogleWorkspaceConnectorProduct::gmail);
    google.createAnswer = [](const QJsonObject&) { return LoopbackHttpResponse::json(403, R"({"error":"denied"})"); };
    const auto denied = dispatch(request(QStringLiteral("gmail.create_draft"), { { "to", "a@example.com" } }, { gmail }));
    ASSERT_EQ(errorCase(denied), Case::connectorHTTPError);
    EXPECT_EQ(error(denied)->status(), 403);
    EXPECT_EQ(error(denied)->connectorKind(), Kind::gmailAPI);
}

TEST_F(CandidateDispatch, GmailDraftsAndGoogleEvents)
{
    VoiceWorkflowConnectorConfig gmail = connector(Kind::gmailAPI, "Mail");
    const auto drafted = dispatch(request(QStringLiteral("gmail.create_draft"),
        { { "to", " " }, { "recipient", "  ann@example.com " }, { "subject", "Hello" }, { "body", "Text" } }, { gmail }));
    ASSERT_TRUE(drafted) << drafted.error().description().toStdString();
    EXPECT_EQ(authorizations, 1);
    ASSERT_EQ(google.drafts.size(), 1);
    const QString raw = google.drafts.first().value("message").toObject().value("raw").toString();
    const QString message = QString::fromUtf8(QByteArray::fromBase64(raw.toLatin1(), QByteArray::Base64UrlEncoding));
    EXPECT_TRUE(message.startsWith(QStringLiteral("To: ann@example.com\r\n"))) << message.toStdString();
    EXPECT_EQ(drafted->outcome, MCPDispatchResult::Outcome::createdVerified);
    EXPECT_FALSE(drafted->createdEvidence);
    EXPECT_TRUE(drafted->responsePreview->startsWith(QStringLiteral("Created Gmail draft "))) << drafted->responsePreview->toStdString();

    google.createAnswer = [](const QJsonObject&) { return LoopbackHttpResponse::json(200, {}); };
    const auto empty = dispatch(request(QStringLiteral("gmail.create_draft"), { { "email", "b@example.com" } }, { gmail }));
    ASSERT_TRUE(empty) << empty.error().description().toStdString();
    EXPECT_EQ(empty->responsePreview, QStringLiteral("Created Gmail draft."));

    VoiceWorkflowConnectorConfig calendar = connector(Kind::googleCalendarAPI, "Calendar");
    google.createAnswer = [](const QJsonObject&) {
        return LoopbackHttpResponse::json(200, R"({"id":"e1","htmlLink":"https://calendar.example/e1"})");
    };
    const auto event = dispatch(request(QStringLiteral("google_calendar.create_event"),
        { { "title", "Review" }, { "start", "2026-12-20T10:00:00+01:00" } }, { calendar }));
    ASSERT_TRUE(event) << event.error().description().toStdString();
    EXPECT_EQ(event->responsePreview, QStringLiteral("https://calendar.example/e1"));

    // No start: refused before any token or request.
    const qsizetype sent = google.server.requests().size();
    const int before = authorizations;
    EXPECT_EQ(errorCase(dispatch(request(QStringLiteral("google_calendar.create_event"), { { "title", "Review" } }, { calendar }))),
        Case::calendarTimeMissingOrAmbiguous);
    EXPECT_EQ(google.server.requests().size(), sent);
    EXPECT_EQ(authorizations, before);
}

TEST_F(CandidateDispatch, NotesAreWrittenUnderATitleIntoTheFrozenDestinationAndProved)
{
    VoiceWorkflowConnectorConfig notesConnector = connector(Kind::appleNotes, "Notes");
    ContentActionPreparedReview review;
    review.connectorKind = Kind::appleNotes;
    review.connectorID = notesConnector.id;
    review.connectorUpdatedAt = notesConnector.updatedAt;
    review.itemTitle = QString();
    review.payload = QStringLiteral("Reviewed body");

    MCPCandidateDispatchRequest made = request(QStringLiteral("apple_notes.create_note"), {}, { notesConnector });
    made.reviewedContentAction = review;
    made.appleNotesFallbackTitle = QStringLiteral("December 19, 2026");
    made.lockedTargetContainerID = notes->destination.targetContainerID();
    const auto created = dispatch(made);
    ASSERT_TRUE(created) << created.error().description().toStdString();
    EXPECT_EQ(notes->written->title(), QStringLiteral("December 19, 2026"));
    EXPECT_EQ(notes->written->content(), QStringLiteral("Reviewed body"));
    ASSERT_TRUE(created->createdEvidence);
    EXPECT_EQ(created->createdEvidence->targetContainerID.toStdString(), notes->destination.targetContainerID().toStdString());
    EXPECT_EQ(created->createdEvidence, (MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID,
                                            QStringLiteral("note://1"), notes->destination.targetContainerID() }));
    EXPECT_EQ(authorizations, 1);

    // Neither title nor fallback title: Notes is never asked.
    notes->destinationRequests = 0;
    MCPCandidateDispatchRequest untitled = made;
    untitled.appleNotesFallbackTitle = QStringLiteral("  ");
    const auto refused = dispatch(untitled);
    ASSERT_EQ(errorCase(refused), Case::unsupportedWorkflowCapability);
    EXPECT_EQ(error(refused)->text(), QStringLiteral("apple_notes_frozen_formatting_context"));
    EXPECT_EQ(notes->destinationRequests, 0);

    // A frozen container of the account alone is a changed destination, found before the
    // authorisation: nothing was written.
    MCPCandidateDispatchRequest moved = made;
    moved.lockedTargetContainerID = notes->destination.accountID;
    const auto changed = dispatch(moved);
    ASSERT_EQ(errorCase(changed), Case::preflightFailure);
    EXPECT_EQ(error(changed)->wrapped()->as<MCPClientManagerError>()->errorCase(), Case::invalidResponse);
    EXPECT_EQ(authorizations, 1);

    // Read back only by identity: possibly written, carrying the note.
    notes->readbackDepth = AppleNotesReadbackDepth::identity;
    const auto unproved = dispatch(made);
    ASSERT_FALSE(unproved);
    ASSERT_TRUE(unproved.error().as<AppleNotesOutcomeUnknownError>()) << unproved.error().description().toStdString();
    EXPECT_EQ(unproved.error().as<AppleNotesOutcomeUnknownError>()->noteID, QStringLiteral("note://1"));
    EXPECT_EQ(authorizations, 2);
}

// A taken title is written with a number of its own: the answer, which the run keeps and the
// person reads, names the note the store holds.
TEST_F(CandidateDispatch, ANoteUnderATakenTitleIsReportedByTheNumberedTitle)
{
    VoiceWorkflowConnectorConfig notesConnector = connector(Kind::appleNotes, "Notes");
    notes->takenTitleNumber = 5;
    MCPCandidateDispatchRequest made = request(QStringLiteral("apple_notes.create_note"),
        { { QStringLiteral("title"), QStringLiteral("Plain") }, { QStringLiteral("content"), QStringLiteral("body") } }, { notesConnector });
    const auto created = dispatch(made);
    ASSERT_TRUE(created) << created.error().description().toStdString();
    EXPECT_EQ(notes->written->title(), QStringLiteral("Plain"));
    EXPECT_EQ(created->responsePreview, QStringLiteral("Plain (5)"));
}

TEST_F(CandidateDispatch, AContentActionReviewMustStillFitItsConnector)
{
    VoiceWorkflowConnectorConfig vault = connector(Kind::obsidianVault, "Vault");
    ContentActionPreparedReview review;
    review.connectorKind = Kind::obsidianVault;
    review.connectorID = vault.id;
    review.connectorUpdatedAt = vault.updatedAt;
    review.payload = QStringLiteral("Reviewed text");
    VoiceWorkflowConnectorConfig mail = connector(Kind::appleMail, "Mail");
    ContentActionPreparedReview mailReview = review;
    mailReview.connectorKind = Kind::appleMail;
    mailReview.connectorID = mail.id;

    struct Row {
        const char* name;
        ContentActionPreparedReview review;
        VoiceWorkflowConnectorConfig connector;
    };
    QList<Row> rows;
    VoiceWorkflowConnectorConfig edited = vault;
    edited.updatedAt = vault.updatedAt.addMSecs(1);
    rows.append({ "connector edited after the review", review, edited });
    VoiceWorkflowConnectorConfig disabled = vault;
    disabled.isEnabled = false;
    rows.append({ "connector disabled", review, disabled });
    VoiceWorkflowConnectorConfig other = vault;
    other.id = QUuid::createUuid();
    rows.append({ "another connector", review, other });
    VoiceWorkflowConnectorConfig otherKind = vault;
    otherKind.kind = Kind::appleNotes;
    rows.append({ "another kind", review, otherKind });
    rows.append({ "a kind content actions may not write", mailReview, mail });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto refused = resultOf(manager.dispatchContentAction(row.review, row.connector, InterfaceLanguage::english,
            [this]() -> std::optional<ConnectorFailure> {
                ++authorizations;
                return std::nullopt;
            }));
        ASSERT_EQ(errorCase(refused), Case::unsupportedWorkflowCapability);
        EXPECT_EQ(error(refused)->text(), QStringLiteral("content_action_review"));
    }
    // A text over the action's bound says how long it is and what is taken, never an internal
    // name; an emoji is one character.
    ContentActionPreparedReview tooLong = review;
    tooLong.payload = QString(19'999, u'x') + QStringLiteral("\U0001F600\U0001F600");
    const auto refused = resultOf(manager.dispatchContentAction(tooLong, vault, InterfaceLanguage::english, {}));
    ASSERT_NE(error(refused), nullptr);
    EXPECT_EQ(error(refused)->message(InterfaceLanguage::english),
        QStringLiteral("Nothing was written: the text has 20,001 characters, more than this action takes. Select less "
                       "text, then try again. At most 20,000."));
    EXPECT_EQ(ConnectedAppReceiptClassifier::classify(refused.error(), false).terminal, ConnectedAppDispatchTerminal::failedBeforeWrite);
    EXPECT_EQ(authorizations, 0);
    EXPECT_TRUE(google.server.requests().isEmpty());
}

TEST_F(CandidateDispatch, AFlomoContentActionWritesTheToolOfItsConnection)
{
    VoiceWorkflowConnectorConfig flomo = connector(Kind::flomoMCP, "Memos");
    ContentActionPreparedReview review;
    review.connectorKind = Kind::flomoMCP;
    review.connectorID = flomo.id;
    review.connectorUpdatedAt = flomo.updatedAt;
    review.payload = QStringLiteral("Reviewed\r\ntext");
    const auto write = [&] {
        return resultOf(manager.dispatchContentAction(review, flomo, InterfaceLanguage::english, {}));
    };

    EXPECT_EQ(errorCase(write()), Case::missingCredential);
    EXPECT_TRUE(google.server.requests().isEmpty());

    // A webhook takes "flomo.create_memo": accepted, the reviewed text as it is.
    credentials->secrets.insert(flomo.id, google.server.url(QStringLiteral("/iwh/hook/abc/")).toString());
    google.server.route("POST", "/iwh/hook/abc/", [](const LoopbackHttpRequest&) {
        LoopbackHttpResponse response;
        response.status = 204;
        return response;
    });
    const auto memo = write();
    ASSERT_TRUE(memo) << memo.error().description().toStdString();
    EXPECT_EQ(memo->toolName, QStringLiteral("flomo.create_memo"));
    EXPECT_EQ(memo->outcome, MCPDispatchResult::Outcome::acceptedUnverified);
    EXPECT_EQ(QJsonDocument::fromJson(google.server.lastRequest()->body).object().value("content").toString(), review.payload);

    // A token takes the MCP server's "memo_create": the adapter accepts it and the server is asked.
    credentials->secrets.insert(flomo.id, QStringLiteral("flomo-token"));
    flomo.endpointURLString = google.server.url(QStringLiteral("/mcp")).toString();
    const qsizetype sent = google.server.requests().size();
    const auto overMCP = write();
    if (!overMCP) {
        const MCPClientManagerError* refused = error(overMCP);
        EXPECT_FALSE(refused && refused->errorCase() == Case::unsupportedWorkflowCapability) << refused->text().toStdString();
    }
    ASSERT_GT(google.server.requests().size(), sent);
    EXPECT_EQ(google.server.requests().at(sent).path, QByteArrayLiteral("/mcp"));
}

} // namespace
} // namespace venkal
