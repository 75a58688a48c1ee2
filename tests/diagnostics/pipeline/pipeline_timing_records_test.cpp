#include "app/recording/pipeline_diagnostics_profile_stats.h"
#include "app/recording/pipeline_timing_json.h"
#include "app/recording/pipeline_timing_snapshot.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(PipelineTimingRecords, OneStrictReader)
{
    struct Case {
        const char* name;
        const char* json;
        bool reads;
    };
    const std::vector<Case> cases = {
        { "the total alone", R"({"totalDurationSeconds":1.5})", true },
        { "no total", R"({"measurementVersion":5})", false },
        { "a step without its duration", R"({"totalDurationSeconds":1,"rewrite":{"modelName":"m"}})", false },
        { "a null step is absent", R"({"totalDurationSeconds":1,"transcription":null})", true },
        { "unknown keys are ignored", R"({"totalDurationSeconds":1,"futureField":{"x":1},"server":{"newStage":3}})", true },
        { "a text where a number belongs", R"({"totalDurationSeconds":"1"})", false },
        { "a server count with a fraction", R"({"totalDurationSeconds":1,"server":{"sttMilliseconds":1.5}})", false },
        { "a Boolean of the wrong type", R"({"totalDurationSeconds":1,"fastPathUsed":"yes"})", false },
        { "not an object", R"([1])", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(c.json));
        const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        EXPECT_EQ(decodePipelineTiming(value).hasValue(), c.reads);
    }
    const auto nullStep = decodePipelineTiming(object(R"({"totalDurationSeconds":1,"transcription":null})"));
    ASSERT_TRUE(nullStep);
    EXPECT_FALSE(nullStep->transcription);
}

TEST(PipelineTimingRecords, WriteOnlyWhatIsPresentAndReadItBackEqual)
{
    PipelineTimingSnapshot bare;
    bare.totalDurationSeconds = 2.25;
    EXPECT_EQ(pipelineTimingJson(bare), object(R"({"totalDurationSeconds":2.25})"));
    EXPECT_EQ(decodePipelineTiming(pipelineTimingJson(bare)).value(), bare);

    PipelineTimingSnapshot full = bare;
    full.measurementVersion = 5;
    full.transcription = PipelineStepTiming { QStringLiteral("gpt-4o-mini-transcribe"), 0.8 };
    full.rewrite = PipelineStepTiming { QStringLiteral("gpt-5.6-luna"), 0.6 };
    full.delivery = PipelineStepTiming { QStringLiteral("paste"), 0.1 };
    full.fastPathUsed = false;
    full.client = PipelineClientTimingV5 {};
    full.client->insertionTerminalOffsetSeconds = 1.9;
    full.client->authorityPreparationOutcome = QStringLiteral("ready");
    full.server = PipelineServerTimingV5 {};
    full.server->sttMilliseconds = 700;
    full.server->admissionCompletedNoLaterThanSTT = true;
    EXPECT_EQ(decodePipelineTiming(pipelineTimingJson(full)).value(), full);
}

TEST(PipelineTimingRecords, ServerStepsAndTheirFallbacks)
{
    struct Case {
        const char* name;
        std::optional<qint64> stt;
        std::optional<qint64> generation;
        bool hasServer;
        std::optional<PipelineStepTiming> expectedSTT;
        std::optional<PipelineStepTiming> expectedGeneration;
    };
    const PipelineStepTiming transcription { QStringLiteral("client-stt"), 0.9 };
    const PipelineStepTiming rewrite { QStringLiteral("client-rewrite"), 0.4 };
    const std::vector<Case> cases = {
        { "zero milliseconds count", 0, 1500, true, PipelineStepTiming { QStringLiteral("cloud_stt"), 0.0 },
            PipelineStepTiming { QStringLiteral("generation"), 1.5 } },
        { "a negative value falls back", -1, -5, true, transcription, rewrite },
        { "no server record falls back", std::nullopt, std::nullopt, false, transcription, rewrite },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineTimingSnapshot timing;
        timing.transcription = transcription;
        timing.rewrite = rewrite;
        if (c.hasServer) {
            timing.server = PipelineServerTimingV5 {};
            timing.server->sttMilliseconds = c.stt;
            timing.server->generationMilliseconds = c.generation;
        }
        EXPECT_EQ(timing.serverSTT(), c.expectedSTT);
        EXPECT_EQ(timing.serverGeneration(), c.expectedGeneration);
    }
    PipelineTimingSnapshot none;
    none.server = PipelineServerTimingV5 {};
    none.server->sttMilliseconds = -3;
    EXPECT_FALSE(none.serverSTT()) << "without a transcription step there is nothing to fall back to";
}

