#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/connected_app_id.h"
#include "app/workflows/voice_command_plan_values.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "voice-commands/models/capability/voice_command_operation_manifest.h"
#include "voice-commands/models/capability/voice_command_outcome_availability.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// What one configured connector instance offers, as the executor describes it.
struct VoiceCommandCapabilityConnection {
    QString connectorInstanceID;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::remoteMCP;
    ConnectedAppID appID = ConnectedAppID::remoteMCP;
    ConnectedAppTransportKind transportKind = ConnectedAppTransportKind::mcp;
    bool isPreferredTransport = false;
    bool enabled = false;
    VoiceCommandCapabilityAvailability availability = VoiceCommandCapabilityAvailability::ready;
    QString destinationRevision;
    QStringList targetTokens;
    std::optional<QString> defaultTargetToken;
    QList<VoiceCommandOperationManifest> operationManifests;

    bool operator==(const VoiceCommandCapabilityConnection&) const = default;
    static JsonResult<VoiceCommandCapabilityConnection> decode(const QJsonValue& value, const QString& path);
    // All eleven keys; "default_target_token" null when absent.
    OrderedJsonObject encode() const;
};

// The connections sent with every preview request, under
// "venkal.voice-command.capability-snapshot.v3".
struct VoiceCommandCapabilitySnapshot {
    static constexpr const char* contractName = "venkal.voice-command.capability-snapshot.v3";

    QString contract;
    QList<VoiceCommandCapabilityConnection> connections;

    bool operator==(const VoiceCommandCapabilitySnapshot&) const = default;
    static JsonResult<VoiceCommandCapabilitySnapshot> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

struct VoiceCommandCapabilitySnapshotBuilder {
    // The snapshot of the usable connections in their input order. Never fails: every
    // connection of an identifier given more than once is dropped (which one is meant cannot be
    // told), and so is every malformed one.
    static VoiceCommandCapabilitySnapshot build(const QList<VoiceCommandCapabilityConnection>& connections);
};

// The context a remembered application choice belongs to.
enum class VoiceCommandPreferenceContext { default_, work, personal };

template <> struct RawValueTable<VoiceCommandPreferenceContext> {
    static constexpr std::array<const char*, 3> names { "default", "work", "personal" };
};

// How a remembered application choice was made: from a verified creation, or by the user.
enum class VoiceCommandPreferenceSelectionMode { history, explicit_ };

template <> struct RawValueTable<VoiceCommandPreferenceSelectionMode> {
    static constexpr std::array<const char*, 2> names { "history", "explicit" };
};

// A remembered application choice for one kind of item.
struct VoiceCommandAppPreference {
    VoiceCommandOutcomeKind outcomeKind = VoiceCommandOutcomeKind::note;
    QString profileID;
    QString connectorID;
    QString connectorInstanceID;
    QString capabilityRevision;
    QString targetToken;
    VoiceCommandPreferenceContext context = VoiceCommandPreferenceContext::default_;
    VoiceCommandPreferenceSelectionMode selectionMode = VoiceCommandPreferenceSelectionMode::history;

    bool operator==(const VoiceCommandAppPreference&) const = default;
    static JsonResult<VoiceCommandAppPreference> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

} // namespace venkal
