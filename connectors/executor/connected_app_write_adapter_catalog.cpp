#include "connectors/executor/connected_app_write_adapter_catalog.h"

#include "connector-errors/mcp_client_manager_error.h"
#include "voice-commands/models/capability/voice_command_operation_manifest.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/effects/voice_command_effect_adapting.h"

#include <algorithm>
#include <array>

namespace venkal {
namespace {

using Descriptor = ConnectedAppWriteAdapterDescriptor;
using Operation = ConnectedAppCreateOperation;
using Transport = ConnectedAppTransportKind;
using Kind = VoiceWorkflowConnectorKind;

struct ReviewedProfile {
    const char* profileID;
    Kind connectorKind;
    const char* toolName;
    ConnectedAppID app;
    Transport transport;
    Operation operation;
};

// Searched in this order.
constexpr std::array<ReviewedProfile, 8> reviewedProfiles { {
    { "apple_calendar.create_event.v1", Kind::appleCalendar, "apple_calendar.create_event", ConnectedAppID::appleCalendar,
        Transport::nativeAPI, Operation::createEvent },
    { "apple_reminders.create_reminder.v1", Kind::appleReminders, "apple_reminders.create_reminder",
        ConnectedAppID::appleReminders, Transport::nativeAPI, Operation::createReminder },
    { "apple_mail.create_draft.v1", Kind::appleMail, "apple_mail.create_draft", ConnectedAppID::appleMail,
        Transport::nativeAPI, Operation::createDraft },
    { "apple_notes.create_note.v1", Kind::appleNotes, "apple_notes.create_note", ConnectedAppID::appleNotes,
        Transport::nativeAPI, Operation::createNote },
    { "obsidian.create_note.v1", Kind::obsidianVault, "obsidian.create_note", ConnectedAppID::obsidian,
        Transport::localFile, Operation::createNote },
    { "notion.create_page.v1", Kind::notionAPI, "notion.create_page", ConnectedAppID::notion, Transport::oauthAPI,
        Operation::createPage },
    // Flomo's two profiles share the connector kind: "memo_create" is its MCP server's create
    // tool, "flomo.create_memo" the built-in tool of the webhook write.
    { "flomo.create_memo.v1", Kind::flomoMCP, "memo_create", ConnectedAppID::flomo, Transport::mcp, Operation::createMemo },
    { "flomo.webhook.create_memo.v1", Kind::flomoMCP, "flomo.create_memo", ConnectedAppID::flomo, Transport::webhook,
        Operation::createMemo },
} };

constexpr std::array<Descriptor, 8> inventory { {
    { ConnectedAppID::appleMail, Transport::nativeAPI, Operation::createDraft, true, false },
    { ConnectedAppID::appleCalendar, Transport::nativeAPI, Operation::createEvent, false, true },
    { ConnectedAppID::appleReminders, Transport::nativeAPI, Operation::createReminder, false, true },
    { ConnectedAppID::appleNotes, Transport::nativeAPI, Operation::createNote, false, true },
    // A vault note is a file of the vault's inbox: found by its text without its path.
    { ConnectedAppID::obsidian, Transport::localFile, Operation::createNote, false, true, true },
    { ConnectedAppID::notion, Transport::oauthAPI, Operation::createPage, false, false },
    { ConnectedAppID::flomo, Transport::mcp, Operation::createMemo, false, true },
    { ConnectedAppID::flomo, Transport::webhook, Operation::createMemo, true, false },
} };

// What a connector kind's adapter needs of a candidate: its tool, the transport when the
// connector configures none, and what it creates.
struct KindAdapter {
    const char* toolName;
    Transport defaultTransport;
    ConnectedAppID app;
    Operation operation;
};

std::optional<KindAdapter> adapterOfKind(Kind kind)
{
    switch (kind) {
    case Kind::obsidianVault:
        return KindAdapter { "obsidian.create_note", Transport::localFile, ConnectedAppID::obsidian, Operation::createNote };
    case Kind::appleMail:
        return KindAdapter { "apple_mail.create_draft", Transport::nativeAPI, ConnectedAppID::appleMail, Operation::createDraft };
    case Kind::appleNotes:
        return KindAdapter { "apple_notes.create_note", Transport::nativeAPI, ConnectedAppID::appleNotes, Operation::createNote };
    case Kind::appleReminders:
        return KindAdapter { "apple_reminders.create_reminder", Transport::nativeAPI, ConnectedAppID::appleReminders,
            Operation::createReminder };
    case Kind::appleCalendar:
        return KindAdapter { "apple_calendar.create_event", Transport::nativeAPI, ConnectedAppID::appleCalendar,
            Operation::createEvent };
    case Kind::notionAPI:
        return KindAdapter { "notion.create_page", Transport::oauthAPI, ConnectedAppID::notion, Operation::createPage };
    case Kind::flomoMCP: // its tool and transport come from the resolved connection
    case Kind::thingsURLScheme:
    case Kind::todoistAPI:
    case Kind::gmailAPI:
    case Kind::googleCalendarAPI:
    case Kind::remoteMCP:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

namespace ConnectedAppWriteAdapterCatalog {

std::optional<Descriptor> descriptor(ConnectedAppID app, Transport transport, Operation operation)
{
    for (const Descriptor& entry : inventory) {
        if (entry.app == app && entry.transport == transport && entry.operation == operation)
            return entry;
    }
    return std::nullopt;
}

std::optional<Descriptor> descriptor(const VoiceCommandConfirmedOutcome& outcome)
{
    if (outcome.executionLocation != QLatin1String("macos"))
        return std::nullopt;
    for (const ReviewedProfile& profile : reviewedProfiles) {
        if (outcome.profileID == QLatin1String(profile.profileID) && outcome.connectorKind == profile.connectorKind
            && outcome.toolName == QLatin1String(profile.toolName))
            return descriptor(profile.app, profile.transport, profile.operation);
    }
    return std::nullopt;
}

VoiceCommandReadBack readBack(const VoiceCommandConfirmedOutcome& outcome)
{
    const std::optional<Descriptor> found = descriptor(outcome);
    if (!found || !found->supportsReadbackReconciliation)
        return VoiceCommandReadBack::none;
    return found->supportsSearchReconciliation ? VoiceCommandReadBack::byReferenceOrSearch : VoiceCommandReadBack::byReference;
}

QList<VoiceCommandOperationManifest> executableOperationManifests(const QList<VoiceCommandOperationManifest>& manifests)
{
    QList<VoiceCommandOperationManifest> executable;
    for (const VoiceCommandOperationManifest& manifest : manifests) {
        const bool reviewed = std::any_of(reviewedProfiles.begin(), reviewedProfiles.end(), [&](const ReviewedProfile& profile) {
            return manifest.connectorKind == profile.connectorKind
                && manifest.createOperation.toolName == QLatin1String(profile.toolName);
        });
        if (reviewed)
            executable.append(manifest);
    }
    return executable;
}

} // namespace ConnectedAppWriteAdapterCatalog

Result<std::optional<Descriptor>, MCPClientManagerError> selectedConnectedAppWriteAdapter(Kind kind,
    std::optional<Transport> configuredTransport, std::optional<Transport> flomoTransport, const QString& candidateToolName)
{
    const auto unsupported = [&] { return Unexpected { MCPClientManagerError::unsupportedWorkflowCapability(candidateToolName) }; };
    std::optional<KindAdapter> adapter = adapterOfKind(kind);
    Transport transport = Transport::mcp;
    if (kind == Kind::flomoMCP) {
        transport = flomoTransport.value_or(Transport::mcp);
        adapter = KindAdapter { transport == Transport::webhook ? "flomo.create_memo" : "memo_create", transport,
            ConnectedAppID::flomo, Operation::createMemo };
    } else if (adapter) {
        transport = configuredTransport.value_or(adapter->defaultTransport);
    } else {
        return std::optional<Descriptor> {};
    }
    if (candidateToolName != QLatin1String(adapter->toolName))
        return unsupported();
    const std::optional<Descriptor> found = ConnectedAppWriteAdapterCatalog::descriptor(adapter->app, transport, adapter->operation);
    if (!found)
        return unsupported();
    return found;
}

Result<MCPDispatchResult, MCPClientManagerError> enforcingAdapterEvidencePolicy(
    MCPDispatchResult result, const std::optional<Descriptor>& descriptor)
{
    if (!descriptor)
        return result;
    if (descriptor->providerAcceptanceOnly) {
        result.outcome = MCPDispatchResult::Outcome::acceptedUnverified;
        result.createdEvidence.reset();
        return result;
    }
    const bool proven = result.outcome == MCPDispatchResult::Outcome::createdVerified && result.createdEvidence
        && !result.createdEvidence->objectID.trimmed().isEmpty()
        && !result.createdEvidence->targetContainerID.trimmed().isEmpty();
    if (!proven)
        return Unexpected { MCPClientManagerError::invalidResponse(
            QStringLiteral("The connected App did not provide the adapter's required creation evidence.")) };
    return result;
}

} // namespace venkal
