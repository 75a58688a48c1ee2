#include "connectors/executor/connected_app_write_adapter_catalog.h"

#include "connector-errors/mcp_client_manager_error.h"
#include "voice-commands/models/capability/voice_command_operation_manifest.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Descriptor = ConnectedAppWriteAdapterDescriptor;
using Kind = VoiceWorkflowConnectorKind;
using Operation = ConnectedAppCreateOperation;
using Transport = ConnectedAppTransportKind;

VoiceCommandConfirmedOutcome confirmed(const QString& profile, Kind kind, const QString& tool, const QString& location = "macos")
{
    VoiceCommandConfirmedOutcome outcome;
    outcome.profileID = profile;
    outcome.connectorKind = kind;
    outcome.toolName = tool;
    outcome.executionLocation = location;
    return outcome;
}

TEST(ConnectedAppWriteAdapterCatalog, AConfirmedOutcomeFindsItsAdapterOnlyThroughOneReviewedProfileExactly)
{
    struct Case {
        VoiceCommandConfirmedOutcome outcome;
        std::optional<Descriptor> expected;
    };
    const Descriptor reminders { ConnectedAppID::appleReminders, Transport::nativeAPI, Operation::createReminder, false, true };
    const Descriptor flomoMCP { ConnectedAppID::flomo, Transport::mcp, Operation::createMemo, false, true };
    const Descriptor flomoWebhook { ConnectedAppID::flomo, Transport::webhook, Operation::createMemo, true, false };
    const Descriptor mail { ConnectedAppID::appleMail, Transport::nativeAPI, Operation::createDraft, true, false };
    const Case cases[] = {
        { confirmed("apple_reminders.create_reminder.v1", Kind::appleReminders, "apple_reminders.create_reminder"), reminders },
        { confirmed("apple_mail.create_draft.v1", Kind::appleMail, "apple_mail.create_draft"), mail },
        { confirmed("flomo.create_memo.v1", Kind::flomoMCP, "memo_create"), flomoMCP },
        { confirmed("flomo.webhook.create_memo.v1", Kind::flomoMCP, "flomo.create_memo"), flomoWebhook },
        // The webhook's tool under the MCP profile.
        { confirmed("flomo.create_memo.v1", Kind::flomoMCP, "flomo.create_memo"), std::nullopt },
        { confirmed("apple_reminders.create_reminder.v1", Kind::appleReminders, "apple_reminders.create_reminder", "MacOS"),
            std::nullopt },
        { confirmed("apple_reminders.create_reminder.v1", Kind::appleCalendar, "apple_reminders.create_reminder"), std::nullopt },
        { confirmed("todoist.create_task.v1", Kind::todoistAPI, "todoist.create_task"), std::nullopt },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE((testCase.outcome.profileID + " " + testCase.outcome.toolName + " " + testCase.outcome.executionLocation)
                .toStdString());
        EXPECT_EQ(ConnectedAppWriteAdapterCatalog::descriptor(testCase.outcome), testCase.expected);
    }
    const Descriptor notion = *ConnectedAppWriteAdapterCatalog::descriptor(
        ConnectedAppID::notion, Transport::oauthAPI, Operation::createPage);
    EXPECT_FALSE(notion.providerAcceptanceOnly);
    EXPECT_FALSE(notion.supportsReadbackReconciliation);
    Descriptor differing = reminders;
    differing.supportsReadbackReconciliation = false;
    EXPECT_NE(differing, reminders);
}

TEST(ConnectedAppWriteAdapterCatalog, OnlyManifestsOfAReviewedKindAndCreateToolAreExecutable)
{
    auto manifest = [](Kind kind, const QString& tool, const QString& contract) {
        VoiceCommandOperationManifest made;
        made.connectorKind = kind;
        made.createOperation.toolName = tool;
        made.contract = contract;
        return made;
    };
    const VoiceCommandOperationManifest flomo = manifest(Kind::flomoMCP, "memo_create", "anything at all");
    const VoiceCommandOperationManifest notes = manifest(Kind::appleNotes, "apple_notes.create_note", "v1");
    const QList<VoiceCommandOperationManifest> all { manifest(Kind::todoistAPI, "todoist.create_task", "v1"), notes,
        manifest(Kind::remoteMCP, "memo_create", "v1"), flomo, manifest(Kind::appleNotes, "apple_notes.create_memo", "v1") };
    EXPECT_EQ(ConnectedAppWriteAdapterCatalog::executableOperationManifests(all),
        (QList<VoiceCommandOperationManifest> { notes, flomo }));
}

