#pragma once

#include "app/home/home_savings_observation.h"
#include "app/localization/interface_language.h"
#include "app/storage/json_decoding.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/confirmation/voice_command_preview_mutation.h"
#include "voice-commands/models/confirmation/voice_command_request_correction.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"
#include "voice-commands/models/voice_command_preview_source_context.h"
#include "voice-commands/recovery/voice_command_preview_recovery_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The plaintext of an encrypted preview snapshot and the context records it carries. Their own
// keys are their field names; a date is a number of seconds since 2001-01-01 UTC, a UUID its
// upper-case text; an absent value is left out and a null reads as absent; unknown keys are
// ignored. The records of the preview contract inside keep their own JSON forms.

namespace venkal {

// How the preview's dates and texts are read and shown.
struct VoiceCommandPreviewFormattingContext {
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    QString timeZoneIdentifier;
    std::optional<VoiceCommandPreviewSourceContext> sourceContext;
    std::optional<double> savingsPreparationSeconds;
    // Kept whole until the items are created.
    std::optional<HomeSavingsObservation::PreparedWorkflow> preparedSavings;

    bool operator==(const VoiceCommandPreviewFormattingContext&) const = default;
};

// A pending check of the plan against a new capability snapshot.
struct VoiceCommandPreviewRequalification {
    VoiceCommandPreviewPlan basePlan;
    QString clientMutationID;
    VoiceCommandCapabilitySnapshot capabilitySnapshot;
    QList<VoiceCommandAppPreference> appPreferences;
    std::optional<QMap<QString, QString>> targetLabels;

    bool operator==(const VoiceCommandPreviewRequalification&) const = default;
};

// One snapshot: a shown preview, a draft, a submission on its way or a confirmed plan.
struct VoiceCommandPreviewRecoverySnapshot {
    QDateTime createdAt;
    QString accountScopeDigest;
    QString environment;
    std::optional<QUuid> agentID;
    std::optional<VoiceCommandPreviewFormattingContext> formattingContext;
    std::optional<QList<VoiceCommandPreviewMutation>> pendingMutations;
    std::optional<VoiceCommandPreviewPlan> previewPlan;
    std::optional<VoiceCommandConfirmedPlan> confirmedPlan;
    std::optional<VoiceCommandConfirmPreviewRequest> submission;
    std::optional<VoiceCommandPreviewRequalification> requalification;
    std::optional<VoiceCommandPendingRequestCorrection> requestCorrection;
    std::optional<QSet<QString>> automaticallyExcludedOutcomeIDs;
    std::optional<QList<VoiceCommandPreviewMutation>> scopeMutations;
    std::optional<QList<VoiceCommandPreviewOutcome>> notCreatedOutcomes;
    std::optional<QList<VoiceCommandPreviewAttentionItem>> notCreatedAttentionItems;
    std::optional<QList<VoiceCommandSourceInput>> sourceInputs;
    std::optional<QList<VoiceCommandPreviewOutcome>> canonicalOutcomes;

    bool operator==(const VoiceCommandPreviewRecoverySnapshot&) const = default;

    // Exactly one of the two plans; a requalification of the preview plan alone; a submission
    // that is the preview plan's at its version with the pending mutations (and the confirmation
    // mutations of the scope). The writer and the reader hold a snapshot to all three.
    bool satisfiesInvariants() const;

    // Compact JSON; nothing when a number in it is not finite.
    std::optional<QByteArray> encode() const;
    static JsonResult<VoiceCommandPreviewRecoverySnapshot> decode(const QByteArray& document);

    // SHA-256 of the account scope's UTF-8 bytes, 64 lower-case hexadecimal digits. The scope
    // itself is never written.
    static QString scopeDigest(const QString& accountScope);
};

} // namespace venkal
