#pragma once

#include "voice-workflows/plan/voice_workflow_json_value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace venkal {

struct VoiceWorkflowWorkflow;

// Whether answers to a plan's questions may be sent now. `authorized` is also the state when no
// integrity check applies; `expired`: the receipt is valid but its expiry has been reached;
// `invalid`: the plan needs a receipt and has no valid one.
enum class VoiceWorkflowResolutionAuthorizationState { authorized, expired, invalid };

// The backend's integrity receipt of a served plan, as far as the client checks it (its shape
// and lifetime; the signature is the backend's to verify).
struct VoiceWorkflowResolutionReceipt {
    qint64 issuedAt = 0;
    qint64 expiresAt = 0;
    bool operator==(const VoiceWorkflowResolutionReceipt&) const = default;
};

// The plan the user saw: the served "workflow" object as a tree, encoded as that tree itself.
struct VoiceWorkflowBasePlanSnapshot {
    VoiceWorkflowJSONValue value = VoiceWorkflowJSONValue::fromObject({});

    // From a workflow record: encoded and read back, so it holds only what the record models
    // (no receipt, no unknown member); an empty object when that fails.
    static VoiceWorkflowBasePlanSnapshot fromWorkflow(const VoiceWorkflowWorkflow& workflow);

    // The top-level "catalog_fingerprint" when it is a string, else empty.
    QString catalogFingerprint() const;
    // A top-level integer, or a number with no fraction within the 64-bit range.
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<VoiceWorkflowResolutionReceipt> validatedResolutionReceipt() const;
    // `invalid` without a validated receipt; `expired` from the receipt's "expires_at" second
    // on; otherwise `authorized` (a receipt issued in the future included).
    VoiceWorkflowResolutionAuthorizationState resolutionAuthorizationState(const QDateTime& at) const;

    QJsonValue encode() const { return value.encode(); }
};

} // namespace venkal
