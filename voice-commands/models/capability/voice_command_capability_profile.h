#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/workflows/voice_command_plan_values.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "voice-commands/models/capability/voice_command_operation_manifest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// The storable description, subject to approval, of one create operation of one connector. Its
// texts (contract, trust class, approval state, ...) are opaque to the client; nothing is
// checked beyond JSON types.
struct VoiceCommandCapabilityProfile {
    struct Operation {
        QString toolName;
        QString effectClass;
        QString schemaFingerprint;

        bool operator==(const Operation&) const = default;
        static JsonResult<Operation> decode(const QJsonValue& value, const QString& path);
        OrderedJsonObject encode() const;
    };

    // Only the mode is required; the others are written only when present.
    struct ProfileTargetContract {
        QString mode;
        std::optional<QString> targetToken;
        std::optional<QString> targetRevision;
        std::optional<QString> providerArgument;

        bool operator==(const ProfileTargetContract&) const = default;
        static JsonResult<ProfileTargetContract> decode(const QJsonValue& value, const QString& path);
        OrderedJsonObject encode() const;
    };

    struct ProfileResultContract {
        QString objectIDPath;
        QString readOperation;
        QString readObjectIDArgument;
        QStringList verifiedFields;

        bool operator==(const ProfileResultContract&) const = default;
        static JsonResult<ProfileResultContract> decode(const QJsonValue& value, const QString& path);
        OrderedJsonObject encode() const;
    };

    QString contract;
    QString profileID;
    QString connectorID;
    QString displayNameKey;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::remoteMCP;
    std::optional<QString> connectorInstanceID;
    QString trustClass;
    Operation operation;
    QList<VoiceCommandOutcomeKind> acceptedOutcomeKinds;
    QStringList requiredCanonicalFields;
    QStringList optionalCanonicalFields;
    QList<VoiceCommandFieldBinding> bindings;
    ProfileTargetContract targetContract;
    ProfileResultContract resultContract;
    QString executionLocation;
    QString capabilityRevision;
    QString approvalState;
    QString successEvidence;

    QString id() const { return profileID; }

    bool operator==(const VoiceCommandCapabilityProfile&) const = default;
    static JsonResult<VoiceCommandCapabilityProfile> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// A profile proposed under a contract before it is approved.
struct VoiceCommandCapabilityProfileDraft {
    QString contract;
    VoiceCommandCapabilityProfile profile;

    bool operator==(const VoiceCommandCapabilityProfileDraft&) const = default;
    static JsonResult<VoiceCommandCapabilityProfileDraft> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

} // namespace venkal
