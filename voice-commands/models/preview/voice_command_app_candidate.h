#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/workflows/voice_command_plan_values.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// One connected-application destination of an outcome, with what its write and read-back use.
struct VoiceCommandAppCandidate {
    QString profileID;
    QString connectorID;
    QString displayNameKey;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::appleNotes;
    std::optional<QString> connectorInstanceID;
    QString schemaFingerprint;
    QString toolName;
    QString capabilityRevision;
    QString destinationRevision;
    QString executionLocation;
    std::optional<QString> targetToken;
    std::optional<QString> targetProviderArgument;
    QString readToolName;
    QString objectIDPath;
    QString readObjectIDArgument;
    QStringList verifiedFields;
    QString successEvidence;
    QString routingSource;

    // profile:instance:token:capability revision, the parts joined unescaped (absent parts are
    // empty): the destination's identity in the picker and the reducer.
    QString id() const;

    bool operator==(const VoiceCommandAppCandidate&) const = default;
    static JsonResult<VoiceCommandAppCandidate> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

// The connector and target the request itself named. Its decoder is strict: exactly its four
// keys, each identity within its bounds.
struct VoiceCommandRequestedSelection {
    QString profileID;
    QString connectorID;
    std::optional<QString> connectorInstanceID;
    QString targetToken;

    bool operator==(const VoiceCommandRequestedSelection&) const = default;
    static JsonResult<VoiceCommandRequestedSelection> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

// The source value of one field that the user's edits of it are compared against.
struct VoiceCommandFieldEditBaseline {
    std::optional<VoiceCommandFieldValue> sourceValue;

    bool operator==(const VoiceCommandFieldEditBaseline&) const = default;
    static JsonResult<VoiceCommandFieldEditBaseline> decode(const QJsonValue& value, const QString& path);
    // "source_value" always, null without a value.
    OrderedJsonObject encode() const;
};

} // namespace venkal
