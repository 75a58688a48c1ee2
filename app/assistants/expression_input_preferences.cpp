#include "app/assistants/expression_input_preferences.h"

#include "app/assistants/expression_workspace.h"

namespace venkal {

namespace {

const QString inputPreferencesKey = QStringLiteral("inputPreferences");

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
    return read;
}

QJsonObject ExpressionInputPreferences::toJson() const
{
    return QJsonObject { { QStringLiteral("multilingualInputEnabled"), multilingualInputEnabled },
        { QStringLiteral("smartCorrectionEnabled"), smartCorrectionEnabled },
        { QStringLiteral("contextSharingEnabled"), contextSharingEnabled },
        { QStringLiteral("correctionLearningConsent"), rawValue(correctionLearningConsent) },
        { QStringLiteral("inputLanguage"), rawValue(inputLanguage) },
        { QStringLiteral("translationTargetLanguage"), rawValue(translationTargetLanguage) } };
}

ExpressionInputPreferences ExpressionInputPreferences::of(const ExpressionWorkspace& workspace)
{
    const QJsonValue stored = workspace.otherFields.value(inputPreferencesKey);
    if (stored.isUndefined() || stored.isNull())
        return {};
    return decode(stored, inputPreferencesKey).valueOr(ExpressionInputPreferences {});
}

ExpressionWorkspace ExpressionInputPreferences::storedIn(const ExpressionWorkspace& workspace) const
{
    ExpressionWorkspace copy = workspace;
    QJsonObject object = workspace.otherFields.value(inputPreferencesKey).toObject();
    const QJsonObject written = toJson();
    for (auto it = written.begin(); it != written.end(); ++it)
        object.insert(it.key(), it.value());
    copy.otherFields.insert(inputPreferencesKey, object);
    return copy;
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
