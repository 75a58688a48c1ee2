#pragma once

#include "app/storage/ordered_json_writer.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/capability/voice_command_operation_manifest.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"
#include "voice-commands/models/confirmation/voice_command_request_correction.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// The JSON body of every preview operation of the planning function. Absent members are left
// out, never written as null; embedded records are written in their own JSON forms.
struct PreviewEndpointPayload {
    // The entry point and capabilities of the voice-command surface; the cast client rewrites
    // both before sending.
    static constexpr const char* voiceEntryPoint = "voice_quick_command";
    static QStringList voiceClientCapabilities();

    QString entryPoint = QString::fromLatin1(voiceEntryPoint);
    std::optional<QString> sourceText;
    std::optional<QString> userInstruction;
    std::optional<QString> sourceRevision;
    std::optional<QString> instructionRevision;
    std::optional<QString> correctionText;
    std::optional<QStringList> correctionOutcomeIDs;
    std::optional<QStringList> correctionAttentionIDs;
    std::optional<VoiceCommandPreviewPlan> correctionCandidate;
    std::optional<VoiceCommandRequestCorrectionReceipt> correctionReceipt;
    QString operation;
    std::optional<QString> transcript;
    std::optional<QString> runID;
    std::optional<QString> interfaceLanguage;
    std::optional<QString> inputLanguage;
    std::optional<QString> currentDateTime;
    std::optional<QString> currentTimeZone;
    std::optional<QString> currentLocale;
    std::optional<VoiceCommandCapabilitySnapshot> capabilitySnapshot;
    std::optional<QList<VoiceCommandAppPreference>> appPreferences;
    std::optional<VoiceCommandPreviewPlan> previewPlan;
    std::optional<VoiceCommandConfirmedPlan> confirmedPlan;
    std::optional<VoiceCommandPreviewPatch> patch;
    std::optional<qint64> previewVersion;
    std::optional<QString> planID;
    std::optional<qint64> baseVersion;
    std::optional<QList<VoiceCommandPreviewMutation>> mutations;
    std::optional<VoiceCommandOperationManifest> operationManifest;
    std::optional<QString> profileID;
    std::optional<QString> capabilityRevision;
    std::optional<QString> clientMutationID;
    QStringList clientCapabilities = voiceClientCapabilities();

    OrderedJsonObject encode() const;
    QByteArray toJson() const { return encode().toJson(); }
};

// The planning function's error body; every member optional, "message" unused. Anything that is
// not such an object is no error body.
struct VoiceCommandPreviewErrorPayload {
    std::optional<QString> error;
    std::optional<QString> errorCode;
    std::optional<bool> retryable;
    std::optional<bool> extraRetryable;
    std::optional<QString> diagnosticID;
    std::optional<QString> extraDiagnosticID;

    static std::optional<VoiceCommandPreviewErrorPayload> decode(const QByteArray& body);
};

} // namespace venkal
