#pragma once

#include "app/localization/interface_language.h"
#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"
#include "voice-commands/models/voice_command_preview_source_context.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// The records of a request correction: the user rewrites the request behind part of a shown
// preview and the backend rebuilds that part. The backend's receipt is opaque to the client,
// which keeps it unchanged and sends it back with the acceptance.

namespace venkal {

// What an open correction editor covers; no JSON form.
struct VoiceCommandRequestCorrectionScope {
    QUuid id;
    QUuid sessionID;
    VoiceCommandPreviewPlan basePlan;
    QList<VoiceCommandPreviewMutation> mutations;
    QStringList outcomeIDs;
    QStringList attentionIDs;
    QString text;

    bool operator==(const VoiceCommandRequestCorrectionScope&) const = default;
};

// The prepare request as the store hands it to the planning client; no JSON form of its own.
struct VoiceCommandPrepareRequestCorrection {
    VoiceCommandPreviewPlan basePlan;
    QList<VoiceCommandPreviewMutation> mutations;
    QStringList outcomeIDs;
    QStringList attentionIDs;
    QString text;
    QString clientMutationID;
    VoiceCommandCapabilitySnapshot capabilitySnapshot;
    QList<VoiceCommandAppPreference> appPreferences;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    VoiceCommandPreviewSourceContext sourceContext;

    bool operator==(const VoiceCommandPrepareRequestCorrection&) const = default;
};

struct VoiceCommandRequestCorrectionReceipt {
    QString keyID;
    QString baseDigest;
    QString candidateDigest;
    QString clientMutationID;
    QString accountScopeDigest;
    QString environment;
    qint64 issuedAt = 0;
    qint64 expiresAt = 0;
    QString signature;

    bool operator==(const VoiceCommandRequestCorrectionReceipt&) const = default;
    static JsonResult<VoiceCommandRequestCorrectionReceipt> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// The answer of the prepare step: a candidate plan (validated like every plan) and its receipt.
struct VoiceCommandPreparedRequestCorrection {
    VoiceCommandPreviewPlan candidate;
    VoiceCommandRequestCorrectionReceipt receipt;

    bool operator==(const VoiceCommandPreparedRequestCorrection&) const = default;
    static JsonResult<VoiceCommandPreparedRequestCorrection> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// A correction waiting for acceptance, persisted with the draft. Its keys are its field names.
struct VoiceCommandPendingRequestCorrection {
    VoiceCommandPreviewPlan basePlan;
    VoiceCommandPreparedRequestCorrection prepared;
    QList<VoiceCommandPreviewMutation> retainedMutations;

    bool operator==(const VoiceCommandPendingRequestCorrection&) const = default;
    static JsonResult<VoiceCommandPendingRequestCorrection> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

} // namespace venkal
