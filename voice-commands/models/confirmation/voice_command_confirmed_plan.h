#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_command_plan_values.h"
#include "voice-commands/models/preview/voice_command_field_value.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace venkal {

// The backend's clock as a reply reported it, with the continuous-clock instants around the
// request. Never encoded: a plan read back from storage has none.
struct VoiceCommandServerTimeAnchor {
    double serverTime = 0; // seconds since 1970
    VoiceCommandContinuousInstant requestStartedAt;
    VoiceCommandContinuousInstant receivedAt;

    // The closed range of server times (seconds since 1970) the backend's clock lies in at
    // `at`: the reply's time was taken between sending and receiving, carried forward by the
    // time since. Nothing when the anchor or the instant cannot say.
    std::optional<std::pair<double, double>> bounds(VoiceCommandContinuousInstant at) const;

    bool operator==(const VoiceCommandServerTimeAnchor&) const = default;
};

// One item to create, with its exact destination, tool, read-back contract and content.
struct VoiceCommandConfirmedOutcome {
    QString outcomeID;
    VoiceCommandOutcomeKind kind = VoiceCommandOutcomeKind::note;
    QString profileID;
    QString connectorID;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::appleNotes;
    std::optional<QString> connectorInstanceID;
    QString toolName;
    QString schemaFingerprint;
    QString destinationRevision;
    std::optional<QString> targetToken;
    std::optional<QString> targetProviderArgument;
    QString capabilityRevision;
    QString executionLocation;
    QString readToolName;
    QString objectIDPath;
    QString readObjectIDArgument;
    QStringList verifiedFields;
    QString successEvidence;
    QMap<QString, VoiceCommandFieldValue> projectedFields;
    QString effectKey;

    bool operator==(const VoiceCommandConfirmedOutcome&) const = default;
    static JsonResult<VoiceCommandConfirmedOutcome> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

// What the receipt says about one outcome.
struct VoiceCommandConfirmationBinding {
    QString outcomeID;
    QString profileID;
    QString connectorID;
    std::optional<QString> connectorInstanceID;
    QString toolName;
    QString schemaFingerprint;
    QString destinationRevision;
    std::optional<QString> targetToken;
    QString capabilityRevision;
    QString projectionDigest;
    QString effectKey;

    bool operator==(const VoiceCommandConfirmationBinding&) const = default;
    static JsonResult<VoiceCommandConfirmationBinding> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

struct VoiceCommandConfirmedPlan;

// Why a receipt does not bind; the raw value is what callers log.
enum class VoiceCommandReceiptBindingFailure {
    metadata,
    accountMismatch,
    environmentMismatch,
    planMismatch,
    outcomeMismatch,
    notYetValid,
    expired,
    invalidLifetime,
    signatureShape,
    outcomeBinding,
    missingServerTime,
};

template <> struct RawValueTable<VoiceCommandReceiptBindingFailure> {
    static constexpr std::array<const char*, 11> names { "metadata", "accountMismatch", "environmentMismatch",
        "planMismatch", "outcomeMismatch", "notYetValid", "expired", "invalidLifetime", "signatureShape",
        "outcomeBinding", "missingServerTime" };
};

// The backend's signed receipt of a confirmation. The client checks its form and that it binds
// to this account, environment, plan and outcomes at the current server time; the signature
// itself is the backend's to verify.
struct VoiceCommandConfirmationReceipt {
    using BindingFailure = VoiceCommandReceiptBindingFailure;
    static constexpr const char* commandVersion = "venkal.voice-command.preview-receipt.v1";
    static constexpr const char* castVersion = "venkal.vurevov-uzed.preview-receipt.v1";
    static constexpr const char* castPolicyScope = "content_cast_preview_v1";

    QString version;
    QString algorithm;
    QString keyID;
    QString accountScopeDigest;
    QString environment;
    QString planID;
    qint64 previewVersion = 0;
    QString planDigest;
    QStringList orderedOutcomeIDs;
    QList<VoiceCommandConfirmationBinding> bindings;
    qint64 issuedAt = 0;
    qint64 expiresAt = 0;
    QString signature;
    std::optional<QString> policyScope;

    // The first of the checks that fails, in their fixed order, or nothing when the receipt
    // binds. `now` (seconds since 1970) replaces the plan's anchor when given; `at` is the
    // current continuous-clock instant the anchor is read at.
    std::optional<BindingFailure> bindingFailure(const VoiceCommandConfirmedPlan& plan, const QString& accountScope,
        const QString& environment, std::optional<double> now, VoiceCommandContinuousInstant at) const;

    // SHA-256 of the account scope's UTF-8 bytes, lowercase hexadecimal.
    static QString accountScopeDigestOf(const QString& accountScope);
    // 64 characters of 0-9 and a-f.
    static bool isHexDigest(const QString& text);
    // SHA-256 of the projected fields written canonically (keys sorted at every level, compact,
    // "/" unescaped, UTF-8), lowercase hexadecimal; an empty map hashes "{}".
    static std::optional<QString> projectionDigest(const QMap<QString, VoiceCommandFieldValue>& projectedFields);

    bool operator==(const VoiceCommandConfirmationReceipt&) const = default;
    static JsonResult<VoiceCommandConfirmationReceipt> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

// The backend's confirmed plan. Equality leaves the anchor out.
struct VoiceCommandConfirmedPlan {
    QString contract;
    QString runID;
    QString planID;
    qint64 previewVersion = 0;
    QString planDigest;
    QString confirmedAt;
    QList<VoiceCommandConfirmedOutcome> outcomes;
    std::optional<VoiceCommandConfirmationReceipt> confirmationReceipt;
    std::optional<QString> policyScope;
    std::optional<VoiceCommandServerTimeAnchor> serverTimeAnchor;

    bool operator==(const VoiceCommandConfirmedPlan& other) const;
    static JsonResult<VoiceCommandConfirmedPlan> decode(const QJsonValue& value, const QString& path = QString());
    static JsonResult<VoiceCommandConfirmedPlan> decode(const QByteArray& document);
    OrderedJsonObject encode() const;
};

// The reply of "validate_confirmation"; the anchor is set by the backend client.
struct VoiceCommandConfirmationValidationResponse {
    bool valid = false;
    std::optional<VoiceCommandServerTimeAnchor> serverTimeAnchor;

    static JsonResult<VoiceCommandConfirmationValidationResponse> decode(const QJsonValue& value, const QString& path = QString());
};

// The reply of "confirmation_status".
struct VoiceCommandConfirmationStatusResponse {
    bool accepted = false;

    static JsonResult<VoiceCommandConfirmationStatusResponse> decode(const QJsonValue& value, const QString& path = QString());
};

} // namespace venkal
