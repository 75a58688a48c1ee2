#include "app/assistants/workspace/expression_input_preferences.h"

namespace venkal {

namespace {

JsonResult<bool> readInputPreferenceSwitch(const QJsonObject& object, const QString& key, bool fallback, const QString& path)
{
    const std::optional<QJsonValue> value = json::presentValue(object, key);
    if (!value)
        return fallback;
    if (!value->isBool())
        return Unexpected { json::typeMismatch(json::joinPath(path, key), "Bool") };
    return value->toBool();
}

template <class E> JsonResult<E> readInputPreferenceWord(const QJsonObject& object, const QString& key, E fallback, const QString& path)
{
    const std::optional<QJsonValue> value = json::presentValue(object, key);
    if (!value)
        return fallback;
    return json::readRawValue<E>(*value, json::joinPath(path, key));
}

} // namespace

QString transcriptionLanguageCode(ExpressionInputLanguage language)
{
    static const char* const codes[] = { "", "en", "es", "de", "fr", "pt", "it", "nl", "pl", "tr", "ru", "sv", "zh",
        "ja", "ko" };
    static_assert(std::size(codes) == caseCount<ExpressionInputLanguage>());
    return QString::fromLatin1(codes[static_cast<std::size_t>(language)]);
}

JsonResult<ExpressionInputPreferences> ExpressionInputPreferences::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    const ExpressionInputPreferences defaults;
    ExpressionInputPreferences read;
    VENKAL_JSON_TRY(multilingual, readInputPreferenceSwitch(object, QStringLiteral("multilingualInputEnabled"),
                                      defaults.multilingualInputEnabled, path));
    VENKAL_JSON_TRY(correction, readInputPreferenceSwitch(object, QStringLiteral("smartCorrectionEnabled"),
                                    defaults.smartCorrectionEnabled, path));
    VENKAL_JSON_TRY(sharing, readInputPreferenceSwitch(object, QStringLiteral("contextSharingEnabled"),
                                 defaults.contextSharingEnabled, path));
    VENKAL_JSON_TRY(consent, readInputPreferenceWord(object, QStringLiteral("correctionLearningConsent"),
                                 defaults.correctionLearningConsent, path));
    VENKAL_JSON_TRY(language, readInputPreferenceWord(object, QStringLiteral("inputLanguage"), defaults.inputLanguage, path));
    VENKAL_JSON_TRY(target, readInputPreferenceWord(object, QStringLiteral("translationTargetLanguage"),
                                defaults.translationTargetLanguage, path));
    read.multilingualInputEnabled = multilingual;
    read.smartCorrectionEnabled = correction;
    read.contextSharingEnabled = sharing;
    read.correctionLearningConsent = consent;
    read.inputLanguage = language;
    read.translationTargetLanguage = target;
    for (const char* known : { "multilingualInputEnabled", "smartCorrectionEnabled", "contextSharingEnabled",
             "correctionLearningConsent", "inputLanguage", "translationTargetLanguage" })
        object.remove(QLatin1String(known));
    read.otherFields = object;
    return read;
}

QJsonObject ExpressionInputPreferences::toJson() const
{
    QJsonObject object = otherFields;
    object.insert(QStringLiteral("multilingualInputEnabled"), multilingualInputEnabled);
    object.insert(QStringLiteral("smartCorrectionEnabled"), smartCorrectionEnabled);
    object.insert(QStringLiteral("contextSharingEnabled"), contextSharingEnabled);
    object.insert(QStringLiteral("correctionLearningConsent"), rawValue(correctionLearningConsent));
    object.insert(QStringLiteral("inputLanguage"), rawValue(inputLanguage));
    object.insert(QStringLiteral("translationTargetLanguage"), rawValue(translationTargetLanguage));
    return object;
}

std::optional<TranslationTargetLanguage> ExpressionInputPreferences::preferredAgentOutputLanguage() const
{
    if (inputLanguage == ExpressionInputLanguage::automatic)
        return std::nullopt;
    return fromRawValue<TranslationTargetLanguage>(rawValue(inputLanguage));
}

QString ExpressionInputPreferences::transcriptionLanguageCode() const
{
    if (multilingualInputEnabled)
        return {};
    return venkal::transcriptionLanguageCode(inputLanguage);
}

} // namespace venkal
