#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/assistants/workspace/expression_profile.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/localization/vocabulary_titles.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QJsonObject profileJson(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(ExpressionInputPreferencesCoding, EmptyRecordHasTheDefaultsAndEncodingWritesAllSixKeys)
{
    const auto decoded = ExpressionInputPreferences::decode(QJsonObject {});
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->multilingualInputEnabled);
    EXPECT_TRUE(decoded->smartCorrectionEnabled);
    EXPECT_TRUE(decoded->contextSharingEnabled);
    EXPECT_EQ(decoded->correctionLearningConsent, CorrectionLearningConsent::notAsked);
    EXPECT_EQ(decoded->inputLanguage, ExpressionInputLanguage::automatic);
    EXPECT_EQ(decoded->translationTargetLanguage, TranslationTargetLanguage::english);
    EXPECT_EQ(decoded->toJson(),
        profileJson(R"({"multilingualInputEnabled":true,"smartCorrectionEnabled":true,"contextSharingEnabled":true,
            "correctionLearningConsent":"not_asked","inputLanguage":"automatic","translationTargetLanguage":"english"})"));
    // Null counts as missing.
    const auto nulls = ExpressionInputPreferences::decode(profileJson(R"({"contextSharingEnabled":null,"inputLanguage":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*nulls, ExpressionInputPreferences {});
}

TEST(ExpressionInputPreferencesCoding, AnUnreadableFieldFailsTheRecordAndTheWholeWorkspace)
{
    // Each record also turns context sharing off, where the broken field is another one.
    for (const char* stored : { R"({"contextSharingEnabled":"no"})",
             R"({"contextSharingEnabled":false,"inputLanguage":"klingon"})",
             R"({"contextSharingEnabled":false,"correctionLearningConsent":"maybe"})",
             R"({"contextSharingEnabled":false,"translationTargetLanguage":3})" }) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(ExpressionInputPreferences::decode(profileJson(stored)));
        const QJsonObject workspace { { QStringLiteral("inputPreferences"), profileJson(stored) } };
        EXPECT_FALSE(ExpressionWorkspace::decode(QJsonDocument(workspace).toJson()));
    }
    // Missing or null: the defaults, context sharing on.
    for (const char* stored : { "{}", R"({"inputPreferences":null})" }) {
        const auto workspace = ExpressionWorkspace::decode(QByteArray(stored));
        ASSERT_TRUE(workspace) << stored;
        EXPECT_EQ(workspace->inputPreferences, ExpressionInputPreferences {}) << stored;
    }
}

TEST(ExpressionInputPreferencesCoding, StoringKeepsKeysThisBuildDoesNotKnow)
{
    const auto workspace = ExpressionWorkspace::decode(
        QByteArray(R"({"inputPreferences":{"futureSwitch":true,"inputLanguage":"german"}})"));
    ASSERT_TRUE(workspace);
    ExpressionInputPreferences preferences = workspace->inputPreferences;
    EXPECT_EQ(preferences.inputLanguage, ExpressionInputLanguage::german);
    preferences.contextSharingEnabled = false;
    ExpressionWorkspace stored = *workspace;
    stored.inputPreferences = preferences;
    const QJsonObject record = stored.toJson().value(QStringLiteral("inputPreferences")).toObject();
    EXPECT_EQ(record.value(QStringLiteral("futureSwitch")), QJsonValue(true));
    EXPECT_EQ(record.value(QStringLiteral("contextSharingEnabled")), QJsonValue(false));
    EXPECT_EQ(record.size(), 7);
    const auto again = ExpressionWorkspace::decode(QJsonDocument(stored.toJson()).toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->inputPreferences, preferences);
}

TEST(ExpressionInputPreferencesValues, RecognitionLanguageAndOutputLanguage)
{
    ExpressionInputPreferences preferences;
    preferences.inputLanguage = ExpressionInputLanguage::japanese;
    EXPECT_EQ(preferences.transcriptionLanguageCode(), QString()) << "mixed-language input detects";
    preferences.multilingualInputEnabled = false;
    EXPECT_EQ(preferences.transcriptionLanguageCode(), QStringLiteral("ja"));
    EXPECT_EQ(preferences.preferredAgentOutputLanguage(), TranslationTargetLanguage::japanese);
    preferences.inputLanguage = ExpressionInputLanguage::automatic;
    EXPECT_EQ(preferences.transcriptionLanguageCode(), QString());
    EXPECT_EQ(preferences.preferredAgentOutputLanguage(), std::nullopt);
    EXPECT_EQ(transcriptionLanguageCode(ExpressionInputLanguage::swedish), QStringLiteral("sv"));
}

