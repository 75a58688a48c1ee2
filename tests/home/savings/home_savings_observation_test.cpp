#include "app/home/home_savings_observation.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Field = VoiceCommandCanonicalField;
using Origin = VoiceCommandFieldOrigin;

Field text(const QString& value, Origin origin = Origin::explicitSource)
{
    return { { VoiceCommandFieldValue::Text { value } }, origin, {} };
}

Field instant(Origin origin = Origin::explicitSource)
{
    return { { VoiceCommandFieldValue::Instant { QStringLiteral("2024-03-10T09:00:00Z") } }, origin, {} };
}

TEST(HomeSavingsObservation, LocalIdentifiersAreTheDigestOfRunAndOutcome)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray("r\0o", 3), QCryptographicHash::Sha256);
    const QUuid id = HomeSavingsObservation::localID(QStringLiteral("r"), QStringLiteral("o"));
    EXPECT_EQ(id.toRfc4122(), digest.first(16));
    EXPECT_EQ(id, HomeSavingsObservation::localID(QStringLiteral("r"), QStringLiteral("o")));
    EXPECT_NE(id, HomeSavingsObservation::localID(QStringLiteral("ro"), QString()));
}

TEST(HomeSavingsObservation, AnOutcomesResultCountsItsTextAndTheFieldsTheUserGave)
{
    const QUuid id = QUuid::createUuid();
    const struct {
        const char* name;
        VoiceCommandOutcomeKind kind;
        QMap<QString, Field> fields;
        HomeSavingsV1::TextSize size;
        qint64 extra;
    } cases[] = {
        { "a calendar event with a default location", VoiceCommandOutcomeKind::calendarEvent,
            { { "subject", text("Team lunch") },
                { "notes", { { VoiceCommandFieldValue::TextList { { "a", "b" } } }, Origin::explicitSource, {} } },
                { "location", text("Cafe", Origin::appDefault) } },
            { 2, 0 }, 0 },
        { "the location said", VoiceCommandOutcomeKind::calendarEvent,
            { { "subject", text("Team lunch") }, { "location", text("Cafe") } }, { 2, 0 }, 1 },
        { "start and due are one group", VoiceCommandOutcomeKind::task,
            { { "item", text("Call Ana") }, { "start", instant() }, { "due", instant() },
                { "priority", { { VoiceCommandFieldValue::Priority { "high" } }, Origin::userEdit, {} } },
                { "tags", text("x", Origin::historicalPreference) } },
            { 2, 0 }, 2 },
        { "a note joins its texts and has no extra fields", VoiceCommandOutcomeKind::note,
            { { "title", text("One") }, { "subject", text("two") }, { "body", text("三四") }, { "due", instant() } },
            { 2, 2 }, 0 },
    };
    for (const auto& c : cases) {
        const auto result = HomeSavingsObservation::structuredResult(id, c.kind, c.fields, 3);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->text, c.size) << c.name;
        EXPECT_EQ(result->extraFields, c.extra) << c.name;
        EXPECT_EQ(result->destinationGroup, 3) << c.name;
        EXPECT_EQ(result->id, id) << c.name;
    }
    EXPECT_FALSE(HomeSavingsObservation::structuredResult(id, VoiceCommandOutcomeKind::draft, {}, 0));
}

