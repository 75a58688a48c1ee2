#include "app/hub/venkal_runtime_features.h"

#include "platform/system/process/info_dictionary.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace venkal {
namespace {

const QString kInfoKey = QStringLiteral("VenkalTestSwitch");
const char* const kEnvKey = "VENKAL_TEST_SWITCH";

// Each test states the information dictionary and the environment it needs; both are put
// back afterwards so no test leaks a switch into the next.
class RuntimeFeaturesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        InfoDictionary::setMainForTesting(std::nullopt);
        for (const char* name : { kEnvKey, "VENKAL_INTERNAL_TEST_MODE", "VENKAL_INTERNAL_TEST_UI_VISIBLE",
                 "VENKAL_UNIFIED_VOICE_WRITEBACK_EMERGENCY_STOP", "VENKAL_DICTIONARY_AUTO_PROMOTION",
                 "VENKAL_LOCAL_LIVE_PREVIEW", "VENKAL_CORRECTION_PLAIN_LAYOUT_OBSERVATION" })
            qunsetenv(name);
    }

    static void setInfo(QVariantMap values) { InfoDictionary::setMainForTesting(std::move(values)); }
    static void setEnv(const char* name, std::optional<QByteArray> value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
};

struct SwitchCase {
    const char* label;
    QVariant info; // invalid: key absent
    std::optional<QByteArray> env; // nullopt: variable unset
    bool defaultValue;
    bool expected;
};

TEST_F(RuntimeFeaturesTest, BoolOverrideReadsInfoThenEnvironmentThenDefault)
{
    const SwitchCase cases[] = {
        { "info true beats env 0", true, QByteArray("0"), false, true },
        { "info false beats env yes", false, QByteArray("yes"), true, false },
        { "info string counts as absent", QStringLiteral("true"), std::nullopt, false, false },
        { "info string falls through to env", QStringLiteral("YES"), QByteArray("off"), true, false },
        { "info number counts as absent", 1, std::nullopt, false, false },
        { "nothing set gives default on", {}, std::nullopt, true, true },
        { "capital yes with blanks and newline", {}, QByteArray("  YES\n"), false, true },
        { "tab and On", {}, QByteArray("\tOn "), false, true },
        { "1", {}, QByteArray("1"), false, true },
        { "TRUE", {}, QByteArray("TRUE"), false, true },
        { "0 turns a default-on switch off", {}, QByteArray("0"), true, false },
        { "False", {}, QByteArray("False"), true, false },
        { "no", {}, QByteArray("no"), true, false },
        { " OFF ", {}, QByteArray(" OFF "), true, false },
        { "unknown word keeps default off", {}, QByteArray("enable"), false, false },
        { "unknown word keeps default on", {}, QByteArray("enable"), true, true },
        { "empty keeps default on", {}, QByteArray(""), true, true },
        { "blanks keep default off", {}, QByteArray("   "), false, false },
        { "inner blank is not a word", {}, QByteArray("o n"), false, false },
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.label);
        QVariantMap info;
        if (c.info.isValid())
            info.insert(kInfoKey, c.info);
        setInfo(info);
        setEnv(kEnvKey, c.env);
        EXPECT_EQ(
            VenkalRuntimeFeatures::boolOverride(kInfoKey, QString::fromLatin1(kEnvKey), c.defaultValue), c.expected);
    }
}

TEST_F(RuntimeFeaturesTest, SwitchIsReadAfreshOnEveryCall)
{
    setInfo({});
    setEnv(kEnvKey, QByteArray("on"));
    EXPECT_TRUE(VenkalRuntimeFeatures::boolOverride(kInfoKey, QString::fromLatin1(kEnvKey), false));
    setEnv(kEnvKey, QByteArray("off"));
    EXPECT_FALSE(VenkalRuntimeFeatures::boolOverride(kInfoKey, QString::fromLatin1(kEnvKey), true));
}

