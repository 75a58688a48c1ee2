#include "voice-commands/backend/studio_preference_options.h"

#include "app/storage/raw_value_enum.h"
#include "voice-commands/models/preview/voice_command_field_value.h"

#include <QJsonArray>
#include <QJsonObject>

namespace venkal {

JsonResult<StudioPreferenceOption> StudioPreferenceOption::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    const auto text = [&](const char* key) {
        return json::readRequired(object, QLatin1String(key), path, json::readString);
    };
    VENKAL_JSON_TRY(kindText, text("outcome_kind"));
    const std::optional<VoiceCommandOutcomeKind> kind = fromRawValue<VoiceCommandOutcomeKind>(kindText);
    if (!kind)
        return Unexpected { json::dataCorrupted(json::joinPath(path, QStringLiteral("outcome_kind")),
            QStringLiteral("Unknown outcome kind")) };
    VENKAL_JSON_TRY(profileID, text("profile_id"));
    VENKAL_JSON_TRY(connectorID, text("connector_id"));
    VENKAL_JSON_TRY(connectorInstanceID, text("connector_instance_id"));
    VENKAL_JSON_TRY(capabilityRevision, text("capability_revision"));
    VENKAL_JSON_TRY(targetToken, text("target_token"));
    return StudioPreferenceOption { *kind, profileID, connectorID, connectorInstanceID, capabilityRevision, targetToken };
}

JsonResult<StudioPreferenceOptionsResponse> StudioPreferenceOptionsResponse::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(written, json::readRequired(object, QStringLiteral("contract"), path, json::readString));
    if (written != QLatin1String(contract))
        return Unexpected { json::dataCorrupted(json::joinPath(path, QStringLiteral("contract")),
            QStringLiteral("Unsupported preference options contract")) };
    VENKAL_JSON_TRY(list, json::readRequired(object, QStringLiteral("options"), path, json::readArray));
    StudioPreferenceOptionsResponse response;
    for (qsizetype index = 0; index < list.size(); ++index) {
        VENKAL_JSON_TRY(option, StudioPreferenceOption::decode(list.at(index),
                                    json::joinPath(json::joinPath(path, QStringLiteral("options")), QString::number(index))));
        response.options.append(std::move(option));
    }
    return response;
}

} // namespace venkal
