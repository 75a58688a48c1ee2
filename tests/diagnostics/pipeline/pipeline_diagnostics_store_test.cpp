#include "app/assistants/agents/expression_agent.h"
#include "app/recording/pipeline_timing_snapshot.h"
#include "diagnostics/telemetry/pipeline_diagnostics_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/diagnostics/diagnostics_hub_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

PipelineDiagnosticsProfile profile(const char* rewrite, const char* version = "2025-01-01-preview")
{
    return { QStringLiteral("gpt-4o-mini-transcribe"), QString(), QString::fromUtf8(rewrite), QString::fromUtf8(version), std::nullopt };
}

PipelineDiagnosticsStats runs(qint64 count, const char* rewrite = "gpt-4o")
{
    PipelineDiagnosticsStats stats = PipelineDiagnosticsStats::fresh(QStringLiteral("gpt-4o-mini-transcribe"), QString::fromUtf8(rewrite));
    stats.successfulRuns = count;
    return stats;
}

class PipelineDiagnosticsStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    PipelineDiagnosticsStore store { defaults };
};

TEST_F(PipelineDiagnosticsStoreTest, EmptyDefaultsGiveAFreshCurrentAggregate)
{
    const PipelineDiagnosticsLoadResult loaded = store.load(PipelineDiagnosticsStore::currentProfile());
    EXPECT_EQ(loaded.current, PipelineDiagnosticsStats::fresh(QStringLiteral("gpt-4o-mini-transcribe"), QStringLiteral("gpt-5.6-luna")));
    EXPECT_TRUE(loaded.comparisons.isEmpty());
    EXPECT_EQ(PipelineDiagnosticsStore::currentProfile().id(),
        QStringLiteral("gpt-4o-mini-transcribe|2025-03-01-preview|gpt-5.6-luna|2025-04-01-preview|minimal"));
}

TEST_F(PipelineDiagnosticsStoreTest, SavesReplaceInPlaceIgnoringLetterCaseAndComparisonsSort)
{
    store.save(runs(2, "gpt-4o"), profile("gpt-4o"));
    store.save(runs(2, "gpt-4.1"), profile("gpt-4.1"));
    store.save(runs(7, "x"), profile("x", ""));
    store.save(runs(9, "GPT-4O"), profile("GPT-4O"));
    const PipelineDiagnosticsLoadResult loaded = store.load(PipelineDiagnosticsStore::currentProfile());
    QStringList order;
    for (const auto& record : loaded.comparisons)
        order.append(record.profile.rewriteModelName);
    EXPECT_EQ(order, (QStringList { "GPT-4O", "x", "gpt-4.1" })) << "the replaced entry took the new letter case";
    EXPECT_EQ(store.stats(profile("gpt-4o"))->stats.successfulRuns, 9);

    store.save(runs(2, "gpt-4o"), profile("gpt-4o"));
    const PipelineDiagnosticsLoadResult tied = store.load(PipelineDiagnosticsStore::currentProfile());
    ASSERT_EQ(tied.comparisons.size(), 3);
    EXPECT_EQ(tied.comparisons[1].profile.rewriteModelName, QStringLiteral("gpt-4.1")) << "a full stop sorts before a letter";
    EXPECT_EQ(tied.comparisons[2].profile.rewriteModelName, QStringLiteral("gpt-4o"));
}

// Another store over the same value (another window's, or another copy of the program's)
// writes between two of ours: what we read and what we write start from its value.
TEST_F(PipelineDiagnosticsStoreTest, AnotherWritersValueIsReadAndKept)
{
    PipelineDiagnosticsStore other { defaults };
    store.save(runs(2, "gpt-4o"), profile("gpt-4o"));
    EXPECT_EQ(store.stats(profile("gpt-4o"))->stats.successfulRuns, 2);
    other.save(runs(5, "gpt-4o"), profile("gpt-4o"));
    other.save(runs(1, "gpt-4.1"), profile("gpt-4.1"));
    EXPECT_EQ(store.stats(profile("gpt-4o"))->stats.successfulRuns, 5);
    store.save(runs(3, "x"), profile("x"));
    EXPECT_EQ(other.stats(profile("gpt-4.1"))->stats.successfulRuns, 1);
    EXPECT_EQ(other.stats(profile("x"))->stats.successfulRuns, 3);
    defaults->remove(PipelineDiagnosticsStore::standardKey());
    EXPECT_FALSE(store.stats(profile("gpt-4o")));
}

