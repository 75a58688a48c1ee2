#include "voice-commands/models/capability/voice_command_outcome_availability.h"

#include "voice-commands/models/voice_command_coding.h"

namespace venkal {

using namespace voice_command_coding;

JsonResult<VoiceCommandOutcomeAvailability> VoiceCommandOutcomeAvailability::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(state, json::readRequired(object, QStringLiteral("state"), path,
                               json::readRawValue<VoiceCommandCapabilityAvailability>));
    VENKAL_JSON_TRY(action, optionalString(object, QStringLiteral("action"), path));
    VENKAL_JSON_TRY(reason, optionalString(object, QStringLiteral("reason"), path));
    VENKAL_JSON_TRY(options, json::readOptional(object, QStringLiteral("recovery_options"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandConnectionRecoveryOption>(list, listPath, VoiceCommandConnectionRecoveryOption::decode);
    }));
    return VoiceCommandOutcomeAvailability { state, action, reason, options.value_or(QList<VoiceCommandConnectionRecoveryOption> {}) };
}

OrderedJsonObject VoiceCommandOutcomeAvailability::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("state"), rawValue(state));
    if (!recoveryOptions.isEmpty())
        object.insert(QStringLiteral("recovery_options"),
            encodeList(recoveryOptions, [](const VoiceCommandConnectionRecoveryOption& option) { return option.encode(); }));
    object.insert(QStringLiteral("action"), nullableText(action));
    object.insert(QStringLiteral("reason"), nullableText(reason));
    return object;
}

} // namespace venkal
