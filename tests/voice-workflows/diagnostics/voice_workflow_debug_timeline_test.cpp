#include "voice-workflows/diagnostics/voice_workflow_debug_timeline.h"

#include "platform/system/files/app_folders.h"
#include "tests/support/files/killed_run_line_log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const char* const markers[] = { "MARKER-SPOKEN-WORDS", "MARKER-FIELD-VALUE", "MARKER-DESTINATION", "MARKER-TOOL-NAME" };

class VoiceWorkflowDebugTimelineTest : public ::testing::Test {
protected:
    // Into the standard log, or the file at `logPath`.
    VoiceWorkflowDebugTimeline timeline(const QString& logPath = {})
    {
        VoiceWorkflowDebugTimeline::Host host;
        host.internalTestMode = [this] { return internalTestMode; };
        host.prependDiagnosticsEntry = [this](const QVariantMap& entry, const QString& key, int limit) {
            QList<QVariantMap>& list = documents[key];
            list.prepend(entry);
            list.resize(std::min<qsizetype>(limit, list.size()));
        };
        host.logPath = [logPath] { return logPath.isEmpty() ? VoiceWorkflowDebugTimeline::defaultLogPath() : logPath; };
        host.appVersion = QStringLiteral("1.2.3");
        host.appBuild = QStringLiteral("45");
        host.clock = [] { return QDateTime(QDate(2026, 12, 19), QTime(20, 1, 2, 345), QTimeZone::utc()); };
        return VoiceWorkflowDebugTimeline(std::move(host));
    }