TEST(PipelineDiagnosticsStats, RecordAddsOneRunInItsMeasurementVersion)
{
    struct Case {
        const char* name;
        std::optional<int> version;
        double total;
        std::optional<PipelineStepTiming> transcription;
        qint64 runs;
        double totalSeconds;
        QString speechName;
        std::optional<int> storedVersion;
    };
    const std::vector<Case> cases = {
        { "a run of the same version adds to the counters", 5, 1.0,
            PipelineStepTiming { QStringLiteral("whisper-x"), 0.5 }, 3, 4.0, QStringLiteral("whisper-x"), 5 },
        { "a run without a version resets the counters and keeps none", std::nullopt, 1.0, std::nullopt, 1, 1.0,
            QStringLiteral("gpt-4o-mini-transcribe"), std::nullopt },
        { "a negative total counts the run and adds nothing", 5, -0.2, std::nullopt, 3, 3.0,
            QStringLiteral("gpt-4o-mini-transcribe"), 5 },
        { "a blank model name keeps the stored one", 5, 1.0, PipelineStepTiming { QStringLiteral("  "), 0.5 }, 3, 4.0,
            QStringLiteral("gpt-4o-mini-transcribe"), 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineDiagnosticsStats stats = PipelineDiagnosticsStats::fresh(QStringLiteral("gpt-4o-mini-transcribe"), QStringLiteral("gpt-5.6-luna"));
        stats.successfulRuns = 2;
        stats.totalEndToEndSeconds = 3.0;
        PipelineTimingSnapshot timing;
        timing.measurementVersion = c.version;
        timing.totalDurationSeconds = c.total;
        timing.transcription = c.transcription;
        stats.record(timing);
        EXPECT_EQ(stats.successfulRuns, c.runs);
        EXPECT_DOUBLE_EQ(stats.totalEndToEndSeconds, c.totalSeconds);
        EXPECT_EQ(stats.speechModelName, c.speechName);
        EXPECT_EQ(stats.timingBreakdownVersion, c.storedVersion);
        EXPECT_EQ(stats.transcriptionRuns, c.transcription ? 1 : 0);
    }
}

TEST(PipelineDiagnosticsProfile, LegacyAggregatesAreFiledByTheirNames)
{
    struct Case {
        const char* speech;
        const char* rewrite;
        const char* speechVersion;
        const char* rewriteVersion;
        std::optional<QString> effort;
    };
    const std::vector<Case> cases = {
        { "gpt-4o-transcribe", "gpt-4o", "2025-03-01-preview", "2025-01-01-preview", std::nullopt },
        { "gpt-4o-mini-transcribe", "gpt-5-mini", "", "2025-04-01-preview", QStringLiteral("minimal") },
        { "gpt-4o-mini-transcribe", " GPT-5.4-mini\n", "", "2025-04-01-preview", QStringLiteral("low") },
        { "x", "gpt-5.1", "", "", QStringLiteral("minimal") },
        { "x", "claude", "", "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rewrite);
        const PipelineDiagnosticsStats stats
            = PipelineDiagnosticsStats::fresh(QString::fromUtf8(c.speech), QString::fromUtf8(c.rewrite));
        const PipelineDiagnosticsProfile profile = PipelineDiagnosticsProfile::legacy(stats);
        EXPECT_EQ(profile.speechModelVersion, QString::fromUtf8(c.speechVersion));
        EXPECT_EQ(profile.rewriteModelVersion, QString::fromUtf8(c.rewriteVersion));
        EXPECT_EQ(profile.rewriteReasoningEffort, c.effort);
        EXPECT_EQ(profile.rewriteModelName, QString::fromUtf8(c.rewrite)) << "the name is kept as it was";
    }
    const PipelineDiagnosticsProfile route { QStringLiteral("Firebase"), QStringLiteral("expression-polish-audio"),
        QStringLiteral("Overall latency"), QStringLiteral("combined"), std::nullopt };
    EXPECT_EQ(route.id(), QStringLiteral("firebase|expression-polish-audio|overall latency|combined|"));
    EXPECT_EQ(route.rewriteDisplayName(), QStringLiteral("Overall latency \u00B7 combined"));
}

} // namespace
} // namespace venkal