TEST_F(PipelineDiagnosticsStoreTest, TheLegacyAggregateIsMigratedOnce)
{
    defaults->set(PipelineDiagnosticsStore::standardLegacyKey(),
        QByteArray(R"({"speechModelName":"gpt-4o-mini-transcribe","rewriteModelName":" GPT-5.4-mini\n","successfulRuns":4})"));
    const auto stored = store.stats(PipelineDiagnosticsProfile::legacy(runs(0, " GPT-5.4-mini\n")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stats.successfulRuns, 4);
    EXPECT_EQ(stored->profile.rewriteReasoningEffort, QStringLiteral("low"));
    EXPECT_EQ(stored->profile.rewriteModelName, QStringLiteral(" GPT-5.4-mini\n"));
    EXPECT_TRUE(defaults->dataValue(PipelineDiagnosticsStore::standardKey())) << "written under the new key";
    EXPECT_TRUE(defaults->dataValue(PipelineDiagnosticsStore::standardLegacyKey())) << "the legacy value stays";
}

TEST_F(PipelineDiagnosticsStoreTest, AnUnreadableCollectionIsKeptAsideOnceBeforeTheNextSave)
{
    const QByteArray damaged = PipelineDiagnosticsStore::encodedCollection({ { profile("gpt-4o"), runs(40) } })
                                   .replace("\"speechModelName\":\"gpt-4o-mini-transcribe\",\"speechModelVersion\"", "\"speechModelVersion\"");
    ASSERT_FALSE(PipelineDiagnosticsStore::decodedCollection(damaged)) << "one entry without its speech name";
    defaults->set(PipelineDiagnosticsStore::standardKey(), damaged);
    EXPECT_TRUE(store.load(PipelineDiagnosticsStore::currentProfile()).comparisons.isEmpty());
    store.save(runs(1), profile("gpt-4o"));
    store.save(runs(2), profile("gpt-4o"));
    EXPECT_EQ(store.stats(profile("gpt-4o"))->stats.successfulRuns, 2) << "the next run replaces it";
    int kept = 0;
    for (const QString& key : defaults->keys()) {
        if (key.startsWith(PipelineDiagnosticsStore::standardKey() + QStringLiteral(".corrupt-"))) {
            ++kept;
            EXPECT_EQ(defaults->dataValue(key), damaged);
        }
    }
    EXPECT_EQ(kept, 1) << "every profile's totals kept aside once, not overwritten";
}

TEST(PipelineDiagnosticsProfileChoice, TheBackendRouteTakesServerMeasuredPolishRuns)
{
    PipelineTimingSnapshot measured;
    measured.server = PipelineServerTimingV5 {};
    measured.server->sttMilliseconds = 100;
    measured.server->generationMilliseconds = 200;
    ExpressionAgent polish;
    polish.mode = ExpressionAgentMode::polish;
    polish.origin = ExpressionAgentOrigin::custom;
    ExpressionAgent official = polish;
    official.origin = ExpressionAgentOrigin::officialAgent;
    ExpressionAgent reply = polish;
    reply.mode = ExpressionAgentMode::reply;
    PipelineTimingSnapshot none;
    // Only the steps measured here: they stand in for the server's.
    PipelineTimingSnapshot clientOnly;
    clientOnly.transcription = PipelineStepTiming { QStringLiteral("transcription"), 0.4 };
    clientOnly.rewrite = PipelineStepTiming { QStringLiteral("rewrite"), 0.6 };
    // A negative server figure is no measurement, and nothing here stands in for it.
    PipelineTimingSnapshot negativeSpeech;
    negativeSpeech.server = PipelineServerTimingV5 {};
    negativeSpeech.server->sttMilliseconds = -1;
    negativeSpeech.server->generationMilliseconds = 200;
    const QString route = PipelineDiagnosticsStore::backendRouteProfile().id();
    const QString current = PipelineDiagnosticsStore::currentProfile().id();
    struct Case {
        const char* name;
        std::optional<ExpressionAgent> agent;
        PipelineTimingSnapshot timing;
        QString expected;
    };
    const std::vector<Case> cases = {
        { "a polish assistant measured by the server", polish, measured, route },
        { "an official assistant", official, measured, current },
        { "another mode", reply, measured, current },
        { "no assistant", std::nullopt, measured, current },
        { "no steps at all", polish, none, current },
        { "only client-side steps", polish, clientOnly, route },
        { "client-side steps, an official assistant", official, clientOnly, current },
        { "client-side steps, another mode", reply, clientOnly, current },
        { "negative server speech, no client transcription", polish, negativeSpeech, current },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PipelineDiagnosticsStore::profileFor(c.agent, c.timing).id(), c.expected);
    }
}

TEST_F(DiagnosticsHubTest, ARunIsRecordedUnderItsProfileAndTheAggregatesReload)
{
    PipelineTimingSnapshot timing;
    timing.measurementVersion = 5;
    timing.totalDurationSeconds = 1.2;
    timing.transcription = PipelineStepTiming { QStringLiteral("gpt-4o-mini-transcribe"), 0.5 };
    timing.rewrite = PipelineStepTiming { QStringLiteral("gpt-5.6-luna"), 0.4 };
    service->recordPipelineRun(std::nullopt, timing);
    service->recordPipelineRun(std::nullopt, timing);
    EXPECT_EQ(userData().pipelineDiagnostics().successfulRuns, 2);
    EXPECT_DOUBLE_EQ(userData().pipelineDiagnostics().totalEndToEndSeconds, 2.4);
    EXPECT_TRUE(userData().pipelineDiagnosticsComparisons().isEmpty());
    EXPECT_FALSE(userData().firebasePipelineDiagnostics());

    PipelineDiagnosticsStore(defaults).save(runs(50, "Overall latency"), PipelineDiagnosticsStore::backendRouteProfile());
    service->reloadPipelineDiagnostics();
    ASSERT_TRUE(userData().firebasePipelineDiagnostics());
    EXPECT_EQ(userData().firebasePipelineDiagnostics()->stats.successfulRuns, 50);
    EXPECT_TRUE(userData().pipelineDiagnosticsComparisons().isEmpty()) << "the backend route is never a comparison";

    makeHub();
    EXPECT_EQ(userData().pipelineDiagnostics().successfulRuns, 2) << "reloaded at launch";
}

} // namespace
} // namespace venkal
