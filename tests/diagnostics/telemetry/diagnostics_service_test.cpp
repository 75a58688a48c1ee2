#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/recording/voice_capture_operation.h"
#include "diagnostics/telemetry/voice_usage_stats_store.h"
#include "tests/diagnostics/diagnostics_hub_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace venkal {
namespace {

AnalyticsValue serviceText(const char* value)
{
    return AnalyticsValue(QString::fromUtf8(value));
}

TEST_F(DiagnosticsHubTest, TheLaunchSetsThePropertiesThenSendsAppOpenOnce)
{
    ASSERT_EQ(eventCount(QStringLiteral("app_open")), 1);
    const auto* open = lastEvent(QStringLiteral("app_open"));
    EXPECT_EQ(open->parameters.at(QStringLiteral("platform")), serviceText("linux"));
    EXPECT_EQ(open->parameters.at(QStringLiteral("entry_source")), serviceText("launch"));
    EXPECT_EQ(open->parameters.at(QStringLiteral("auth_state")), serviceText("signed_out"));
    EXPECT_TRUE(open->parameters.contains(QStringLiteral("app_version")));
    EXPECT_TRUE(open->parameters.contains(QStringLiteral("build_number")));
    const qsizetype opened = analytics->calls.indexOf(QStringLiteral("event:app_open"));
    const qsizetype lastProperty = analytics->calls.lastIndexOf(QStringLiteral("property:custom_bucket"), opened);
    EXPECT_GE(lastProperty, 0) << "the user properties were synchronised before the start event";
    EXPECT_LT(lastProperty, opened);
}

TEST_F(DiagnosticsHubTest, TheSetupSheetsStepsAndGuestContinueCarryTheAccountState)
{
    struct Case {
        const char* name;
        std::optional<FirebaseAuthenticatedUser> user;
        const char* authState;
    };
    const Case cases[] = {
        { "no account", std::nullopt, "signed_out" },
        { "a guest", FirebaseAuthenticatedUser { QStringLiteral("g"), {}, {}, true }, "guest" },
        { "an account", FirebaseAuthenticatedUser { QStringLiteral("u"), {}, {}, false }, "signed_in" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub->account().setFirebaseAuthenticatedUser(c.user);
        analytics->events.clear();
        hub->trackOnboardingStepViewed(QStringLiteral("voice_demo"), 2, 6, QStringLiteral("rebuilt"));
        hub->trackOnboardingGuestContinue();
        ASSERT_EQ(analytics->events.size(), 3);
        EXPECT_EQ(analytics->events[0].name, QStringLiteral("onboarding_step_viewed"));
        EXPECT_EQ(analytics->events[0].parameters,
            (AnalyticsEventParameters { { QStringLiteral("flow_version"), serviceText("rebuilt") },
                { QStringLiteral("step_name"), serviceText("voice_demo") }, { QStringLiteral("step_number"), AnalyticsValue(qint64(3)) },
                { QStringLiteral("step_index"), AnalyticsValue(qint64(2)) }, { QStringLiteral("total_steps"), AnalyticsValue(qint64(6)) },
                { QStringLiteral("auth_state"), serviceText(c.authState) } }));
        EXPECT_EQ(analytics->events[1].name, QStringLiteral("screen_view"));
        EXPECT_EQ(analytics->events[1].parameters.at(QStringLiteral("screen_name")), serviceText("onboarding_voice_demo"));
        EXPECT_EQ(analytics->events[1].parameters.at(QStringLiteral("surface")), serviceText("onboarding"));
        EXPECT_FALSE(analytics->events[1].parameters.contains(QStringLiteral("entry_source")));
        EXPECT_EQ(analytics->events[2].name, QStringLiteral("onboarding_guest_continue"));
        EXPECT_EQ(analytics->events[2].parameters,
            (AnalyticsEventParameters { { QStringLiteral("auth_state"), serviceText(c.authState) } }));
    }
}

TEST_F(DiagnosticsHubTest, AIFlowRequestsNameTheirKindAndNeverAVoiceWorkflow)
{
    analytics->events.clear();
    hub->trackAIFlowRequested(VoiceCaptureOperation::aiVoiceInput(WritingStyle {}), std::nullopt, std::nullopt, std::nullopt);
    hub->trackAIFlowRequested(VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage {}), std::nullopt,
        QStringLiteral("hotkey"), QStringLiteral("home"));
    hub->trackAIFlowRequested(VoiceCaptureOperation::voiceWorkflow(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(analytics->events.size(), 2);
    EXPECT_EQ(analytics->events[0].parameters,
        (AnalyticsEventParameters { { QStringLiteral("flow_kind"), serviceText("voice_input") },
            { QStringLiteral("input_mode"), serviceText("voice") }, { QStringLiteral("surface"), serviceText("voice_capture") } }));
    EXPECT_EQ(analytics->events[1].parameters.at(QStringLiteral("flow_kind")), serviceText("translation"));
    EXPECT_EQ(analytics->events[1].parameters.at(QStringLiteral("surface")), serviceText("home"));
    EXPECT_EQ(analytics->events[1].parameters.at(QStringLiteral("entry_source")), serviceText("hotkey"));
}

TEST_F(DiagnosticsHubTest, TheUsageTallyIsLoadedAndSavedForTheAccount)
{
    EXPECT_EQ(userData().usageStats(), VoiceUsageStats::empty()) << "a first launch counts nothing";
    hub->recordVoiceUsage(QStringLiteral("hello, world"), 2.5);
    hub->recordVoiceUsage(QStringLiteral("你好吗 good day"), -1);
    const VoiceUsageStats counted = userData().usageStats();
    EXPECT_EQ(counted.ai, (VoiceUsageBucket { 2, 7, 2.5 }));
    EXPECT_EQ(counted.local, VoiceUsageBucket {});

    makeHub();
    EXPECT_EQ(userData().usageStats(), counted) << "the tally survives a restart";
}

TEST_F(DiagnosticsHubTest, AnUnreadableTallyIsKeptAsideBeforeTheNextSaveReplacesIt)
{
    const QByteArray damaged = R"({"ai":{"successfulSessions":41,"totalRecognizedCharacters":900,"totalRecordingSeconds":60}})";
    defaults->set(VoiceUsageStatsStore::standardKey(), damaged);
    makeHub();
    EXPECT_EQ(userData().usageStats(), VoiceUsageStats::empty()) << "a tally without \"local\" does not decode";
    hub->recordVoiceUsage(QStringLiteral("one"), 1.0);
    makeHub();
    EXPECT_EQ(userData().usageStats().ai.successfulSessions, 1);

    int kept = 0;
    for (const QString& key : defaults->keys()) {
        if (key.startsWith(VoiceUsageStatsStore::standardKey() + QStringLiteral(".corrupt-"))) {
            ++kept;
            EXPECT_EQ(defaults->dataValue(key), damaged);
        }
    }
    EXPECT_EQ(kept, 1) << "the account's old counts are kept aside once, not lost";
}

TEST(VoiceUsageStatsStore, DecodesOnlyACompleteTally)
{
    struct Case {
        const char* name;
        QByteArray json;
        bool decodes;
    };
    const std::vector<Case> cases = {
        { "complete", R"({"ai":{"successfulSessions":1,"totalRecognizedCharacters":2,"totalRecordingSeconds":2.5},"local":{"successfulSessions":0,"totalRecognizedCharacters":0,"totalRecordingSeconds":0}})", true },
        { "a missing key", R"({"ai":{"successfulSessions":1,"totalRecognizedCharacters":2},"local":{"successfulSessions":0,"totalRecognizedCharacters":0,"totalRecordingSeconds":0}})", false },
        { "a count with a fraction", R"({"ai":{"successfulSessions":1.5,"totalRecognizedCharacters":2,"totalRecordingSeconds":1},"local":{"successfulSessions":0,"totalRecognizedCharacters":0,"totalRecordingSeconds":0}})", false },
        { "a count as text", R"({"ai":{"successfulSessions":"1","totalRecognizedCharacters":2,"totalRecordingSeconds":1},"local":{"successfulSessions":0,"totalRecognizedCharacters":0,"totalRecordingSeconds":0}})", false },
        { "not JSON", "{", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceUsageStatsStore::decoded(c.json).has_value(), c.decodes);
    }
    VoiceUsageStats stats;
    stats.ai = { 3, 9, 4.25 };
    stats.local = { 1, 1, 0.5 };
    EXPECT_EQ(VoiceUsageStatsStore::decoded(VoiceUsageStatsStore::encoded(stats)), stats);
}

} // namespace
} // namespace venkal
