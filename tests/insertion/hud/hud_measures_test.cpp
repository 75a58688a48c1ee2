#include "audio/analysis/audio_processing_duration.h"
#include "insertion/hud/content_action_wait_registry.h"
#include "insertion/hud/history_audio_duration_formatter.h"
#include "insertion/hud/processing_hud_bar_model.h"
#include "insertion/hud/recording_visualizer_model.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace venkal;

TEST(HUDMeasuresTest, LevelBarsHeightsAndOpacity)
{
    struct Row {
        double level;
        std::array<double, 5> heights;
        double opacity;
    };
    const std::vector<Row> rows {
        { 0, { 8, 8, 8, 8, 8 }, 0.84 },
        { 0.06, { 8, 8, 8, 8, 8 }, 0.84 },
        { 0.5, { 10.72, 11.736, 12.789, 11.736, 10.72 }, 0.9495 },
        { 1, { 11.975, 13.46, 15, 13.46, 11.975 }, 1 },
        { 1.5, { 11.975, 13.46, 15, 13.46, 11.975 }, 1 },
        { std::nan(""), { 8, 8, 8, 8, 8 }, 0.84 },
    };
    for (const Row& row : rows) {
        const auto heights = RecordingVisualizerModel::barHeights(row.level);
        for (std::size_t i = 0; i < heights.size(); ++i)
            EXPECT_NEAR(heights[i], row.heights[i], 0.001) << row.level << " bar " << i;
        EXPECT_NEAR(RecordingVisualizerModel::barOpacity(row.level), row.opacity, 0.0005) << row.level;
    }
    EXPECT_NEAR(RecordingVisualizerModel::rowWidth(), 15.6, 1e-9);
}

TEST(HUDMeasuresTest, ProgressCurveOverrideAndFill)
{
    ProcessingHUDBarModel bar;
    bar.progressStartedAt = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    const auto at = [&](double seconds) {
        return bar.resolvedProgress(bar.progressStartedAt.addMSecs(static_cast<qint64>(seconds * 1000)));
    };
    EXPECT_NEAR(at(0), 0.08, 1e-9);
    EXPECT_NEAR(at(0.42), 0.535, 0.001);
    EXPECT_NEAR(at(1.2), 0.759, 0.001);
    EXPECT_NEAR(at(10), 0.911, 0.001);
    EXPECT_NEAR(at(30), 0.948, 0.001);
    EXPECT_LE(at(60), 0.95);
    EXPECT_GT(at(60), 0.949);
    EXPECT_EQ(at(100000), 0.95);
    EXPECT_NEAR(at(-5), 0.08, 1e-9) << "a start in the future";

    const std::vector<std::pair<double, double>> overrides { { 1.4, 1 }, { -0.2, 0 }, { 0, 0 }, { 0.3, 0.3 },
        { std::nan(""), 0 } };
    for (const auto& [fixed, expected] : overrides) {
        bar.progressOverride = fixed;
        EXPECT_EQ(at(3), expected) << fixed;
    }
    EXPECT_EQ(ProcessingHUDBarModel::fillWidth(0, 300), 0);
    EXPECT_EQ(ProcessingHUDBarModel::fillWidth(-0.2, 300), 0);
    EXPECT_EQ(ProcessingHUDBarModel::fillWidth(0.001, 300), 4);
    EXPECT_EQ(ProcessingHUDBarModel::fillWidth(1.4, 300), 300);
}

TEST(HUDMeasuresTest, AudioDurationLabelInEveryLanguage)
{
    // The process locale must not reach the number.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    const AudioProcessingDuration sample { 12.4, 9.8 };
    const std::vector<std::pair<int, const char*>> rows { { 0, "Audio 12.4→9.8s" }, { 1, "Audio 12.4→9.8 s" },
        { 2, "Audio 12.4→9.8 s" }, { 3, "Audio 12.4→9.8 s" }, { 4, "Áudio 12.4→9.8 s" }, { 5, "音频 12.4→9.8 秒" },
        { 6, "音声 12.4→9.8秒" }, { 7, "오디오 12.4→9.8초" } };
    for (const auto& [language, expected] : rows)
        EXPECT_EQ(HistoryAudioDurationFormatter::label(sample, static_cast<InterfaceLanguage>(language)),
            QString::fromUtf8(expected));
    const auto english = static_cast<InterfaceLanguage>(0);
    const std::vector<std::pair<AudioProcessingDuration, const char*>> values { { { 0, 0 }, "Audio 0.0→0.0s" },
        { { -3, -0.0 }, "Audio 0.0→0.0s" }, { { 9.96, 1234.5 }, "Audio 10.0→1234.5s" }, { { 1, 2 }, "Audio 1.0→2.0s" } };
    for (const auto& [duration, expected] : values)
        EXPECT_EQ(HistoryAudioDurationFormatter::label(duration, english), QString::fromUtf8(expected));
    QLocale::setDefault(previous);
}

TEST(HUDMeasuresTest, WaitRegistryCancelsOnceWithOverriddenEntries)
{
    ContentActionWaitRegistry registry;
    const QUuid scope = QUuid::createUuid();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(2'000'000, Qt::UTC);
    registry.begin(scope, { { QStringLiteral("action_kind"), QStringLiteral("translate") } }, start);
    // A second begin restarts the clock and replaces the attribution.
    const QVariantMap attribution { { QStringLiteral("action_kind"), QStringLiteral("summarize") },
        { QStringLiteral("status"), QStringLiteral("x") }, { QStringLiteral("route"), QStringLiteral("y") } };
    registry.begin(scope, attribution, start.addSecs(10));
    const auto parameters = registry.cancel(scope, start.addMSecs(10'250));
    ASSERT_TRUE(parameters);
    const QVariantMap expected { { QStringLiteral("action_kind"), QStringLiteral("summarize") },
        { QStringLiteral("status"), QStringLiteral("canceled") }, { QStringLiteral("route"), QStringLiteral("text_result") },
        { QStringLiteral("duration_ms"), qint64(250) } };
    EXPECT_EQ(*parameters, expected);
    EXPECT_FALSE(registry.cancel(scope, start));

    registry.begin(scope, {}, start);
    EXPECT_EQ(registry.cancel(scope, start.addSecs(-1))->value(QStringLiteral("duration_ms")), qint64(0));
    registry.begin(scope, {}, start);
    registry.discard(scope);
    registry.discard(scope);
    EXPECT_EQ(registry.count(), 0);
}

TEST(HUDMeasuresTest, SelectionCaptureCountsUserPerceivedCharacters)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(3'000'000, Qt::UTC);
    const std::vector<std::tuple<QString, const char*, qint64>> rows { { QString(), "empty", 0 },
        { QStringLiteral("   "), "succeeded", 3 }, { QStringLiteral("👍🏽"), "succeeded", 1 },
        { QStringLiteral("e\u0301t\u00e9"), "succeeded", 3 } };
    for (const auto& [text, status, count] : rows) {
        const QVariantMap parameters = SelectionCaptureTelemetry::parameters(text, start, start.addMSecs(42));
        EXPECT_EQ(parameters.value(QStringLiteral("source_kind")), QStringLiteral("selected_text"));
        EXPECT_EQ(parameters.value(QStringLiteral("status")), QString::fromLatin1(status));
        EXPECT_EQ(parameters.value(QStringLiteral("character_count")).toLongLong(), count) << text.toStdString();
        EXPECT_EQ(parameters.value(QStringLiteral("duration_ms")).toLongLong(), 42);
        EXPECT_EQ(parameters.size(), 4);
    }
}
