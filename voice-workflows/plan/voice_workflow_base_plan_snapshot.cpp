#include "voice-workflows/plan/voice_workflow_base_plan_snapshot.h"

#include "voice-workflows/plan/voice_workflow_plan_response.h"

#include <QJsonDocument>

#include <cmath>

namespace venkal {

namespace {

constexpr const char* kReceiptVersion = "venkal.voice-workflow-plan-receipt.v1";
constexpr const char* kReceiptAlgorithm = "HMAC-SHA256";

// The top-level object's member, or nothing when the value is no object, an empty one, or
// lacks the key.
const VoiceWorkflowJSONValue* topLevelMember(const VoiceWorkflowJSONValue& value, const QString& key)
{
    const VoiceWorkflowJSONValue::Object* object = value.object();
    if (!object || object->isEmpty())
        return nullptr;
    const auto found = object->constFind(key);
    return found == object->constEnd() ? nullptr : &*found;
}

bool isString(const VoiceWorkflowJSONValue::Object& object, const char* key, const char* expected = nullptr)
{
    const auto found = object.constFind(QLatin1String(key));
    if (found == object.constEnd() || !found->string())
        return false;
    return expected ? *found->string() == QLatin1String(expected) : !found->string()->isEmpty();
}

} // namespace

VoiceWorkflowBasePlanSnapshot VoiceWorkflowBasePlanSnapshot::fromWorkflow(const VoiceWorkflowWorkflow& workflow)
{
    const QJsonDocument document = QJsonDocument::fromJson(workflow.encode().toJson());
    if (!document.isObject())
        return {};
    auto tree = VoiceWorkflowJSONValue::decode(document.object());
    if (!tree)
        return {};
    return { std::move(tree).value() };
}

QString VoiceWorkflowBasePlanSnapshot::catalogFingerprint() const
{
    const VoiceWorkflowJSONValue* member = topLevelMember(value, QStringLiteral("catalog_fingerprint"));
    return member && member->string() ? *member->string() : QString();
}

std::optional<qint64> VoiceWorkflowBasePlanSnapshot::integerValue(const QString& key) const
{
    const VoiceWorkflowJSONValue* member = topLevelMember(value, key);
    if (!member)
        return std::nullopt;
    if (auto integer = member->integer())
        return integer;
    if (auto number = member->number()) {
        if (std::isfinite(*number) && *number == std::floor(*number) && *number >= -9223372036854775808.0
            && *number < 9223372036854775808.0)
            return static_cast<qint64>(*number);
    }
    return std::nullopt;
}

std::optional<VoiceWorkflowResolutionReceipt> VoiceWorkflowBasePlanSnapshot::validatedResolutionReceipt() const
{
    const VoiceWorkflowJSONValue* member = topLevelMember(value, QStringLiteral("integrity_receipt"));
    if (!member || !member->object() || member->object()->isEmpty())
        return std::nullopt;
    const VoiceWorkflowJSONValue::Object& receipt = *member->object();
    if (!isString(receipt, "version", kReceiptVersion) || !isString(receipt, "algorithm", kReceiptAlgorithm))
        return std::nullopt;
    if (!isString(receipt, "key_id") || !isString(receipt, "environment") || !isString(receipt, "signature"))
        return std::nullopt;
    // Only integers count: 1e300 or 2^63 are doubles here and never reach integer arithmetic.
    const std::optional<qint64> issued = receipt.value(QStringLiteral("issued_at")).integer();
    const std::optional<qint64> expires = receipt.value(QStringLiteral("expires_at")).integer();
    if (!issued || !expires || *issued <= 0 || *issued >= *expires)
        return std::nullopt;
    return VoiceWorkflowResolutionReceipt { *issued, *expires };
}

VoiceWorkflowResolutionAuthorizationState VoiceWorkflowBasePlanSnapshot::resolutionAuthorizationState(const QDateTime& at) const
{
    const auto receipt = validatedResolutionReceipt();
    if (!receipt)
        return VoiceWorkflowResolutionAuthorizationState::invalid;
    // Compared in whole seconds (rounded down), so that no expiry converts to an overflowing
    // millisecond count: at or after the expiry second is expired.
    const qint64 milliseconds = at.toMSecsSinceEpoch();
    const qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    return seconds >= receipt->expiresAt ? VoiceWorkflowResolutionAuthorizationState::expired
                                         : VoiceWorkflowResolutionAuthorizationState::authorized;
}

} // namespace venkal