TEST(ConnectedAppWriteAdapterCatalog, ACandidateGetsItsConnectorsAdapterOrAClearRefusalBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        Kind kind;
        std::optional<Transport> configured;
        std::optional<Transport> flomo;
        QString tool;
        std::optional<Descriptor> expected; // ignored when refused
        bool refused;
    };
    const Case cases[] = {
        { "notes with no configured transport", Kind::appleNotes, std::nullopt, std::nullopt, "apple_notes.create_note",
            Descriptor { ConnectedAppID::appleNotes, Transport::nativeAPI, Operation::createNote, false, true }, false },
        { "Notion with no configured transport", Kind::notionAPI, std::nullopt, std::nullopt, "notion.create_page",
            Descriptor { ConnectedAppID::notion, Transport::oauthAPI, Operation::createPage, false, false }, false },
        { "Flomo over its MCP server", Kind::flomoMCP, std::nullopt, Transport::mcp, "memo_create",
            Descriptor { ConnectedAppID::flomo, Transport::mcp, Operation::createMemo, false, true }, false },
        { "Flomo over a webhook", Kind::flomoMCP, std::nullopt, Transport::webhook, "flomo.create_memo",
            Descriptor { ConnectedAppID::flomo, Transport::webhook, Operation::createMemo, true, false }, false },
        { "the MCP tool over a webhook", Kind::flomoMCP, std::nullopt, Transport::webhook, "memo_create", std::nullopt, true },
        { "another tool of the vault", Kind::obsidianVault, std::nullopt, std::nullopt, "obsidian.append_note", std::nullopt,
            true },
        { "mail drafts configured as a webhook", Kind::appleMail, Transport::webhook, std::nullopt, "apple_mail.create_draft",
            std::nullopt, true },
        { "Things, whatever the tool", Kind::thingsURLScheme, std::nullopt, std::nullopt, "anything", std::nullopt, false },
        { "a remote server", Kind::remoteMCP, Transport::mcp, std::nullopt, "create_task", std::nullopt, false },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const auto selected
            = selectedConnectedAppWriteAdapter(testCase.kind, testCase.configured, testCase.flomo, testCase.tool);
        if (testCase.refused) {
            ASSERT_FALSE(selected);
            EXPECT_EQ(selected.error(), MCPClientManagerError::unsupportedWorkflowCapability(testCase.tool));
        } else {
            ASSERT_TRUE(selected);
            EXPECT_EQ(*selected, testCase.expected);
        }
    }
}

TEST(ConnectedAppWriteAdapterCatalog, TheEvidencePolicyStripsAcceptanceOnlyResultsAndDemandsProofFromTheOthers)
{
    const MCPDispatchCreatedEvidence evidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, "obj-1", "list-1" };
    const MCPDispatchResult proven { "Reminders", "apple_reminders.create_reminder", QString("preview"), evidence,
        MCPDispatchResult::Outcome::createdVerified };
    const auto mail = ConnectedAppWriteAdapterCatalog::descriptor(ConnectedAppID::appleMail, Transport::nativeAPI, Operation::createDraft);
    const auto reminders = ConnectedAppWriteAdapterCatalog::descriptor(
        ConnectedAppID::appleReminders, Transport::nativeAPI, Operation::createReminder);

    const auto accepted = enforcingAdapterEvidencePolicy(proven, mail);
    ASSERT_TRUE(accepted);
    MCPDispatchResult expectedAccepted = proven;
    expectedAccepted.outcome = MCPDispatchResult::Outcome::acceptedUnverified;
    expectedAccepted.createdEvidence.reset();
    EXPECT_EQ(*accepted, expectedAccepted);

    EXPECT_EQ(*enforcingAdapterEvidencePolicy(proven, reminders), proven);
    MCPDispatchResult unverified = proven;
    unverified.outcome = MCPDispatchResult::Outcome::acceptedUnverified;
    EXPECT_EQ(*enforcingAdapterEvidencePolicy(unverified, std::nullopt), unverified);

    MCPDispatchResult noContainer = proven;
    noContainer.createdEvidence->targetContainerID = " \n";
    MCPDispatchResult noObject = proven;
    noObject.createdEvidence->objectID = "";
    MCPDispatchResult noEvidence = proven;
    noEvidence.createdEvidence.reset();
    for (const MCPDispatchResult& unproven : { noContainer, noObject, noEvidence, unverified }) {
        const auto refused = enforcingAdapterEvidencePolicy(unproven, reminders);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), MCPClientManagerError::invalidResponse(
                                       "The connected App did not provide the adapter's required creation evidence."));
    }
}

} // namespace
} // namespace venkal
