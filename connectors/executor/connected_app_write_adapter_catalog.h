#pragma once

#include "app/workflows/connected_app_id.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "connectors/executor/mcp_dispatch_result.h"
#include "platform/system/tasks/result.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

class MCPClientManagerError;
struct VoiceCommandConfirmedOutcome;
struct VoiceCommandOperationManifest;
enum class VoiceCommandReadBack;

// What a reviewed write adapter creates. Never persisted.
enum class ConnectedAppCreateOperation { createEvent, createReminder, createDraft, createNote, createPage, createMemo };

// One reviewed way of creating one kind of item in one application over one transport.
struct ConnectedAppWriteAdapterDescriptor {
    ConnectedAppID app = ConnectedAppID::obsidian;
    ConnectedAppTransportKind transport = ConnectedAppTransportKind::localFile;
    ConnectedAppCreateOperation operation = ConnectedAppCreateOperation::createNote;
    // Success ends at the provider's acceptance: the result is always acceptedUnverified,
    // without evidence.
    bool providerAcceptanceOnly = false;
    // An unknown outcome may be settled later by reading the item back.
    bool supportsReadbackReconciliation = false;
    // An unknown outcome whose write named no item (a crash between the write and its record)
    // may be settled by finding the one item the write would have made, as the read-back does.
    bool supportsSearchReconciliation = false;

    bool operator==(const ConnectedAppWriteAdapterDescriptor&) const = default;
};

// The eight reviewed adapters (calendar events, reminders, mail drafts, notes, vault notes,
// Notion pages and Flomo memos over its MCP server or its webhook) and the profiles that lead
// to them. Things, Todoist, Gmail, Google Calendar and remote MCP servers have none: a confirmed
// voice-command outcome for them is not dispatched, a voice-workflow candidate is, without
// the evidence policy. Immutable tables; callable from any thread.
namespace ConnectedAppWriteAdapterCatalog {

std::optional<ConnectedAppWriteAdapterDescriptor> descriptor(
    ConnectedAppID app, ConnectedAppTransportKind transport, ConnectedAppCreateOperation operation);
// The adapter of a confirmed outcome: its execution location, profile, connector kind and tool
// must name one reviewed profile exactly.
std::optional<ConnectedAppWriteAdapterDescriptor> descriptor(const VoiceCommandConfirmedOutcome& outcome);
// What the outcome's adapter can read back of a write whose end is unknown (its two flags).
VoiceCommandReadBack readBack(const VoiceCommandConfirmedOutcome& outcome);
// The manifests, in order, whose connector kind and create tool are those of a reviewed profile.
QList<VoiceCommandOperationManifest> executableOperationManifests(const QList<VoiceCommandOperationManifest>& manifests);

} // namespace ConnectedAppWriteAdapterCatalog

// The adapter that will perform a candidate's write to a connector of `kind`, chosen before
// anything is written: none for a kind without an adapter; unsupportedWorkflowCapability (with
// the candidate's tool name) when the tool is not the kind's or the configured transport has no
// adapter. `flomoTransport` is the transport of the resolved Flomo connection (Flomo only; the
// caller resolves it first and passes its failure on).
Result<std::optional<ConnectedAppWriteAdapterDescriptor>, MCPClientManagerError> selectedConnectedAppWriteAdapter(
    VoiceWorkflowConnectorKind kind, std::optional<ConnectedAppTransportKind> configuredTransport,
    std::optional<ConnectedAppTransportKind> flomoTransport, const QString& candidateToolName);

// The result handed to the caller after a provider write, checked against the adapter's
// evidence rule: an acceptance-only adapter's result becomes acceptedUnverified without
// evidence; any other adapter's result must be createdVerified with an object and a container
// identifier, else invalidResponse (the write was issued: callers classify it as unknown).
Result<MCPDispatchResult, MCPClientManagerError> enforcingAdapterEvidencePolicy(
    MCPDispatchResult result, const std::optional<ConnectedAppWriteAdapterDescriptor>& descriptor);

} // namespace venkal
