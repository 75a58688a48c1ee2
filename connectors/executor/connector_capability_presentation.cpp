// The capability presentation of a voice-command preview: which connected applications can take
// an item now, over which transport, into which targets.

#include "connectors/executor/connector_capability_presentation.h"

#include "app/workflows/connected_app_id.h"
#include "app/workflows/connected_app_transport_kind.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "connectors/apple-notes/notes_script_runner.h"
#include "connectors/executor/connected_app_receipt_classifier.h"
#include "connectors/executor/connected_app_write_adapter_catalog.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/providers/flomo/flomo_connection.h"
#include "voice-commands/models/capability/voice_command_operation_manifest_builder.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"
#include "voice-commands/models/capability/voice_command_remote_tool_fact.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"

#include <QSet>

#include <algorithm>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using Availability = VoiceCommandCapabilityAvailability;
using Transport = ConnectedAppTransportKind;

QStringList descriptorTokens(const VoiceWorkflowToolDescriptor& descriptor)
{
    QStringList tokens;
    if (descriptor.targetCatalog && !descriptor.targetCatalog->isEmpty()) {
        for (const VoiceWorkflowToolTargetDescriptor& target : *descriptor.targetCatalog)
            tokens.append(target.targetToken);
    } else if (descriptor.deviceDefaultTarget && !descriptor.deviceDefaultTarget->isEmpty()) {
        tokens.append(*descriptor.deviceDefaultTarget);
    }
    return tokens;
}

Transport fixedTransport(Kind kind)
{
    switch (kind) {
    case Kind::obsidianVault:
        return Transport::localFile;
    case Kind::appleMail:
    case Kind::appleNotes:
    case Kind::appleReminders:
    case Kind::appleCalendar:
    case Kind::thingsURLScheme:
        return Transport::nativeAPI;
    case Kind::todoistAPI:
    case Kind::notionAPI:
    case Kind::gmailAPI:
    case Kind::googleCalendarAPI:
        return Transport::oauthAPI;
    case Kind::flomoMCP:
    case Kind::remoteMCP:
        break;
    }
    return Transport::mcp;
}

} // namespace

VoiceCommandCapabilityAvailability MCPClientManager::previewAvailability(
    const VoiceWorkflowConnectorConfig& connector, bool hasDescriptor, bool hasTargets)
{
    switch (connector.kind) {
    case Kind::appleCalendar:
        return !hasDescriptor ? Availability::permissionRequired : hasTargets ? Availability::ready : Availability::chooseTarget;
    case Kind::appleMail:
        return !hasDescriptor ? Availability::reconnectRequired : hasTargets ? Availability::ready : Availability::chooseTarget;
    case Kind::appleReminders:
        return hasDescriptor && hasTargets ? Availability::ready : Availability::permissionRequired;
    case Kind::appleNotes:
        return hasDescriptor ? Availability::ready : Availability::permissionRequired;
    case Kind::obsidianVault:
    case Kind::thingsURLScheme:
    case Kind::gmailAPI:
    case Kind::googleCalendarAPI:
        return hasDescriptor ? Availability::ready : Availability::temporarilyUnavailable;
    case Kind::flomoMCP:
    case Kind::todoistAPI:
    case Kind::notionAPI:
    case Kind::remoteMCP:
        break;
    }
    return hasDescriptor ? Availability::ready : Availability::reconnectRequired;
}

QList<VoiceCommandCapabilityConnection> MCPClientManager::applyingPreferredTransports(
    QList<VoiceCommandCapabilityConnection> entries, const QMap<ConnectedAppID, ConnectedAppTransportKind>& explicitPreferences)
{
    QList<ConnectedAppID> apps;
    for (const VoiceCommandCapabilityConnection& entry : std::as_const(entries)) {
        if (!apps.contains(entry.appID))
            apps.append(entry.appID);
    }
    QSet<QString> preferred;
    for (const ConnectedAppID app : std::as_const(apps)) {
        QList<const VoiceCommandCapabilityConnection*> ready;
        QSet<ConnectedAppTransportKind> transports;
        for (const VoiceCommandCapabilityConnection& entry : std::as_const(entries)) {
            if (entry.appID == app && entry.availability == Availability::ready) {
                ready.append(&entry);
                transports.insert(entry.transportKind);
            }
        }
        if (ready.isEmpty())
            continue;
        const auto found = explicitPreferences.constFind(app);
        const std::optional<ConnectedAppTransportKind> chosen = ConnectedAppTransportSelectionPolicy::resolve(
            found == explicitPreferences.constEnd() ? std::nullopt : std::optional(*found), transports);
        if (!chosen)
            continue;
        for (const VoiceCommandCapabilityConnection* entry : std::as_const(ready)) {
            if (entry->transportKind == *chosen) {
                preferred.insert(entry->connectorInstanceID);
                break;
            }
        }
    }
    for (VoiceCommandCapabilityConnection& entry : entries)
        entry.isPreferredTransport = preferred.contains(entry.connectorInstanceID);
    return entries;
}

