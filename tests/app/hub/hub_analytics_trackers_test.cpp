#include "app/hub/hub_analytics_trackers.h"

#include "tests/support/fakes/recording_analytics_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <optional>

namespace venkal {
namespace {

using testing::RecordingAnalyticsService;

AnalyticsValue s(const char* text)
{
    return AnalyticsValue(QString::fromUtf8(text));
}

AnalyticsValue n(qint64 number)
{
    return AnalyticsValue(number);
}

struct TrackersFixture : ::testing::Test {
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    HubAnalyticsTrackers trackers { analytics };

    const RecordingAnalyticsService::Event& onlyEvent()
    {
        EXPECT_EQ(analytics->events.size(), 1);
        return analytics->events.first();
    }
};

TEST(AnalyticsValues, CountBuckets)
{
    const std::pair<qint64, const char*> cases[] = { { 0, "0" }, { 1, "1" }, { 2, "2_5" }, { 5, "2_5" }, { 6, "6_20" },
        { 20, "6_20" }, { 21, "21_plus" }, { 100000, "21_plus" } };
    for (const auto& [count, word] : cases)
        EXPECT_EQ(analyticsCountBucket(count), QLatin1String(word)) << count;
}

TEST(AnalyticsValues, DurationsAreWholeMillisecondsNeverNegative)
{
    EXPECT_EQ(analyticsDurationMilliseconds(1.0005), 1001);
    EXPECT_EQ(analyticsDurationMilliseconds(2.0), 2000);
    EXPECT_EQ(analyticsDurationMilliseconds(0.0004), 0);
    EXPECT_EQ(analyticsDurationMilliseconds(-0.2), 0);
    EXPECT_EQ(analyticsDurationMilliseconds(std::nullopt), std::nullopt);
    EXPECT_EQ(analyticsDurationMilliseconds(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(analyticsDurationMilliseconds(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(analyticsDurationMilliseconds(1e300), std::nullopt);
}

TEST(AnalyticsValues, AgentKindComesFromTheBuiltInIdentifierElseTheOrigin)
{
    const QUuid dictation = QUuid::fromString(QLatin1String("A1E00001-4D2B-4A00-9000-000000000001"));
    const QUuid commands = QUuid::fromString(QLatin1String("A1E00005-4D2B-4A00-9000-000000000005"));
    const QUuid other = QUuid::fromString(QLatin1String("12345678-4D2B-4A00-9000-000000000001"));
    using Origin = ExpressionAgentOrigin;
    struct Case {
        QUuid id;
        bool builtIn;
        Origin origin;
        const char* expected;
    };
    const Case cases[] = {
        { dictation, true, Origin::coreBuiltin, "built_in_message_polish" },
        { commands, true, Origin::coreBuiltin, "built_in_voice_workflow" },
        { dictation, false, Origin::coreBuiltin, "custom" },
        { other, true, Origin::officialAgent, "official_agent" },
        { other, false, Origin::officialMarket, "official_market" },
        { other, false, Origin::custom, "custom" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(analyticsAgentKind({ c.id, ExpressionAgentMode::polish, c.origin, std::nullopt, c.builtIn }),
            QLatin1String(c.expected));
    EXPECT_EQ(analyticsOfficialAgentID({ other, {}, {}, QStringLiteral("  tpl.writer \n"), false }),
        QStringLiteral("tpl.writer"));
    EXPECT_EQ(analyticsOfficialAgentID({ other, {}, {}, QStringLiteral("   "), false }), std::nullopt);
}

TEST(AnalyticsValues, ManualCopyReasonWords)
{
    EXPECT_EQ(analyticsManualCopyReason(ManualCopyReason::noAccessibilityPermission),
        QStringLiteral("no_accessibility_permission"));
    EXPECT_EQ(analyticsManualCopyReason(ManualCopyReason::canceledAfterLongWaitRawTranscript),
        QStringLiteral("canceled_after_long_wait_raw_transcript"));
    EXPECT_EQ(analyticsManualCopyReason(ManualCopyReason::transcriptionConflict),
        QStringLiteral("transcription_conflict"));
}

TEST(AnalyticsValues, SortOrderAndClipboard)
{
    EXPECT_EQ(nextExpressionAgentSortOrder({}), 0);
    EXPECT_EQ(nextExpressionAgentSortOrder({ 3, 7, 1 }), 8);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    EXPECT_FALSE(copyTextToPasteboard(QStringLiteral(" \n\t "), clipboard));
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    EXPECT_TRUE(copyTextToPasteboard(QStringLiteral("  hi \n"), clipboard));
    EXPECT_EQ(clipboard->text(), QStringLiteral("hi"));
}

// The built-in allow-lists: a listed event keeps its listed keys and no other, a list set at run
// time takes the built-in one's place, and an event without a list keeps every key but the
// assistant's name.
TEST(AnalyticsService, BuiltInAllowListsKeepTheirKeysAndGiveWayToOneSetAtRunTime)
{
    const AnalyticsParameters measured { { QStringLiteral("stage"), s("window") }, { QStringLiteral("status"), s("ok") },
        { QStringLiteral("duration_ms"), n(12) }, { QStringLiteral("agent_name"), s("Mine") } };
    struct Case {
        const char* event;
        std::optional<QSet<QString>> setAtRunTime;
        AnalyticsEventParameters kept;
    };
    const Case cases[] = {
        { "app_main_thread_stall", std::nullopt, { { "stage", s("window") }, { "status", s("ok") } } },
        { "voice_delivery", std::nullopt, {} },
        { "app_main_thread_stall", QSet<QString> { QStringLiteral("duration_ms") }, { { "duration_ms", n(12) } } },
        { "not_a_listed_event", std::nullopt, { { "stage", s("window") }, { "status", s("ok") }, { "duration_ms", n(12) } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        RecordingAnalyticsService analytics;
        if (c.setAtRunTime)
            analytics.setParameterAllowList(QString::fromLatin1(c.event), *c.setAtRunTime);
        analytics.logEvent(QString::fromLatin1(c.event), measured);
        ASSERT_EQ(analytics.events.size(), 1);
        EXPECT_EQ(analytics.events[0].parameters, c.kept);
    }
}

TEST(AnalyticsService, NormalizesNamesKeysAndValuesAndAppliesAllowLists)
{
    RecordingAnalyticsService analytics;
    analytics.setParameterAllowList(QStringLiteral("Kept Event"), { QStringLiteral("Kept-Key"), QStringLiteral("n") });
    analytics.logEvent(QStringLiteral("Kept Event"),
        { { QStringLiteral("Kept-Key"), s("  value  ") }, { QStringLiteral("n"), n(3) },
            { QStringLiteral("other"), s("x") } });
    analytics.logEvent(QStringLiteral("Ünïcode/Event ") + QString(60, QLatin1Char('e')),
        { { QStringLiteral("long"), AnalyticsValue(QString(150, QLatin1Char('v'))) },
            { QStringLiteral("blank"), s("   ") }, { QStringLiteral("absent"), std::nullopt },
            { QStringLiteral("flag"), AnalyticsValue(false) } });
    ASSERT_EQ(analytics.events.size(), 2);
    EXPECT_EQ(analytics.events[0].name, QStringLiteral("kept_event"));
    EXPECT_EQ(analytics.events[0].parameters, (AnalyticsEventParameters { { "kept_key", s("value") }, { "n", n(3) } }));
    EXPECT_EQ(analytics.events[1].name, (QStringLiteral("_n_code_event_") + QString(26, QLatin1Char('e'))));
    EXPECT_EQ(analytics.events[1].parameters,
        (AnalyticsEventParameters {
            { "long", AnalyticsValue(QString(100, QLatin1Char('v'))) }, { "flag", AnalyticsValue(false) } }));

    analytics.configured = false;
    analytics.logEvent(QStringLiteral("kept_event"), {});
    EXPECT_EQ(analytics.events.size(), 2);
}

TEST_F(TrackersFixture, CountsTravelAsBucketsAndDurationsAsMilliseconds)
{
    trackers.trackDictionaryEntryDeleted(QStringLiteral("preferred_term"), QStringLiteral("manager"), 7);
    trackers.trackDictionaryBootstrapCompleted(1, QStringLiteral("success"));
    trackers.trackDictionarySuggestionImported(42, QStringLiteral("bootstrap"));
    trackers.trackBenchmarkCompleted({ QStringLiteral("sample-3"), 2.4567, std::nullopt });
    trackers.trackBenchmarkCompleted({ QStringLiteral("sample-4"), std::nullopt, QStringLiteral("timeout: host x") });
    ASSERT_EQ(analytics->events.size(), 5);
    EXPECT_EQ(analytics->events[0].parameters.at(QStringLiteral("delete_count")), s("6_20"));
    EXPECT_EQ(analytics->events[1].parameters,
        (AnalyticsEventParameters { { "suggestion_count", s("1") }, { "result", s("success") } }));
    EXPECT_EQ(analytics->events[2].parameters.at(QStringLiteral("import_count")), s("21_plus"));
    EXPECT_EQ(analytics->events[3].parameters,
        (AnalyticsEventParameters { { "sample_id", s("sample-3") }, { "duration_ms", n(2457) },
            { "result", s("success") } }));
    // The error text itself never leaves; only a fixed code does.
    EXPECT_EQ(analytics->events[4].parameters,
        (AnalyticsEventParameters { { "sample_id", s("sample-4") }, { "result", s("failed") },
            { "error_code", s("benchmark_request_failed") } }));
}

TEST_F(TrackersFixture, FreeTextsAreNeverSentOnlyTheirLengthBucket)
{
    trackers.trackDictionaryBootstrapStarted(QString(40, QLatin1Char('a')), QStringLiteral("b"), QString());
    trackers.trackDictionaryBootstrapStarted(QString(), QString(), QString());
    trackers.trackDictionaryBootstrapStarted(QString(801, QLatin1Char('a')), QString(), QString());
    ASSERT_EQ(analytics->events.size(), 3);
    EXPECT_EQ(analytics->events[0].parameters,
        (AnalyticsEventParameters { { "context_length_bucket", s("41_120") } }));
    EXPECT_EQ(analytics->events[1].parameters.at(QStringLiteral("context_length_bucket")), s("0"));
    EXPECT_EQ(analytics->events[2].parameters.at(QStringLiteral("context_length_bucket")), s("801_plus"));

    analytics->events.clear();
    trackers.trackOnboardingPersonalizationSubmitted(
        { QStringLiteral(" \n"), QStringLiteral("podcasts"), QStringLiteral("Slack, \U0001F600") });
    EXPECT_EQ(onlyEvent().parameters,
        (AnalyticsEventParameters { { "has_name", AnalyticsValue(false) }, { "interests_len", n(8) },
            { "topics_len", n(8) } }));
}

TEST_F(TrackersFixture, ExpandedLearningCardSendsASecondEventOnlyWithAnOutcome)
{
    trackers.trackHistoryLearningCardInteraction(QStringLiteral("learning_card_expanded"),
        HomeHistoryCategory::translation, HomeHistoryTranslationSubcategory::learningCards, std::nullopt,
        QStringLiteral("history_page"));
    EXPECT_EQ(onlyEvent().name, QStringLiteral("history_interaction"));
    EXPECT_EQ(onlyEvent().parameters,
        (AnalyticsEventParameters { { "action", s("learning_card_expanded") }, { "category", s("translation") },
            { "surface", s("history_page") }, { "subcategory", s("learning_cards") } }));

    analytics->events.clear();
    trackers.trackHistoryLearningCardInteraction(QStringLiteral("learning_card_expanded"), std::nullopt,
        HomeHistoryTranslationSubcategory::all,
        AnalyticsLearningCardOutcomeFacts { 3, std::nullopt, LearningCardFormat::selectiveV2 }, QStringLiteral("h"));
    ASSERT_EQ(analytics->events.size(), 2);
    EXPECT_EQ(analytics->events[0].parameters,
        (AnalyticsEventParameters { { "action", s("learning_card_expanded") }, { "surface", s("h") },
            { "subcategory", s("all") } }));
    EXPECT_EQ(analytics->events[1].name, QStringLiteral("translation_learning_card_interaction"));
    EXPECT_EQ(analytics->events[1].parameters,
        (AnalyticsEventParameters { { "action", s("history_expanded") }, { "surface", s("history") },
            { "item_count", s("2_5") }, { "card_format", s("selective_v2") } }));

    analytics->events.clear();
    trackers.trackHistoryLearningCardInteraction(QStringLiteral("learning_card_collapsed"), std::nullopt,
        HomeHistoryTranslationSubcategory::all,
        AnalyticsLearningCardOutcomeFacts { std::nullopt, QStringLiteral("d-1"), LearningCardFormat::legacyV1 },
        QStringLiteral("h"));
    EXPECT_EQ(analytics->events.size(), 1);
}

TEST_F(TrackersFixture, TrackersPassTheirWordsAndLeaveOutAbsentOnes)
{
    const PersonalDictionaryEntry learned { QUuid(), QStringLiteral("Preferred"), {},
        PersonalDictionaryEntrySource::correctionMemory, PersonalDictionaryApplicationMode::protectedTerm };
    trackers.trackHomeInteraction(QStringLiteral("open"), QStringLiteral("snippets"));
    trackers.trackModalOpened(QStringLiteral("dictionary"));
    trackers.trackDictionaryEntryAdded(learned, QStringLiteral("hud"), QStringLiteral("correction"));
    trackers.trackCustomAgentEditorOpened(
        { QUuid(), ExpressionAgentMode::smartProcessing, ExpressionAgentOrigin::officialMarket, std::nullopt, false },
        QStringLiteral("edit"));
    trackers.trackAppConnectionTested(QStringLiteral("notion"), QStringLiteral("failed"), QStringLiteral("http_401"));
    trackers.trackOnboardingTranslationDemoCompleted(TranslationTargetLanguage::swissGerman, 12);
    ASSERT_EQ(analytics->events.size(), 6);
    EXPECT_EQ(analytics->events[0].parameters,
        (AnalyticsEventParameters { { "action", s("open") }, { "feature", s("snippets") },
            { "surface", s("home_dashboard") } }));
    EXPECT_EQ(analytics->events[1].parameters, (AnalyticsEventParameters { { "surface", s("dictionary") } }));
    EXPECT_EQ(analytics->events[2].parameters,
        (AnalyticsEventParameters { { "entry_type", s("correction_rule") }, { "surface", s("hud") },
            { "entry_source", s("correction") } }));
    EXPECT_EQ(analytics->events[3].parameters,
        (AnalyticsEventParameters { { "open_mode", s("edit") }, { "agent_mode", s("smart_processing") },
            { "agent_kind", s("official_market") } }));
    EXPECT_EQ(analytics->events[4].name, QStringLiteral("app_connection_tested"));
    EXPECT_EQ(analytics->events[4].parameters.size(), 3u);
    EXPECT_EQ(analytics->events[5].parameters,
        (AnalyticsEventParameters { { "target_lang", s("swissGerman") }, { "output_len", n(12) } }));
}

}  // namespace
}  // namespace venkal
