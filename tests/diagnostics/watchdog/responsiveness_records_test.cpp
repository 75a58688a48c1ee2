#include "diagnostics/watchdog/app_responsiveness_record.h"
#include "diagnostics/watchdog/app_responsiveness_state.h"
#include "diagnostics/watchdog/app_responsiveness_store.h"
#include "diagnostics/watchdog/app_stall_telemetry_parameters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace venkal {
namespace {

using Status = AppResponsivenessRecord::Status;

TEST(AppResponsivenessState, TicksFollowOneProbeAtATime)
{
    struct Step {
        double now;
        AppResponsivenessState::Tick expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    using Tick = AppResponsivenessState::Tick;
    const std::vector<Case> cases = {
        { "the first tick sends a probe; a stall is told once at the threshold",
            { { 0.0, Tick { true, std::nullopt } }, { 1.0, Tick {} }, { 2.0, Tick {} }, { 3.0, Tick {} }, { 4.0, Tick {} },
                { 5.0, Tick { false, 5.0 } }, { 6.0, Tick {} }, { 7.0, Tick {} } } },
        { "a gap longer than 2.5 intervals restarts the wait and never counts",
            { { 0.0, Tick { true, std::nullopt } }, { 1.0, Tick {} }, { 3.75, Tick {} }, { 5.75, Tick {} },
                { 7.75, Tick {} }, { 8.75, Tick { false, 5.0 } } } },
        { "a gap of exactly 2.5 intervals still counts", { { 0.0, Tick { true, std::nullopt } }, { 2.5, Tick {} },
                                                              { 5.0, Tick { false, 5.0 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppResponsivenessState state(5.0, 1.0);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.now);
            EXPECT_EQ(state.tick(step.now), step.expected);
        }
    }
    AppResponsivenessState suspended(5.0, 1.0);
    suspended.tick(0.0);
    suspended.suspended = true;
    EXPECT_EQ(suspended.tick(9.0), AppResponsivenessState::Tick {}) << "asleep, nothing changes";
    EXPECT_EQ(suspended.pendingSince, 0.0);
    EXPECT_EQ(suspended.lastTick, 0.0);
}

// The stall watchdog's own figures: a probe every 0.1 s, a stall from 0.25 s. Ticks land only
// every interval, so the answer decides: the first tick that could see a wait of 0.25 s comes at
// 0.3 s, and a stall that ends before it must still be told.
TEST(AppResponsivenessState, AnAnswerTellsEveryWaitThatReachedTheThreshold)
{
    struct Case {
        const char* name;
        std::vector<double> ticks;
        bool suspended;
        double answeredAt;
        std::optional<double> stall;
    };
    const std::vector<Case> cases = {
        { "answered at once: no stall", { 0.0 }, false, 0.01, std::nullopt },
        { "answered under the threshold, after two ticks", { 0.0, 0.1, 0.2 }, false, 0.24, std::nullopt },
        { "answered past the threshold before any tick saw it", { 0.0, 0.1, 0.2 }, false, 0.28, 0.28 },
        { "answered exactly at the threshold", { 0.0, 0.1, 0.2 }, false, 0.25, 0.25 },
        { "seen by a tick, then answered", { 0.0, 0.1, 0.2, 0.3, 0.4 }, false, 0.45, 0.45 },
        { "a late tick restarts the wait: only what follows counts", { 0.0, 0.1, 0.5, 0.6 }, false, 0.7, std::nullopt },
        { "past the threshold after a late tick's restart", { 0.0, 0.1, 0.5, 0.6 }, false, 0.8, 0.3 },
        { "asleep: nothing", { 0.0, 0.1, 0.2 }, true, 0.4, std::nullopt },
        { "no probe on its way: nothing", {}, false, 0.4, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppResponsivenessState state(0.25, 0.1);
        for (const double tick : c.ticks)
            state.tick(tick);
        state.suspended = c.suspended;
        const std::optional<double> stall = state.answer(c.answeredAt);
        ASSERT_EQ(stall.has_value(), c.stall.has_value());
        if (stall) {
            EXPECT_NEAR(*stall, *c.stall, 1e-9);
        }
        EXPECT_FALSE(state.pendingSince) << "the next tick sends a new probe";
        EXPECT_FALSE(state.observedStall);
        state.suspended = false;
        EXPECT_TRUE(state.tick((c.ticks.empty() ? 0.0 : c.ticks.back()) + 0.1).sendPing);
    }
}

TEST(AppResponsivenessRecord, ClampsDurationsAndChecksVersions)
{
    struct Case {
        double seconds;
        qint64 wholeSeconds;
        qint64 milliseconds;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    for (const Case& c : std::vector<Case> { { -1, 0, 0 }, { 0.2599, 0, 259 }, { 7200, 3600, 3600000 },
             { infinity, 3600, 3600000 }, { std::nan(""), 3600, 3600000 }, { 5.5, 5, 5500 } }) {
        SCOPED_TRACE(c.seconds);
        const AppResponsivenessRecord record(Status::recovered, AppResponsivenessStage::idle, c.seconds, "1", "1");
        EXPECT_EQ(record.durationSeconds, c.wholeSeconds);
        EXPECT_EQ(record.durationMilliseconds, c.milliseconds);
    }
    for (const char* kept : { "1.2.3", "318" })
        EXPECT_EQ(AppResponsivenessRecord::version(QString::fromLatin1(kept)), QString::fromLatin1(kept));
    for (const QString& unknown :
        { QString(), QStringLiteral("1.2a"), QStringLiteral("1-2"), QStringLiteral("1 2"), QStringLiteral("(1)"), QString(33, QLatin1Char('1')) })
        EXPECT_EQ(AppResponsivenessRecord::version(unknown), QStringLiteral("unknown")) << unknown.toStdString();

    const AppResponsivenessRecord record(Status::unresponsive, AppResponsivenessStage::recording, 5.7, "1.0", "7");
    EXPECT_FALSE(record.encoded().contains("durationMilliseconds"));
    const std::optional<AppResponsivenessRecord> read = AppResponsivenessRecord::decoded(record.encoded());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->durationMilliseconds, 5000) << "read back, the milliseconds are the whole seconds";
    EXPECT_EQ(read->stage, AppResponsivenessStage::recording);
    EXPECT_FALSE(AppResponsivenessRecord::decoded(R"({"schemaVersion":1,"status":"hung","stage":"idle","durationSeconds":1,"appVersion":"1","appBuild":"1"})"));
    EXPECT_FALSE(AppResponsivenessRecord::decoded(R"({"schemaVersion":1,"status":"unresponsive","stage":"idle","durationSeconds":1,"appVersion":"1"})"));
}

TEST(AppResponsivenessStore, ConsumesOnlyAPlausibleHangAndAlwaysRemovesTheFile)
{
    QTemporaryDir dir;
    const AppResponsivenessStore store { dir.filePath(QStringLiteral("Diagnostics/responsiveness.json")) };
    const auto stored = [](const char* status, qint64 schema, qint64 seconds) {
        return QStringLiteral(R"({"schemaVersion":%1,"status":"%2","stage":"processing","durationSeconds":%3,"appVersion":"1.2","appBuild":"9"})")
            .arg(schema)
            .arg(QString::fromLatin1(status))
            .arg(seconds)
            .toUtf8();
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<qint64> milliseconds;
    };
    const std::vector<Case> cases = {
        { "a hang of an hour", stored("unresponsive", 1, 3600), 3600000 },
        { "too large", QByteArray(1025, ' '), std::nullopt },
        { "another schema", stored("unresponsive", 2, 5), std::nullopt },
        { "a recovery", stored("recovered", 1, 5), std::nullopt },
        { "longer than an hour", stored("unresponsive", 1, 3601), std::nullopt },
        { "negative", stored("unresponsive", 1, -1), std::nullopt },
        { "not JSON", "{", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Diagnostics"))));
        QFile file(store.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const std::optional<AppResponsivenessRecord> previous = store.consumePrevious();
        EXPECT_EQ(previous.has_value(), c.milliseconds.has_value());
        if (previous && c.milliseconds) {
            EXPECT_EQ(previous->status, Status::previousSessionUnresponsive);
            EXPECT_EQ(previous->stage, AppResponsivenessStage::processing);
            EXPECT_EQ(previous->durationMilliseconds, *c.milliseconds);
        }
        EXPECT_FALSE(QFile::exists(store.path));
    }
    EXPECT_FALSE(store.consumePrevious()) << "no file, nothing";

    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    QFile(target).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(target, store.path));
    EXPECT_TRUE(store.save(AppResponsivenessRecord(Status::unresponsive, AppResponsivenessStage::idle, 5, "1", "1")));
    EXPECT_EQ(QFileInfo(target).size(), 0) << "a link in the file's place is replaced, never written through";
    EXPECT_FALSE(QFileInfo(store.path).isSymLink());
    EXPECT_EQ(QFileInfo(store.path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST(AppStallTelemetry, BucketsStatusesAndTheCapOfThirty)
{
    struct Case {
        qint64 milliseconds;
        std::optional<QString> bucket;
    };
    for (const Case& c : std::vector<Case> { { 249, std::nullopt }, { 250, "250_500" }, { 499, "250_500" },
             { 500, "500_1000" }, { 999, "500_1000" }, { 1000, "1000_5000" }, { 4999, "1000_5000" }, { 5000, "5000_plus" } }) {
        SCOPED_TRACE(c.milliseconds);
        AppStallTelemetry telemetry;
        const AppResponsivenessRecord record(
            Status::recovered, AppResponsivenessStage::recording, double(c.milliseconds) / 1000.0, "1", "1");
        const auto parameters = stallTelemetryParameters(telemetry, record, AppStallTelemetrySource::stall);
        EXPECT_EQ(parameters ? std::optional(parameters->value(QStringLiteral("duration_bucket"))) : std::nullopt, c.bucket);
        EXPECT_EQ(telemetry.reportedCount, c.bucket ? 1 : 0) << "a record that sends nothing uses up nothing";
    }

    AppStallTelemetry telemetry;
    const AppResponsivenessRecord recovered(Status::recovered, AppResponsivenessStage::stoppingAudio, 0.4, "1", "1");
    const AppResponsivenessRecord previous(Status::previousSessionUnresponsive, AppResponsivenessStage::processing, 8, "1", "1");
    EXPECT_FALSE(stallTelemetryParameters(telemetry, recovered, AppStallTelemetrySource::heartbeat));
    EXPECT_FALSE(stallTelemetryParameters(telemetry, previous, AppStallTelemetrySource::stall));
    const auto hang = stallTelemetryParameters(telemetry, previous, AppStallTelemetrySource::heartbeat);
    ASSERT_TRUE(hang);
    EXPECT_EQ(*hang, (QMap<QString, QString> { { "stage", "processing" }, { "duration_bucket", "5000_plus" }, { "status", "unresponsive" } }));
    const auto stall = stallTelemetryParameters(telemetry, recovered, AppStallTelemetrySource::stall);
    ASSERT_TRUE(stall);
    EXPECT_EQ(stall->value(QStringLiteral("stage")), QStringLiteral("stopping_audio"));
    EXPECT_EQ(stall->value(QStringLiteral("status")), QStringLiteral("recovered"));
    while (telemetry.reportedCount < 30)
        ASSERT_TRUE(stallTelemetryParameters(telemetry, recovered, AppStallTelemetrySource::stall));
    EXPECT_FALSE(stallTelemetryParameters(telemetry, recovered, AppStallTelemetrySource::stall)) << "no more than 30 a run";
    EXPECT_EQ(telemetry.reportedCount, 30);
}

} // namespace
} // namespace venkal
