#include "voice-commands/models/capability/studio_preference_option.h"

#include "voice-commands/models/preview/voice_command_field_value.h"
#include "voice-commands/models/voice_command_coding.h"

#include <QJsonArray>
#include <QJsonObject>

namespace venkal {

using namespace voice_command_coding;

JsonResult<StudioPreferenceOption> StudioPreferenceOption::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(kindValue, json::requiredValue(object, QStringLiteral("outcome_kind"), path));
    VENKAL_JSON_TRY(kind, json::readRawValue<VoiceCommandOutcomeKind>(kindValue, json::joinPath(path, QStringLiteral("outcome_kind"))));
    VENKAL_JSON_TRY(profileID, requiredString(object, QStringLiteral("profile_id"), path));
    VENKAL_JSON_TRY(connectorID, requiredString(object, QStringLiteral("connector_id"), path));
    VENKAL_JSON_TRY(connectorInstanceID, requiredString(object, QStringLiteral("connector_instance_id"), path));
    VENKAL_JSON_TRY(capabilityRevision, requiredString(object, QStringLiteral("capability_revision"), path));
    VENKAL_JSON_TRY(targetToken, requiredString(object, QStringLiteral("target_token"), path));
    return StudioPreferenceOption { kind, profileID, connectorID, connectorInstanceID, capabilityRevision, targetToken };
}

JsonResult<StudioPreferenceOptionsResponse> StudioPreferenceOptionsResponse::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(contract, requiredString(object, QStringLiteral("contract"), path));
    if (contract != QLatin1String(contractName)) {
        return Unexpected { json::dataCorrupted(
            json::joinPath(path, QStringLiteral("contract")), QStringLiteral("Unsupported preference options contract")) };
    }
    VENKAL_JSON_TRY(list, json::requiredValue(object, QStringLiteral("options"), path));
    VENKAL_JSON_TRY(options, decodeList<StudioPreferenceOption>(list, json::joinPath(path, QStringLiteral("options")),
                                 [](const QJsonValue& element, const QString& elementPath) {
                                     return StudioPreferenceOption::decode(element, elementPath);
                                 }));
    return StudioPreferenceOptionsResponse { options };
}

} // namespace venkal