QCoro::Task<VoiceCommandCapabilityPresentation> MCPClientManager::voiceCommandPreviewCapabilityPresentation(
    QList<VoiceWorkflowConnectorConfig> connectors, QMap<ConnectedAppID, ConnectedAppTransportKind> preferredTransports,
    InterfaceLanguage language) const
{
    auto fetching = toolCatalog(connectors, true);
    const QList<VoiceWorkflowToolDescriptor> catalog = co_await fetching;

    VoiceCommandCapabilityPresentation presentation;
    for (const VoiceWorkflowToolDescriptor& descriptor : catalog) {
        if (!descriptor.targetCatalog)
            continue;
        for (const VoiceWorkflowToolTargetDescriptor& target : *descriptor.targetCatalog) {
            const QString detail = target.detailLabel.value_or(QString()).trimmed();
            // The unfiled notes' name is the program's own, not the store's: said in the person's
            // language, as the store itself shows that list.
            const bool unfiledNotes = std::any_of(descriptor.localTargetBindings.cbegin(), descriptor.localTargetBindings.cend(),
                [&](const VoiceWorkflowLocalTargetBinding& binding) {
                    return binding.targetToken == target.targetToken && binding.targetContainerID == DesktopNotesIdentifiers::unfiledBinding();
                });
            const QString label = unfiledNotes ? DesktopNotesIdentifiers::shownUnfiledFolderName(language) : target.displayLabel;
            presentation.targetLabels.insert(target.targetToken, detail.isEmpty() ? label : label + QStringLiteral(" \u00B7 ") + detail);
        }
    }

    QList<VoiceCommandCapabilityConnection> entries;
    for (const VoiceWorkflowConnectorConfig& connector : std::as_const(connectors)) {
        if (!connector.isEnabled)
            continue;
        const QString connectorID = connector.id.toString(QUuid::WithoutBraces).toLower();
        const QString revision = destinationRevision(connector);
        QStringList tokens;
        QSet<QString> defaults;
        bool hasDescriptor = false;
        for (const VoiceWorkflowToolDescriptor& descriptor : catalog) {
            if (descriptor.serverID.compare(connectorID, Qt::CaseInsensitive) != 0)
                continue;
            hasDescriptor = true;
            tokens.append(descriptorTokens(descriptor));
            if (descriptor.deviceDefaultTarget)
                defaults.insert(*descriptor.deviceDefaultTarget);
        }

        QList<VoiceCommandOperationManifest> manifests;
        if (connector.kind == Kind::remoteMCP) {
            auto listing = voiceCommandRemoteToolFacts(connector);
            const Outcome<QList<VoiceCommandRemoteToolFact>> facts = co_await listing;
            // A server that cannot list its tools is still presented, without manifests.
            if (facts) {
                manifests = ConnectedAppWriteAdapterCatalog::executableOperationManifests(
                    VoiceCommandOperationManifestBuilder::candidates(connectorID, revision, *facts));
            }
            for (const VoiceCommandOperationManifest& manifest : std::as_const(manifests))
                tokens.append(manifest.targetContract.targetToken);
            hasDescriptor = hasDescriptor || !manifests.isEmpty();
        }
        tokens.removeDuplicates();
        std::sort(tokens.begin(), tokens.end());

        Transport transport = fixedTransport(connector.kind);
        if (connector.kind == Kind::flomoMCP) {
            auto resolving = flomoConnection(connector);
            const Outcome<FlomoConnection> connection = co_await resolving;
            transport = connection && connection->kind == FlomoConnection::Kind::webhook ? Transport::webhook : Transport::mcp;
            if (hasDescriptor) {
                tokens = { QStringLiteral("flomo.default") };
                defaults = { QStringLiteral("flomo.default") };
            }
        }

        VoiceCommandCapabilityConnection entry;
        entry.connectorInstanceID = connectorID;
        entry.connectorKind = connector.kind;
        entry.appID = connectedAppID(connector.kind);
        entry.transportKind = transport;
        entry.enabled = true;
        entry.availability = previewAvailability(connector, hasDescriptor, !tokens.isEmpty());
        entry.destinationRevision = revision;
        entry.targetTokens = tokens;
        if (defaults.size() == 1 && tokens.contains(*defaults.constBegin()))
            entry.defaultTargetToken = *defaults.constBegin();
        entry.operationManifests = manifests;
        entries.append(std::move(entry));
    }
    presentation.snapshot = VoiceCommandCapabilitySnapshotBuilder::build(applyingPreferredTransports(entries, preferredTransports));
    co_return presentation;
}

} // namespace venkal
