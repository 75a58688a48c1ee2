#include "app/settings/app_settings.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QJsonObject parse(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

TEST(AppSettingsTest, LaunchDefaultsFollowPreferredLanguages)
{
    struct Case {
        QStringList preferred;
        InterfaceLanguage language;
        const char* locale;
    };
    const Case cases[] = {
        { {}, InterfaceLanguage::english, "en-US" },
        { { "it-IT", "de" }, InterfaceLanguage::german, "de-DE" },
        { { "fr-CA" }, InterfaceLanguage::french, "fr-CA" },
        { { "zh_TW" }, InterfaceLanguage::chinese, "zh-TW" },
        { { "zh-Hans-CN" }, InterfaceLanguage::chinese, "zh-Hans-CN" },
        { { " pt_BR \n" }, InterfaceLanguage::portuguese, "pt-BR" },
        { { "ko" }, InterfaceLanguage::korean, "ko-KR" },
        { { "it", "sv-SE" }, InterfaceLanguage::english, "en-US" },
    };
    for (const Case& c : cases) {
        const AppSettings settings = AppSettings::launchDefaults(c.preferred);
        EXPECT_EQ(settings.interfaceLanguage, c.language) << c.preferred.join(',').toStdString();
        EXPECT_EQ(settings.localLocale, QLatin1String(c.locale)) << c.preferred.join(',').toStdString();
    }
    const AppSettings defaults = AppSettings::launchDefaults({});
    EXPECT_EQ(defaults.voiceInputModule.defaultStyle, WritingStyle::concise);
    EXPECT_EQ(defaults.appearanceMode, TarvoAppearanceMode::light);
    EXPECT_EQ(defaults.aiConfig, AIConfig::defaultValue());
    EXPECT_EQ(defaults.rewriteConfig, TextRewriteConfig::defaultValue());
}

TEST(AppSettingsTest, EmptyDocumentTakesTheMissingKeyValues)
{
    const auto decoded = AppSettings::decode(QJsonObject {}, { "ja-JP" });
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    const AppSettings& settings = decoded.value();
    EXPECT_EQ(settings.appearanceMode, TarvoAppearanceMode::light);
    EXPECT_EQ(settings.interfaceLanguage, InterfaceLanguage::japanese);
    EXPECT_EQ(settings.localLocale, "ja-JP");
    EXPECT_EQ(settings.baseHotkey, Hotkey::doubleTapCommand());
    // A stored document without the module is older than the concise default.
    EXPECT_EQ(settings.voiceInputModule.defaultStyle, WritingStyle::casual);
    EXPECT_EQ(settings.voiceInputModule.shortcut, Hotkey::modifierChord(Hotkey::command | Hotkey::option));
    EXPECT_EQ(settings.smartReplyModule, SmartReplyModuleSettings {});
    EXPECT_EQ(settings.translationModule, TranslationModuleSettings {});
    EXPECT_EQ(settings.localInputModule, LocalInputModuleSettings {});
    EXPECT_EQ(settings.aiConfig, AIConfig::defaultValue());
    EXPECT_EQ(settings.rewriteConfig, TextRewriteConfig::defaultValue());
}

TEST(AppSettingsTest, OlderDocumentsDecode)
{
    {
        const auto decoded = AppSettings::decode(parse(R"({"interfaceLanguage":"japanese"})"), { "en-GB" });
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->interfaceLanguage, InterfaceLanguage::japanese);
        EXPECT_EQ(decoded->localLocale, "en-GB"); // from the system list, not the stored language
    }
    {
        const auto decoded = AppSettings::decode(parse(R"({"selectedAIStyle":"business","mode":"x",
            "conciseHotkey":{"keyCode":1,"modifiers":2}})"),
            {});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->voiceInputModule.defaultStyle, WritingStyle::business);
    }
    {
        const auto decoded = AppSettings::decode(parse(R"({"selectedAIStyle":"business",
            "voiceInputModule":{"defaultStyle":"concise","shortcut":{"keyCode":4294967295,"modifiers":2304}}})"),
            {});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->voiceInputModule.defaultStyle, WritingStyle::concise);
    }
    {
        // Taken as stored, unsanitized.
        const auto decoded = AppSettings::decode(parse(R"({"highEQReplyHotkey":{"keyCode":0,"modifiers":4352}})"), {});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->smartReplyModule.shortcut, (Hotkey { 0, 4352 }));
        EXPECT_EQ(decoded->smartReplyModule.defaultStyle, SmartReplyStyle::highEQ);
    }
    {
        const auto decoded = AppSettings::decode(parse(R"({"appearanceMode":"meadow"})"), {});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->appearanceMode, TarvoAppearanceMode::light);
    }
    {
        const auto decoded = AppSettings::decode(parse(R"({"appearanceMode":"summer","interfaceLanguage":null,
            "voiceInputModule":null,"baseHotkey":null,"aiConfig":null,"localLocale":null})"),
            { "fr-FR" });
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->appearanceMode, TarvoAppearanceMode::peach);
        EXPECT_EQ(decoded->interfaceLanguage, InterfaceLanguage::french);
        EXPECT_EQ(decoded->voiceInputModule.defaultStyle, WritingStyle::casual);
        EXPECT_EQ(decoded->localLocale, "fr-FR");
    }
}

