#include "app/assistants/workspace/expression_profile.h"

#include <QJsonDocument>

namespace venkal {

namespace {

const QString displayNameKey = QStringLiteral("displayName");
const QString identityKey = QStringLiteral("identity");
const QString commonScenariosKey = QStringLiteral("commonScenarios");
const QString commonPlatformsKey = QStringLiteral("commonPlatforms");
const QString desiredToneKey = QStringLiteral("desiredTone");
const QString samplePhraseKey = QStringLiteral("samplePhrase");
const QString avatarStyleKey = QStringLiteral("avatarStyle");

} // namespace

JsonResult<ExpressionProfile> ExpressionProfile::decode(const QJsonValue& value, const QString& path)
{
    using namespace json;
    VENKAL_JSON_TRY(object, readObject(value, path));
    ExpressionProfile profile;
    for (auto [key, slot] : { std::pair { displayNameKey, &profile.displayName }, std::pair { identityKey, &profile.identity },
             std::pair { commonScenariosKey, &profile.commonScenarios },
             std::pair { commonPlatformsKey, &profile.commonPlatforms }, std::pair { desiredToneKey, &profile.desiredTone },
             std::pair { samplePhraseKey, &profile.samplePhrase } }) {
        if (const auto v = presentValue(object, key)) {
            VENKAL_JSON_TRY(text, readString(*v, joinPath(path, key)));
            *slot = text;
        }
        object.remove(key);
    }
    if (const auto v = presentValue(object, avatarStyleKey)) {
        VENKAL_JSON_TRY(text, readString(*v, joinPath(path, avatarStyleKey)));
        const std::optional<VenkalProfileAvatarStyle> style = VenkalProfileAvatarStyles::fromRawValue(text);
        if (!style)
            return Unexpected { dataCorrupted(
                joinPath(path, avatarStyleKey), QStringLiteral("Cannot initialize from invalid String value")) };
        profile.avatarStyle = *style;
    }
    object.remove(avatarStyleKey);
    profile.otherFields = object;
    return profile;
}

QJsonObject ExpressionProfile::toJson() const
{
    QJsonObject object = otherFields;
    object.insert(displayNameKey, displayName);
    object.insert(identityKey, identity);
    object.insert(commonScenariosKey, commonScenarios);
    object.insert(commonPlatformsKey, commonPlatforms);
    object.insert(desiredToneKey, desiredTone);
    object.insert(samplePhraseKey, samplePhrase);
    object.insert(avatarStyleKey, VenkalProfileAvatarStyles::rawValue(avatarStyle));
    return object;
}

ExpressionProfile ExpressionProfile::normalized() const
{
    ExpressionProfile copy = *this;
    for (QString* text : { &copy.displayName, &copy.identity, &copy.commonScenarios, &copy.commonPlatforms,
             &copy.desiredTone, &copy.samplePhrase })
        *text = text->trimmed();
    return copy;
}

bool ExpressionProfile::isEmpty() const
{
    return displayName.trimmed().isEmpty() && identity.trimmed().isEmpty() && samplePhrase.trimmed().isEmpty();
}

std::optional<QString> ExpressionProfile::profileContextJSONString() const
{
    const ExpressionProfile trimmed = normalized();
    if (trimmed.isEmpty())
        return std::nullopt;
    QJsonObject payload;
    for (auto [key, text] : { std::pair { displayNameKey, trimmed.displayName }, std::pair { identityKey, trimmed.identity },
             std::pair { samplePhraseKey, trimmed.samplePhrase } }) {
        if (!text.isEmpty())
            payload.insert(key, text);
    }
    // Keys come out sorted. The digest's agreed form escapes "/" as "\/"; here a "/" can only
    // stand inside a string.
    QString text = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    text.replace(QLatin1Char('/'), QLatin1String("\\/"));
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace venkal
