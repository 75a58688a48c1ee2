// Receipts of a write's result or failure, and the transport choice.

#include "app/workflows/connected_app_id.h"
#include "connector-errors/connector_failure.h"
#include "connectors/executor/connected_app_receipt_classifier.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_connection_test_result.h"
#include "connectors/executor/mcp_dispatch_result.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Error = MCPClientManagerError;
using Case = MCPClientManagerError::Case;
using Terminal = ConnectedAppDispatchTerminal;
using Fact = VoiceCommandAdapterFactCode;

MCPDispatchResult resultWith(MCPDispatchResult::Outcome outcome, std::optional<QString> objectID)
{
    MCPDispatchResult result { QStringLiteral("Tasks"), QStringLiteral("apple_reminders.create_reminder"), std::nullopt,
        std::nullopt, outcome };
    if (objectID)
        result.createdEvidence = MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, *objectID,
            QStringLiteral("list") };
    return result;
}

TEST(ConnectedAppReceiptClassifier, Results)
{
    using Outcome = MCPDispatchResult::Outcome;
    const ConnectedAppDispatchReceipt accepted = ConnectedAppReceiptClassifier::classify(resultWith(Outcome::acceptedUnverified, QStringLiteral("id-1")));
    EXPECT_EQ(accepted, (ConnectedAppDispatchReceipt { Terminal::accepted, Fact::accepted, std::nullopt, QStringLiteral("provider_accepted"), false }));
    const ConnectedAppDispatchReceipt created = ConnectedAppReceiptClassifier::classify(resultWith(Outcome::createdVerified, QStringLiteral(" id-2 ")));
    EXPECT_EQ(created, (ConnectedAppDispatchReceipt { Terminal::created, Fact::verified, QStringLiteral(" id-2 "), QStringLiteral("provider_object_verified"), false }));
    const ConnectedAppDispatchReceipt missing { Terminal::outcomeUnknown, Fact::outcomeUnknown, std::nullopt, QStringLiteral("created_evidence_missing"), false };
    EXPECT_EQ(ConnectedAppReceiptClassifier::classify(resultWith(Outcome::createdVerified, QStringLiteral(" \n "))), missing);
    EXPECT_EQ(ConnectedAppReceiptClassifier::classify(resultWith(Outcome::createdVerified, std::nullopt)), missing);
}

// Every failure kind with both flag values: before the authorize-write step returned, only a
// failure that carries a provider reference may have written.
TEST(ConnectedAppReceiptClassifier, EveryFailureKindWithBothFlags)
{
    const ConnectedAppDispatchReceipt notWritten { Terminal::failedBeforeWrite, Fact::rejected, std::nullopt, QStringLiteral("pre_write_rejection"), true };
    const auto unknown = [](std::optional<QString> reference = std::nullopt) {
        return ConnectedAppDispatchReceipt { Terminal::outcomeUnknown, Fact::outcomeUnknown, reference, QStringLiteral("outcome_unknown"), false };
    };
    const struct {
        const char* name;
        ConnectorFailure failure;
        ConnectedAppDispatchReceipt before;
        ConnectedAppDispatchReceipt after;
    } cases[] = {
        { "unknown with reference", Error::outcomeUnknownWithReference(QStringLiteral("uid-1"), ConnectorTimedOut {}), unknown(QStringLiteral("uid-1")), unknown(QStringLiteral("uid-1")) },
        { "note not proved", AppleNotesOutcomeUnknownError { QStringLiteral("note-1"), QStringLiteral("r") }, unknown(QStringLiteral("note-1")), unknown(QStringLiteral("note-1")) },
        { "invalid response", Error::invalidResponse(QStringLiteral("x")), notWritten, unknown() },
        { "app did not answer", Error::appDidNotAnswer(QStringLiteral("Gnote")), notWritten, unknown() },
        { "sent request unanswered", Error::sentRequestUnanswered(QStringLiteral("Gnote")), notWritten, unknown() },
        { "http 500", Error::httpError(500, {}), notWritten, unknown() },
        { "http 401", Error::httpError(401, {}), notWritten, notWritten },
        { "connector 403", Error::connectorHTTPError(403, {}, VoiceWorkflowConnectorKind::notionAPI), notWritten, notWritten },
        { "connector 429", Error::connectorHTTPError(429, {}, VoiceWorkflowConnectorKind::todoistAPI), notWritten, notWritten },
        { "connector 502", Error::connectorHTTPError(502, {}, VoiceWorkflowConnectorKind::todoistAPI), notWritten, unknown() },
        { "preflight", Error::preflightFailure(Error::outcomeUnknownWithReference(QStringLiteral("r"), ConnectorCancelled {})), notWritten, notWritten },
        { "missing credential", Error::missingCredential(QStringLiteral("n")), notWritten, notWritten },
        { "invalid endpoint", Error::invalidEndpoint(QStringLiteral("Obsidian vault")), notWritten, notWritten },
        { "no tools", Error::remoteMCPNoTools(QStringLiteral("n")), notWritten, notWritten },
        { "unsupported", Error::unsupportedWorkflowCapability(QStringLiteral("t")), notWritten, notWritten },
        { "missing connector", Error::plain(Case::missingConnector), notWritten, notWritten },
        { "calendar access", Error::plain(Case::localCalendarPermissionDenied), notWritten, notWritten },
        { "task access", Error::plain(Case::localRemindersPermissionDenied), notWritten, notWritten },
        { "notes access", Error::plain(Case::localNotesAutomationDenied), notWritten, notWritten },
        { "things", Error::plain(Case::thingsNotInstalled), notWritten, notWritten },
        { "calendar time", Error::plain(Case::calendarTimeMissingOrAmbiguous), notWritten, notWritten },
        { "notion parent", Error::plain(Case::notionParentRequired), notWritten, notWritten },
        { "notion writable", Error::plain(Case::notionNoWritableParent), notWritten, notWritten },
        { "explicit provider failure", MCPExplicitProviderFailure {}, notWritten, unknown() },
        { "cancelled", ConnectorCancelled {}, notWritten, unknown() },
        { "timed out", ConnectorTimedOut {}, notWritten, unknown() },
        { "store failure", ConnectorStoreFailure { QStringLiteral("disk") }, notWritten, unknown() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectedAppReceiptClassifier::classify(c.failure, false), c.before);
        EXPECT_EQ(ConnectedAppReceiptClassifier::classify(c.failure, true), c.after);
    }
}