TEST(HomeSavingsObservation, APreparedWorkflowFollowsThePlanAndTravelsAsJson)
{
    const VoiceCommandConfirmedPlanSummary plan { QStringLiteral("run-1"),
        { { "o1", VoiceCommandOutcomeKind::note, "b" }, { "o2", VoiceCommandOutcomeKind::reminder, "a" },
            { "o3", VoiceCommandOutcomeKind::draft, "b" }, { "o4", VoiceCommandOutcomeKind::task, "b" },
            { "o5", VoiceCommandOutcomeKind::note, "c" } } };
    const QList<VoiceCommandPreviewOutcomeSummary> previews { { "o4", { { "item", text("Pay rent") } } },
        { "o1", { { "title", text("Idea") } } }, { "o2", { { "item", text("Milk") } } }, { "o3", {} } };
    const HomeSavingsObservation::PreparedWorkflow prepared
        = HomeSavingsObservation::prepareWorkflow(plan, previews, 4.5);
    EXPECT_EQ(prepared.runID, QStringLiteral("run-1"));
    EXPECT_EQ(prepared.observedSeconds, 4.5);
    // The draft gives no result and o5 has no preview; connectors a, b, c are groups 0, 1, 2.
    ASSERT_EQ(prepared.results.size(), 3);
    EXPECT_EQ(prepared.results[0].id, HomeSavingsObservation::localID("run-1", "o1"));
    EXPECT_EQ(prepared.results[0].destinationGroup, 1);
    EXPECT_EQ(prepared.results[1].kind, HomeTimeSavingsTask::reminder);
    EXPECT_EQ(prepared.results[1].destinationGroup, 0);
    EXPECT_EQ(prepared.results[2].kind, HomeTimeSavingsTask::task);
    EXPECT_EQ(prepared.results[2].destinationGroup, 1);

    EXPECT_EQ(HomeSavingsObservation::PreparedWorkflow::fromJson(prepared.toJson()), prepared);
    HomeSavingsObservation::PreparedWorkflow unmeasured = prepared;
    unmeasured.observedSeconds.reset();
    EXPECT_FALSE(unmeasured.toJson().contains("observedSeconds"));
    EXPECT_EQ(HomeSavingsObservation::PreparedWorkflow::fromJson(unmeasured.toJson()), unmeasured);
    QJsonObject unknownKind = prepared.toJson();
    QJsonArray results = unknownKind.value("results").toArray();
    QJsonObject first = results.at(0).toObject();
    first.insert("kind", "memo");
    results.replace(0, first);
    unknownKind.insert("results", results);
    EXPECT_FALSE(HomeSavingsObservation::PreparedWorkflow::fromJson(unknownKind));
}

TEST(HomeSavingsObservation, ATextActionIsASmartActionOfItsKindsTask)
{
    const struct {
        ContentActionKind kind;
        HomeTimeSavingsTask task;
    } cases[] = {
        { ContentActionKind::translate, HomeTimeSavingsTask::translation },
        { ContentActionKind::summarize, HomeTimeSavingsTask::summarize },
        { ContentActionKind::explain, HomeTimeSavingsTask::explain },
        { ContentActionKind::rewrite, HomeTimeSavingsTask::rewrite },
        { ContentActionKind::customText, HomeTimeSavingsTask::custom },
        { ContentActionKind::createInApp, HomeTimeSavingsTask::create },
        { ContentActionKind::castWorkflow, HomeTimeSavingsTask::create },
        { ContentActionKind::official, HomeTimeSavingsTask::custom },
    };
    const QUuid id = QUuid::createUuid();
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (const auto& c : cases) {
        const HomeSavingsV1::Observation observation = HomeSavingsObservation::action(
            id, at, c.kind, QStringLiteral("the source text"), QStringLiteral("结果 text"), 3);
        EXPECT_EQ(observation.task, c.task) << rawValue(c.kind).toStdString();
        EXPECT_EQ(observation.feature, HomeTimeSavingsFeature::smartActions);
        EXPECT_EQ(observation.input, (HomeSavingsV1::TextSize { 3, 0 }));
        EXPECT_EQ(observation.output, (HomeSavingsV1::TextSize { 1, 2 }));
        EXPECT_EQ(observation.observedSeconds, 3);
        EXPECT_FALSE(observation.requiresConfirmation);
        EXPECT_TRUE(observation.results.isEmpty());
    }
}

TEST(WorkflowSuccessAccountingPolicy, CountsConfirmedResultsByStatus)
{
    const struct {
        const char* status;
        std::optional<qint64> steps;
        qint64 count;
    } cases[] = {
        { "succeeded", std::nullopt, 1 },
        { "succeeded", 0, 1 },
        { "succeeded", 3, 3 },
        { "success", 2, 2 },
        { "partially_succeeded", std::nullopt, 0 },
        { "partially_succeeded", 2, 2 },
        { "outcome_unknown", -1, 0 },
        { "completed", 1, 1 },
        { "completed", 3, 3 },
        { "partially_completed", 2, 2 },
        { "partially_completed", 0, 0 },
        { "Completed", 3, 0 },
        { "failed", 4, 0 },
        { "canceled", 4, 0 },
        { "Succeeded", 4, 0 },
        { " succeeded", 4, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkflowSuccessAccountingPolicy::confirmedResultCountForAnalytics(QLatin1String(c.status), c.steps),
            c.count)
            << c.status;
    }
}

} // namespace
} // namespace venkal