    QByteArray logBytes() const
    {
        QFile file(AppFolders::libraryLogs() + QStringLiteral("/Venkal/voice-workflow-debug.jsonl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray everythingRecorded() const
    {
        QByteArray all = logBytes();
        for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
            for (const QVariantMap& entry : it.value())
                all += QJsonDocument(QJsonObject::fromVariantMap(entry)).toJson();
        }
        return all;
    }

    bool internalTestMode = true;
    QHash<QString, QList<QVariantMap>> documents;
};

TEST_F(VoiceWorkflowDebugTimelineTest, OutsideInternalTestModeNothingIsRecorded)
{
    internalTestMode = false;
    auto trail = timeline();
    trail.recordEvent(QUuid::createUuid(), "plan_dispatch_started", std::nullopt, { { "step_count", 2 } });
    trail.recordPlanSnapshot(QUuid::createUuid(), "resolved", std::nullopt, {}, {}, std::nullopt, std::nullopt);
    EXPECT_TRUE(documents.isEmpty());
    EXPECT_TRUE(logBytes().isEmpty());
}

TEST_F(VoiceWorkflowDebugTimelineTest, TheTimelineKeepsItsNewestAndTheLogEveryEventAsSortedLines)
{
    auto trail = timeline();
    for (int i = 0; i < 161; ++i)
        trail.recordEvent(std::nullopt, QStringLiteral("event_%1").arg(i), std::nullopt, {});
    const auto& events = documents.value(VoiceWorkflowDebugTimeline::timelineDocument);
    ASSERT_EQ(events.size(), 160);
    EXPECT_EQ(events.first().value("event").toString(), "event_160");
    EXPECT_EQ(events.last().value("event").toString(), "event_1");
    EXPECT_EQ(events.first().value("run_id").toString(), "");
    EXPECT_EQ(events.first().value("agent_id").toString(), "");
    EXPECT_EQ(events.first().value("recorded_at").toString(), "2026-12-19T20:01:02Z");
    EXPECT_FALSE(events.first().contains("details"));
    const QList<QByteArray> lines = logBytes().split('\n');
    ASSERT_EQ(lines.size(), 162); // and the empty piece after the last line feed
    EXPECT_EQ(lines.first(),
        R"({"agent_id":"","app_build":"45","app_version":"1.2.3","event":"event_0","recorded_at":"2026-12-19T20:01:02Z","run_id":""})");
}

// A run killed while it wrote a line leaves the log without its last line break: the next run's
// records start lines of their own and read.
TEST_F(VoiceWorkflowDebugTimelineTest, ARunAfterAKilledOneAppendsFromAWholeLine)
{
    for (const QByteArray& left : testing::logsLeftByTheRunBefore()) {
        SCOPED_TRACE(left.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voice-workflow-debug.jsonl"));
        ASSERT_TRUE(testing::writeLogLeft(path, left));
        auto trail = timeline(path);
        trail.recordEvent(std::nullopt, QStringLiteral("after_the_restart"), std::nullopt, {});
        trail.recordEvent(std::nullopt, QStringLiteral("and_the_next"), std::nullopt, {});
        QStringList events;
        for (const QJsonObject& record : testing::recordsAppendedAfter(path, left))
            events << record.value(QStringLiteral("event")).toString();
        EXPECT_EQ(events, (QStringList { QStringLiteral("after_the_restart"), QStringLiteral("and_the_next") }));
    }
}

TEST_F(VoiceWorkflowDebugTimelineTest, NoUserTextFieldValueDestinationOrToolNameIsRecorded)
{
    auto trail = timeline();
    const QUuid run = QUuid::createUuid();
    trail.recordEvent(run, "plan_step_dispatch_failed", std::nullopt,
        { { "transcript", markers[0] }, { "destination_name", markers[2] }, { "tool_name", markers[3] },
            { "error_code", "connector_unavailable" }, { "step_count", 3 } });

    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = VoiceWorkflowConnectorKind::gmailAPI;
    connector.displayName = markers[2];
    connector.endpointURLString = QStringLiteral("https://example.com/") + markers[2];
    VoiceWorkflowToolDescriptor tool;
    tool.serverID = connector.id.toString(QUuid::WithoutBraces);
    tool.serverName = markers[2];
    tool.toolName = markers[3];
    tool.toolDescription = markers[0];
    VoiceWorkflowPlanResponse response;
    response.transcript = markers[0];
    VoiceWorkflowPlanStep step;
    step.id = QStringLiteral("step-1");
    step.fields = { { "body", markers[1] } };
    step.contentPreview = markers[1];
    response.workflow.steps = { step };
    trail.recordPlanSnapshot(run, "resolved", std::nullopt, { connector }, { tool }, response, VoiceWorkflowPlanResolvedSteps { {}, { step } });

    const auto& events = documents.value(VoiceWorkflowDebugTimeline::timelineDocument);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().value("run_id").toString(), run.toString(QUuid::WithoutBraces).toUpper());
    const QVariantMap details = events.first().value("details").toMap();
    EXPECT_EQ(details.value("error_code").toString(), "connector_unavailable");
    EXPECT_EQ(details.value("step_count").toInt(), 3);
    const auto& snapshots = documents.value(VoiceWorkflowDebugTimeline::snapshotDocument);
    ASSERT_EQ(snapshots.size(), 1);
    EXPECT_EQ(snapshots.first().value("phase").toString(), "resolved");
    const QVariantMap connectorPayload = snapshots.first().value("connectors").toList().value(0).toMap();
    EXPECT_EQ(connectorPayload.value("supported").toBool(), false);
    EXPECT_EQ(connectorPayload.value("has_configured_destination").toBool(), true);
    const QVariantMap stepPayload = snapshots.first().value("steps").toList().value(0).toMap();
    EXPECT_EQ(stepPayload.value("action_confidence").toDouble(), -1.0);

    const QByteArray recorded = everythingRecorded();
    for (const char* marker : markers)
        EXPECT_FALSE(recorded.contains(marker)) << marker;
}

TEST(VoiceWorkflowDebugPayloads, AStepWithoutACandidateSaysWhyAndAbsentConfidencesAreMinusOne)
{
    VoiceWorkflowPlanStep step;
    step.id = QStringLiteral("step-1");
    const QVariantMap payload = VoiceWorkflowDebugTimeline::stepPayload(step, {});
    EXPECT_EQ(payload.value("legacy_candidate_missing_reason").toString(), "empty_target_or_tool");
    EXPECT_FALSE(payload.contains("legacy_candidate"));
    for (const char* key : { "action_confidence", "route_confidence", "route_margin" })
        EXPECT_EQ(payload.value(QLatin1String(key)).toDouble(), -1.0) << key;
    EXPECT_EQ(payload.size(), 20);
}

TEST_F(VoiceWorkflowDebugTimelineTest, DetailsTheAllowListEmptiesLeaveNoDetails)
{
    auto trail = timeline();
    trail.recordEvent(std::nullopt, "field_clarification_resolved", std::nullopt, { { "custom_text", markers[0] } });
    const auto& events = documents.value(VoiceWorkflowDebugTimeline::timelineDocument);
    ASSERT_EQ(events.size(), 1);
    EXPECT_FALSE(events.first().contains("details"));
}

} // namespace
} // namespace venkal
