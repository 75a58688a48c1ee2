// Reading and writing the stored settings document.

#include "app/settings/app_settings.h"
#include "app/storage/ordered_json_writer.h"

#include <type_traits>

namespace venkal {

namespace {

template <class E> JsonResult<E> requiredWord(const QJsonObject& object, const char* key, const QString& path)
{
    const QString name = QLatin1String(key);
    VENKAL_JSON_TRY(value, json::requiredValue(object, name, path));
    return json::readRawValue<E>(value, json::joinPath(path, name));
}

JsonResult<Hotkey> requiredShortcut(const QJsonObject& object, const QString& path)
{
    const QString name = QStringLiteral("shortcut");
    VENKAL_JSON_TRY(value, json::requiredValue(object, name, path));
    return Hotkey::decode(value, json::joinPath(path, name));
}

JsonResult<VoiceInputModuleSettings> decodeVoiceInput(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(style, requiredWord<WritingStyle>(object, "defaultStyle", path));
    VENKAL_JSON_TRY(shortcut, requiredShortcut(object, path));
    return VoiceInputModuleSettings { style, shortcut };
}

JsonResult<SmartReplyModuleSettings> decodeSmartReply(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(style, requiredWord<SmartReplyStyle>(object, "defaultStyle", path));
    VENKAL_JSON_TRY(shortcut, requiredShortcut(object, path));
    return SmartReplyModuleSettings { style, shortcut };
}

JsonResult<TranslationModuleSettings> decodeTranslation(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(language, requiredWord<TranslationTargetLanguage>(object, "targetLanguage", path));
    VENKAL_JSON_TRY(shortcut, requiredShortcut(object, path));
    return TranslationModuleSettings { language, shortcut };
}

JsonResult<LocalInputModuleSettings> decodeLocalInput(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(shortcut, requiredShortcut(object, path));
    return LocalInputModuleSettings { shortcut };
}

template <class R> struct ResultValue;
template <class T, class E> struct ResultValue<Result<T, E>> {
    using type = T;
};

template <class Decoder>
using DecodedType = typename ResultValue<std::invoke_result_t<Decoder, QJsonValue, QString>>::type;

// Decodes the key when present (JSON null counts as absent) with `decoder`.
template <class Decoder>
auto optionalKey(const QJsonObject& object, const char* key, Decoder decoder)
    -> JsonResult<std::optional<DecodedType<Decoder>>>
{
    using T = DecodedType<Decoder>;
    const QString name = QLatin1String(key);
    const auto value = json::presentValue(object, name);
    if (!value)
        return std::optional<T>();
    VENKAL_JSON_TRY(decoded, decoder(*value, name));
    return std::optional<T>(std::move(decoded));
}

} // namespace

JsonResult<AppSettings> AppSettings::decode(const QJsonObject& object, const QStringList& systemPreferredLanguages)
{
    const AppSettings launch = launchDefaults(systemPreferredLanguages);

    VENKAL_JSON_TRY(olderStyle, optionalKey(object, "selectedAIStyle", json::readRawValue<WritingStyle>));
    VENKAL_JSON_TRY(voiceInput, optionalKey(object, "voiceInputModule", decodeVoiceInput));
    VENKAL_JSON_TRY(olderReplyShortcut, optionalKey(object, "highEQReplyHotkey", Hotkey::decode));
    VENKAL_JSON_TRY(smartReply, optionalKey(object, "smartReplyModule", decodeSmartReply));
    VENKAL_JSON_TRY(translation, optionalKey(object, "translationModule", decodeTranslation));
    VENKAL_JSON_TRY(localInput, optionalKey(object, "localInputModule", decodeLocalInput));
    VENKAL_JSON_TRY(appearance, optionalKey(object, "appearanceMode", appearance_mode::decode));
    VENKAL_JSON_TRY(language, optionalKey(object, "interfaceLanguage", json::readRawValue<InterfaceLanguage>));
    VENKAL_JSON_TRY(locale, optionalKey(object, "localLocale", json::readString));
    VENKAL_JSON_TRY(base, optionalKey(object, "baseHotkey", Hotkey::decode));
    VENKAL_JSON_TRY(aiConfig, optionalKey(object, "aiConfig", [](const QJsonValue& value, const QString& path) {
        return value.isObject() ? AIConfig::decode(value.toObject(), path)
                                : JsonResult<AIConfig>(Unexpected { json::typeMismatch(path, "Dictionary") });
    }));
    VENKAL_JSON_TRY(
        rewriteConfig, optionalKey(object, "rewriteConfig", [](const QJsonValue& value, const QString& path) {
            return value.isObject()
                ? TextRewriteConfig::decode(value.toObject(), path)
                : JsonResult<TextRewriteConfig>(Unexpected { json::typeMismatch(path, "Dictionary") });
        }));

    AppSettings settings;
    settings.appearanceMode = appearance.value_or(TarvoAppearanceMode::light);
    settings.interfaceLanguage = language.value_or(launch.interfaceLanguage);
    settings.localLocale = locale.value_or(launch.localLocale);
    settings.baseHotkey = base.value_or(Hotkey::doubleTapCommand());
    // The older keys stand in only for a missing module object, as they were stored.
    settings.voiceInputModule = voiceInput.value_or(
        VoiceInputModuleSettings { olderStyle.value_or(WritingStyle::casual), VoiceInputModuleSettings {}.shortcut });
    settings.smartReplyModule = smartReply.value_or(SmartReplyModuleSettings {
        SmartReplyStyle::highEQ, olderReplyShortcut.value_or(SmartReplyModuleSettings {}.shortcut) });
    settings.translationModule = translation.value_or(TranslationModuleSettings {});
    settings.localInputModule = localInput.value_or(LocalInputModuleSettings {});
    settings.aiConfig = aiConfig.value_or(AIConfig::defaultValue());
    settings.rewriteConfig = rewriteConfig.value_or(TextRewriteConfig::defaultValue());
    return settings;
}

QByteArray AppSettings::encode() const
{
    OrderedJsonObject voice;
    voice.insert(QStringLiteral("defaultStyle"), rawValue(voiceInputModule.defaultStyle))
        .insert(QStringLiteral("shortcut"), voiceInputModule.shortcut.encode());
    OrderedJsonObject reply;
    reply.insert(QStringLiteral("defaultStyle"), rawValue(smartReplyModule.defaultStyle))
        .insert(QStringLiteral("shortcut"), smartReplyModule.shortcut.encode());
    OrderedJsonObject translation;
    translation.insert(QStringLiteral("targetLanguage"), rawValue(translationModule.targetLanguage))
        .insert(QStringLiteral("shortcut"), translationModule.shortcut.encode());
    OrderedJsonObject localInput;
    localInput.insert(QStringLiteral("shortcut"), localInputModule.shortcut.encode());

    OrderedJsonObject document;
    document.insert(QStringLiteral("localLocale"), localLocale)
        .insert(QStringLiteral("appearanceMode"), appearance_mode::storedName(appearanceMode))
        .insert(QStringLiteral("interfaceLanguage"), rawValue(interfaceLanguage))
        .insert(QStringLiteral("baseHotkey"), baseHotkey.encode())
        .insert(QStringLiteral("voiceInputModule"), std::move(voice))
        .insert(QStringLiteral("smartReplyModule"), std::move(reply))
        .insert(QStringLiteral("translationModule"), std::move(translation))
        .insert(QStringLiteral("localInputModule"), std::move(localInput))
        .insert(QStringLiteral("aiConfig"), aiConfig.encode())
        .insert(QStringLiteral("rewriteConfig"), rewriteConfig.encode());
    return document.toJson();
}

} // namespace venkal
