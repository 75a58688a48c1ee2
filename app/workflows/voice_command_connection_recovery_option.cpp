#include "app/workflows/voice_command_connection_recovery_option.h"

namespace venkal {

bool voiceCommandRecoveryActionConnects(VoiceCommandRecoveryAction action)
{
    switch (action) {
    case VoiceCommandRecoveryAction::connectApp:
    case VoiceCommandRecoveryAction::completeSetup:
    case VoiceCommandRecoveryAction::allowAccess:
    case VoiceCommandRecoveryAction::reconnect:
    case VoiceCommandRecoveryAction::chooseTarget:
        return true;
    case VoiceCommandRecoveryAction::retryCheck:
    case VoiceCommandRecoveryAction::refresh:
    case VoiceCommandRecoveryAction::remove:
        return false;
    }
    return false;
}

JsonResult<VoiceCommandConnectionRecoveryOption> VoiceCommandConnectionRecoveryOption::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(connector, json::readRequired(object, QStringLiteral("connector_id"), path, json::readString));
    VENKAL_JSON_TRY(instance, json::readOptional(object, QStringLiteral("connector_instance_id"), path, json::readString));
    VENKAL_JSON_TRY(action, json::readRequired(object, QStringLiteral("action"), path, json::readString));
    return VoiceCommandConnectionRecoveryOption { connector, instance, action };
}

OrderedJsonObject VoiceCommandConnectionRecoveryOption::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("connector_id"), connectorID);
    object.insert(QStringLiteral("connector_instance_id"),
        connectorInstanceID ? QJsonValue(*connectorInstanceID) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("action"), action);
    return object;
}

} // namespace venkal