TEST(ExpressionInputLanguageTitles, FixedNamesAndTheCatalogsAutomaticTitle)
{
    EXPECT_EQ(title(ExpressionInputLanguage::italian, InterfaceLanguage::spanish), QStringLiteral("Italiano"));
    EXPECT_EQ(title(ExpressionInputLanguage::italian, InterfaceLanguage::portuguese), QStringLiteral("Italiano"));
    EXPECT_EQ(title(ExpressionInputLanguage::turkish, InterfaceLanguage::french), QStringLiteral("Turc"));
    EXPECT_EQ(title(ExpressionInputLanguage::chinese, InterfaceLanguage::chinese), QStringLiteral("中文"));
    EXPECT_EQ(title(ExpressionInputLanguage::automatic, InterfaceLanguage::english), QStringLiteral("Auto detect"));
    EXPECT_EQ(title(ExpressionInputLanguage::automatic, InterfaceLanguage::chinese), QStringLiteral("自动检测"));
    EXPECT_NE(title(ExpressionInputLanguage::automatic, InterfaceLanguage::german), QStringLiteral("Auto detect"))
        << "the catalog has the automatic title in every catalog language";
}

TEST(ExpressionProfileCoding, SevenKeysAvatarNamesAndWhatFails)
{
    const auto empty = ExpressionProfile::decode(QJsonObject {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, ExpressionProfile::empty());
    EXPECT_EQ(ExpressionProfile::empty().toJson(),
        profileJson(R"({"displayName":"","identity":"","commonScenarios":"","commonPlatforms":"","desiredTone":"",
            "samplePhrase":"","avatarStyle":"monogram"})"));

    const auto cat = ExpressionProfile::decode(profileJson(R"({"avatarStyle":"ufo","identity":"Editor","extra":1})"));
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->avatarStyle, VenkalProfileAvatarStyle::blackcat);
    EXPECT_EQ(cat->identity, QStringLiteral("Editor"));
    EXPECT_EQ(cat->toJson().value(QStringLiteral("avatarStyle")), QJsonValue(QStringLiteral("ufo")));
    EXPECT_EQ(cat->toJson().value(QStringLiteral("extra")), QJsonValue(1)) << "unknown keys are written back";

    for (const char* stored : { R"({"avatarStyle":"blackcat"})", R"({"avatarStyle":7})", R"({"samplePhrase":false})" }) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(ExpressionProfile::decode(profileJson(stored)));
    }
}

TEST(ExpressionProfileContext, OnlyNameIdentityAndSamplePhraseTrimmedAndSorted)
{
    ExpressionProfile profile;
    profile.desiredTone = QStringLiteral("warm");
    profile.commonScenarios = QStringLiteral("email");
    profile.avatarStyle = VenkalProfileAvatarStyle::writer;
    profile.displayName = QStringLiteral("  \n ");
    EXPECT_TRUE(profile.isEmpty());
    EXPECT_EQ(profile.profileContextJSONString(), std::nullopt);

    profile.identity = QStringLiteral("  Product designer \n");
    EXPECT_EQ(profile.profileContextJSONString(), QStringLiteral(R"({"identity":"Product designer"})"));

    profile.samplePhrase = QStringLiteral("Ça marche / d’accord");
    profile.displayName = QStringLiteral("Ada");
    EXPECT_EQ(profile.profileContextJSONString(),
        QStringLiteral(R"({"displayName":"Ada","identity":"Product designer","samplePhrase":"Ça marche \/ d’accord"})"));
}

TEST(ExpressionProfileNormalization, TrimsEveryTextAndKeepsInnerSpacing)
{
    ExpressionProfile profile;
    profile.displayName = QStringLiteral(" Ada  Lovelace ");
    profile.commonPlatforms = QStringLiteral("\tSlack\n");
    profile.samplePhrase = QStringLiteral(" a  b ");
    const ExpressionProfile normalized = profile.normalized();
    EXPECT_EQ(normalized.displayName, QStringLiteral("Ada  Lovelace"));
    EXPECT_EQ(normalized.commonPlatforms, QStringLiteral("Slack"));
    EXPECT_EQ(normalized.samplePhrase, QStringLiteral("a  b"));
}

}  // namespace
}  // namespace venkal