// What the candidate dispatch hands its caller for each failure kind: after the authorize-write
// step every failure keeps its identity; before it, transient or unexplained failures become a
// preflight failure (nothing was sent) and refusals of configuration, permission and rate keep
// their case. A cancel we started stays a cancel either way; Qt's time-out abort is a time-out.
TEST(CandidateDispatchFailureNormalisation, EveryFailureKindWithBothFlags)
{
    const struct {
        const char* name;
        ConnectorFailure failure;
        bool wrappedBeforeAuthorization;
    } cases[] = {
        { "unknown with reference", Error::outcomeUnknownWithReference(QStringLiteral("uid-1"), ConnectorTimedOut {}), true },
        { "note not proved", AppleNotesOutcomeUnknownError { QStringLiteral("note-1"), QStringLiteral("r") }, true },
        { "invalid response", Error::invalidResponse(QStringLiteral("x")), true },
        { "app did not answer", Error::appDidNotAnswer(QStringLiteral("Gnote")), true },
        { "sent request unanswered", Error::sentRequestUnanswered(QStringLiteral("Gnote")), true },
        { "http 500", Error::httpError(500, {}), true },
        { "http 404", Error::httpError(404, {}), true },
        { "http 401", Error::httpError(401, {}), false },
        { "connector 403", Error::connectorHTTPError(403, {}, VoiceWorkflowConnectorKind::gmailAPI), false },
        { "connector 429", Error::connectorHTTPError(429, {}, VoiceWorkflowConnectorKind::todoistAPI), false },
        { "connector 502", Error::connectorHTTPError(502, {}, VoiceWorkflowConnectorKind::notionAPI), true },
        { "preflight", Error::preflightFailure(Error::invalidResponse(QStringLiteral("y"))), false },
        { "missing credential", Error::missingCredential(QStringLiteral("n")), false },
        { "invalid endpoint", Error::invalidEndpoint(QStringLiteral("Obsidian vault")), false },
        { "no tools", Error::remoteMCPNoTools(QStringLiteral("n")), false },
        { "unsupported", Error::unsupportedWorkflowCapability(QStringLiteral("t")), false },
        { "missing connector", Error::plain(Case::missingConnector), false },
        { "calendar access", Error::plain(Case::localCalendarPermissionDenied), false },
        { "task access", Error::plain(Case::localRemindersPermissionDenied), false },
        { "notes access", Error::plain(Case::localNotesAutomationDenied), false },
        { "things", Error::plain(Case::thingsNotInstalled), false },
        { "calendar time", Error::plain(Case::calendarTimeMissingOrAmbiguous), false },
        { "notion parent", Error::plain(Case::notionParentRequired), false },
        { "notion writable", Error::plain(Case::notionNoWritableParent), false },
        { "explicit provider failure", MCPExplicitProviderFailure {}, true },
        { "cancel we started", ConnectorCancelled {}, false },
        { "time-out abort", ConnectorTimedOut {}, true },
        { "store failure", ConnectorStoreFailure { QStringLiteral("disk") }, true },
        { "mail script", AppleMailNativeError {}, true },
        { "google sign-in", GoogleWorkspaceConnectionError {}, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MCPClientManager::normalizedCandidateDispatchFailure(c.failure, true), c.failure);
        const ConnectorFailure before = MCPClientManager::normalizedCandidateDispatchFailure(c.failure, false);
        if (!c.wrappedBeforeAuthorization) {
            EXPECT_EQ(before, c.failure);
            continue;
        }
        const MCPClientManagerError* preflight = before.as<MCPClientManagerError>();
        ASSERT_NE(preflight, nullptr);
        EXPECT_EQ(preflight->errorCase(), Case::preflightFailure);
        ASSERT_NE(preflight->wrapped(), nullptr);
        EXPECT_EQ(*preflight->wrapped(), c.failure);
        // A wrapped failure is one nothing was written for.
        EXPECT_TRUE(ConnectedAppReceiptClassifier::classify(before, false).retryAllowed);
    }
}