TEST(AppSettingsTest, AnyUnreadablePresentValueFailsTheWholeRecord)
{
    const char* documents[] = {
        R"({"interfaceLanguage":"italian"})",
        R"({"interfaceLanguage":"English"})",
        R"({"appearanceMode":"neon"})",
        R"({"appearanceMode":3})",
        R"({"localLocale":7})",
        R"({"voiceInputModule":{"shortcut":{"keyCode":1,"modifiers":256}}})",
        R"({"voiceInputModule":"casual"})",
        R"({"smartReplyModule":{"defaultStyle":"business","shortcut":{"keyCode":1}}})",
        R"({"smartReplyModule":{"defaultStyle":"casual","shortcut":{"keyCode":1,"modifiers":1}}})",
        R"({"translationModule":{"targetLanguage":"swiss-german","shortcut":{"keyCode":1,"modifiers":1}}})",
        R"({"translationModule":{"targetLanguage":"SwissGerman","shortcut":{"keyCode":1,"modifiers":1}}})",
        R"({"localInputModule":{}})",
        R"({"baseHotkey":{"keyCode":4294967296,"modifiers":0}})",
        R"({"baseHotkey":{"keyCode":-3,"modifiers":0}})",
        R"({"selectedAIStyle":"loud","voiceInputModule":{"defaultStyle":"concise","shortcut":{"keyCode":1,"modifiers":1}}})",
        R"({"highEQReplyHotkey":{"keyCode":"1","modifiers":1},"smartReplyModule":{"defaultStyle":"highEQ","shortcut":{"keyCode":1,"modifiers":1}}})",
        R"({"aiConfig":{"timeoutSeconds":"45"}})",
        R"({"aiConfig":[]})",
        R"({"rewriteConfig":{"parameterProfile":"turbo"}})",
        R"({"rewriteConfig":{"provider":"openAI"}})",
    };
    for (const char* text : documents)
        EXPECT_FALSE(AppSettings::decode(parse(text), {})) << text;
}

TEST(AppSettingsTest, EncodingWritesTheTenKeysInStoredOrder)
{
    AppSettings settings = AppSettings::launchDefaults({ "de-AT" });
    settings.appearanceMode = TarvoAppearanceMode::creative;
    settings.translationModule.targetLanguage = TranslationTargetLanguage::swissGerman;
    const QByteArray encoded = settings.encode();

    EXPECT_TRUE(encoded.startsWith(
        R"({"localLocale":"de-AT","appearanceMode":"letterpress","interfaceLanguage":"german",)"
        R"("baseHotkey":{"keyCode":4294967292,"modifiers":256},)"
        R"("voiceInputModule":{"defaultStyle":"concise","shortcut":{"keyCode":4294967295,"modifiers":2304}},)"
        R"("smartReplyModule":{"defaultStyle":"highEQ","shortcut":{"keyCode":19,"modifiers":4096}},)"
        R"("translationModule":{"targetLanguage":"swissGerman","shortcut":{"keyCode":4294967295,"modifiers":4608}},)"
        R"("localInputModule":{"shortcut":{"keyCode":23,"modifiers":4096}},)"
        R"("aiConfig":{"endpoint":"","apiKey":"","deploymentName":"gpt-4o-mini-transcribe",)"
        R"("apiVersion":"2025-03-01-preview","language":"","timeoutSeconds":45},)"
        R"("rewriteConfig":{"provider":"azureOpenAI","apiProtocol":"chatCompletions","baseURL":"","apiKey":"",)"
        R"("modelID":"gpt-5.6-luna","apiVersion":"2025-04-01-preview","parameterProfile":"gpt5Reasoning",)"
        R"("temperature":0,"timeoutSeconds":30}})"))
        << encoded.constData();

    const auto decoded = AppSettings::decode(QJsonDocument::fromJson(encoded).object(), {});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value(), settings);
}

TEST(AppSettingsTest, OlderKeysAreDroppedOnTheNextWrite)
{
    const auto decoded = AppSettings::decode(
        parse(R"({"selectedAIStyle":"casual","highEQReplyHotkey":{"keyCode":0,"modifiers":4352},"mode":"x"})"), {});
    ASSERT_TRUE(decoded);
    const QJsonObject written = QJsonDocument::fromJson(decoded->encode()).object();
    EXPECT_EQ(written.size(), 10);
    EXPECT_FALSE(written.contains("selectedAIStyle"));
    EXPECT_FALSE(written.contains("highEQReplyHotkey"));
    EXPECT_FALSE(written.contains("mode"));
}

} // namespace
} // namespace venkal
