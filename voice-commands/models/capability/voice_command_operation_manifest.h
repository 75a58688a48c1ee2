#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/workflows/voice_command_plan_values.h"
#include "voice-commands/models/preview/voice_command_field_value.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "voice-commands/models/capability/voice_command_json_value.h"

#include <QList>
#include <QString>
#include <QStringList>

// The records of an operation manifest: how one connector instance creates and reads back one
// kind of item. None checks its content; the builder and the snapshot judge it. Every key is
// required on decoding and written on encoding, in declaration order, never as null.

namespace venkal {

// The tool-annotation hints of a remote tool.
struct VoiceCommandToolAnnotations {
    bool readOnly = false;
    bool destructive = true;
    bool idempotent = false;
    bool openWorld = true;

    bool operator==(const VoiceCommandToolAnnotations&) const = default;
    static JsonResult<VoiceCommandToolAnnotations> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandToolOperation {
    QString toolName;
    VoiceCommandJSONValue inputSchema;
    VoiceCommandJSONValue outputSchema;
    VoiceCommandToolAnnotations annotations;

    bool operator==(const VoiceCommandToolOperation&) const = default;
    static JsonResult<VoiceCommandToolOperation> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

// One argument of the create tool and where its value comes from ("canonical.subject",
// "target.token", ...).
struct VoiceCommandFieldBinding {
    QString providerField;
    QString source;

    bool operator==(const VoiceCommandFieldBinding&) const = default;
    static JsonResult<VoiceCommandFieldBinding> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandTargetContract {
    QString mode;
    QString targetToken;
    QString targetRevision;
    QString providerArgument;

    bool operator==(const VoiceCommandTargetContract&) const = default;
    static JsonResult<VoiceCommandTargetContract> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandResultContract {
    QString objectIDPath;
    QString readObjectIDArgument;
    QStringList verifiedFields;

    bool operator==(const VoiceCommandResultContract&) const = default;
    static JsonResult<VoiceCommandResultContract> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandOperationManifest {
    static constexpr const char* contractName = "venkal.voice-command.operation-manifest.v1";

    QString contract;
    QString connectorInstanceID;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::remoteMCP;
    QString destinationRevision;
    VoiceCommandOutcomeKind outcomeKind = VoiceCommandOutcomeKind::note;
    QString effectClass;
    VoiceCommandToolOperation createOperation;
    VoiceCommandToolOperation readOperation;
    QList<VoiceCommandFieldBinding> bindings;
    VoiceCommandTargetContract targetContract;
    VoiceCommandResultContract resultContract;
    QString executionLocation;

    bool operator==(const VoiceCommandOperationManifest&) const = default;
    static JsonResult<VoiceCommandOperationManifest> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

JsonResult<QList<VoiceCommandFieldBinding>> decodeVoiceCommandFieldBindings(const QJsonValue& value, const QString& path);
OrderedJsonArray encodeVoiceCommandFieldBindings(const QList<VoiceCommandFieldBinding>& bindings);

} // namespace venkal