TEST(ConnectedAppTransportSelectionPolicy, Resolve)
{
    using T = ConnectedAppTransportKind;
    using Policy = ConnectedAppTransportSelectionPolicy;
    EXPECT_EQ(Policy::resolve(T::webhook, { T::webhook, T::mcp }), T::webhook);
    EXPECT_EQ(Policy::resolve(T::oauthAPI, { T::webhook, T::mcp }), T::mcp);
    EXPECT_EQ(Policy::resolve(std::nullopt, { T::localFile, T::webhook }), T::localFile);
    EXPECT_EQ(Policy::resolve(std::nullopt, { T::oauthAPI, T::webhook }), T::webhook);
    EXPECT_EQ(Policy::resolve(T::mcp, {}), std::nullopt);
}

TEST(ConnectedAppVocabulary, RawValuesRoundTripExactly)
{
    for (ConnectedAppDispatchTerminal terminal : allCases<ConnectedAppDispatchTerminal>())
        EXPECT_EQ(fromRawValue<ConnectedAppDispatchTerminal>(rawValue(terminal)), terminal);
    for (ConnectedAppID app : allCases<ConnectedAppID>())
        EXPECT_EQ(fromRawValue<ConnectedAppID>(rawValue(app)), app);
    for (ConnectedAppTransportKind transport : allCases<ConnectedAppTransportKind>())
        EXPECT_EQ(fromRawValue<ConnectedAppTransportKind>(rawValue(transport)), transport);
    EXPECT_EQ(fromRawValue<ConnectedAppID>(u"remote_mcp"), ConnectedAppID::remoteMCP);
    EXPECT_EQ(fromRawValue<ConnectedAppID>(u"Remote_MCP"), std::nullopt);
    EXPECT_EQ(rawValue(ConnectedAppDispatchTerminal::failedBeforeWrite), QStringLiteral("failed_before_write"));
    EXPECT_EQ(fromRawValue<MCPDispatchResult::Outcome>(u"created_verified"), MCPDispatchResult::Outcome::createdVerified);
    EXPECT_EQ(fromRawValue<MCPDispatchResult::Outcome>(u"Created_Verified"), std::nullopt);
    EXPECT_EQ(rawValue(MCPDispatchCreatedEvidence::Kind::localPath), QStringLiteral("local_path"));
}

TEST(MCPConnectionTestResult, DryRunsCarryNoEntryAndKeepTheToolCount)
{
    const MCPConnectionTestResult dry = MCPConnectionTestResult::dryRun(QStringLiteral("Todoist"));
    EXPECT_EQ(dry.entryLabel, std::nullopt);
    EXPECT_EQ(rawValue(dry.kind), QStringLiteral("dryRun"));
    EXPECT_EQ(dry.updatedToolCount(7), 7);
    EXPECT_EQ(MCPConnectionTestResult::dryRun(QStringLiteral("MCP"), 3).updatedToolCount(7), 3);
}

} // namespace
} // namespace venkal