// Each named switch reads its own key pair with its own default: a swapped key or default
// shows up as a wrong row here.
TEST_F(RuntimeFeaturesTest, NamedSwitchesUseTheirKeysAndDefaults)
{
    struct Named {
        const char* infoKey;
        const char* envKey;
        bool defaultValue;
        std::function<bool()> read;
    };
    const Named switches[] = {
        { "VenkalInternalTestMode", "VENKAL_INTERNAL_TEST_MODE", false, VenkalRuntimeFeatures::internalTestMode },
        { "VenkalInternalTestUIVisible", "VENKAL_INTERNAL_TEST_UI_VISIBLE", false,
            VenkalRuntimeFeatures::internalTestUIVisible },
        { "VenkalUnifiedVoiceWritebackEmergencyStop", "VENKAL_UNIFIED_VOICE_WRITEBACK_EMERGENCY_STOP", false,
            VenkalRuntimeFeatures::unifiedVoiceWritebackEmergencyStop },
        { "VenkalDictionaryAutoPromotion", "VENKAL_DICTIONARY_AUTO_PROMOTION", true,
            VenkalRuntimeFeatures::dictionaryAutoPromotion },
        { "VenkalLocalLivePreview", "VENKAL_LOCAL_LIVE_PREVIEW", true, VenkalRuntimeFeatures::localLivePreview },
        { "VenkalCorrectionPlainLayoutObservation", "VENKAL_CORRECTION_PLAIN_LAYOUT_OBSERVATION", true,
            VenkalRuntimeFeatures::correctionPlainLayoutObservation },
    };
    for (const Named& s : switches) {
        SCOPED_TRACE(s.infoKey);
        setInfo({});
        setEnv(s.envKey, std::nullopt);
        EXPECT_EQ(s.read(), s.defaultValue);

        const QByteArray flipped = s.defaultValue ? "off" : "on";
        setEnv(s.envKey, flipped);
        EXPECT_EQ(s.read(), !s.defaultValue);

        setInfo({ { QString::fromLatin1(s.infoKey), s.defaultValue } });
        EXPECT_EQ(s.read(), s.defaultValue);
        setEnv(s.envKey, std::nullopt);
    }
}

TEST_F(RuntimeFeaturesTest, InternalTestUINeedsInternalTestMode)
{
    struct Case {
        std::optional<QByteArray> testMode;
        std::optional<QByteArray> testUI;
        bool expected;
    };
    const Case cases[] = {
        { std::nullopt, QByteArray("1"), false },
        { QByteArray("0"), QByteArray("1"), false },
        { QByteArray("1"), std::nullopt, false },
        { QByteArray("1"), QByteArray("1"), true },
    };
    setInfo({});
    for (const Case& c : cases) {
        setEnv("VENKAL_INTERNAL_TEST_MODE", c.testMode);
        setEnv("VENKAL_INTERNAL_TEST_UI_VISIBLE", c.testUI);
        EXPECT_EQ(VenkalRuntimeFeatures::showsInternalTestUI(), c.expected)
            << c.testMode.value_or("<unset>").constData() << " / " << c.testUI.value_or("<unset>").constData();
    }
}

TEST(UnifiedVoiceWritebackRollout, VerdictTable)
{
    using enum UnifiedVoiceWritebackRollout;
    struct Case {
        std::optional<QString> value;
        UnifiedVoiceWritebackRollout expected;
    };
    const Case cases[] = {
        { std::nullopt, enabled },
        { QStringLiteral("expression_polish"), enabled },
        { QStringLiteral("EXPRESSION_Polish"), enabled },
        { QStringLiteral("expression-polish"), enabled },
        { QStringLiteral("both"), enabled },
        { QStringLiteral("whatever"), enabled },
        { QStringLiteral(""), enabled },
        { QStringLiteral("no"), enabled }, // not one of the rollout's off words
        { QStringLiteral("  OFF \n"), disabled },
        { QStringLiteral("Disabled"), disabled },
        { QStringLiteral("false"), disabled },
        { QStringLiteral("0"), disabled },
    };
    for (const Case& c : cases) {
        QHash<QString, QString> environment { { QStringLiteral("PATH"), QStringLiteral("/usr/bin") } };
        if (c.value)
            environment.insert(QStringLiteral("VENKAL_UNIFIED_VOICE_WRITEBACK"), *c.value);
        EXPECT_EQ(VenkalRuntimeFeatures::unifiedVoiceWritebackRollout(environment), c.expected)
            << c.value.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

} // namespace
} // namespace venkal
