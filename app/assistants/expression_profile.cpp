#include "app/assistants/expression_profile.h"

namespace venkal {

namespace {

const QString displayNameKey = QStringLiteral("displayName");
const QString commonScenariosKey = QStringLiteral("commonScenarios");
const QString commonPlatformsKey = QStringLiteral("commonPlatforms");

} // namespace

JsonResult<ExpressionProfile> ExpressionProfile::decode(const QJsonValue& value, const QString& path)
{
    using namespace json;
    VENKAL_JSON_TRY(object, readObject(value, path));
    ExpressionProfile profile;
    for (auto [key, slot] : { std::pair { displayNameKey, &profile.displayName },
             std::pair { commonScenariosKey, &profile.commonScenarios },
             std::pair { commonPlatformsKey, &profile.commonPlatforms } }) {
        if (const auto v = presentValue(object, key)) {
            VENKAL_JSON_TRY(text, readString(*v, joinPath(path, key)));
            *slot = text;
        }
        object.remove(key);
    }
    profile.otherFields = object;
    return profile;
}

QJsonObject ExpressionProfile::toJson() const
{
    QJsonObject object = otherFields;
    object.insert(displayNameKey, displayName);
    object.insert(commonScenariosKey, commonScenarios);
    object.insert(commonPlatformsKey, commonPlatforms);
    return object;
}

ExpressionProfile ExpressionProfile::normalized() const
{
    ExpressionProfile copy = *this;
    copy.displayName = displayName.trimmed();
    copy.commonScenarios = commonScenarios.trimmed();
    copy.commonPlatforms = commonPlatforms.trimmed();
    for (const char* key : { "identity", "desiredTone", "samplePhrase" }) {
        const QJsonValue value = copy.otherFields.value(QLatin1String(key));
        if (value.isString())
            copy.otherFields.insert(QLatin1String(key), value.toString().trimmed());
    }
    return copy;
}

} // namespace venkal
