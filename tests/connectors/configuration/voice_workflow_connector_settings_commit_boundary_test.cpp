#include "connectors/configuration/voice_workflow_connector_settings_commit_boundary.h"

#include "tests/support/runner/test_wait.h"

#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

namespace venkal {
namespace {

using Boundary = VoiceWorkflowConnectorSettingsCommitBoundary;
using BoundaryMutation = VoiceWorkflowConnectorSettingsMutation;
using BoundaryOutcome = Boundary::Outcome<int, QString>;

QCoro::Task<void> later()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

BoundaryMutation mutation(const char* name, bool requiresValidation)
{
    BoundaryMutation made;
    made.connector.id = QUuid::createUuid();
    made.connector.displayName = QString::fromLatin1(name);
    made.connector.kind = VoiceWorkflowConnectorKind::notionAPI;
    made.connector.validationError = QStringLiteral("old");
    made.connector.validatedAt = QDateTime::fromSecsSinceEpoch(100, QTimeZone::utc());
    made.requiresValidation = requiresValidation;
    return made;
}

// A commit whose steps record what they saw; each step waits once, as the real ones do.
struct BoundaryRig {
    QStringList steps;
    QSet<QString> failingTests;
    QSet<QString> failingPrewarms;
    bool current = true;
    // Run inside the named step's wait, before it answers.
    std::function<void(const QString&)> duringStep;
    std::optional<QList<BoundaryMutation>> persisted;
    int clock = 1000;

    BoundaryOutcome run(QList<BoundaryMutation> mutations)
    {
        Boundary::Steps<QString> steps;
        steps.isCurrent = [this] { return current; };
        steps.now = [this] { return QDateTime::fromSecsSinceEpoch(++clock, QTimeZone::utc()); };
        steps.validate = [this](BoundaryMutation change) -> QCoro::Task<std::optional<QString>> {
            const QString step = QStringLiteral("test ") + change.connector.displayName;
            this->steps.append(step);
            co_await later();
            if (duringStep)
                duringStep(step);
            if (failingTests.contains(change.connector.displayName))
                co_return QStringLiteral("rejected ") + change.connector.displayName;
            co_return std::nullopt;
        };
        steps.prewarmPermissions = [this](VoiceWorkflowConnectorKind kind) -> QCoro::Task<std::optional<QString>> {
            const QString step = QStringLiteral("prewarm ") + rawValue(kind);
            this->steps.append(step);
            co_await later();
            if (duringStep)
                duringStep(step);
            if (failingPrewarms.contains(rawValue(kind)))
                co_return QStringLiteral("denied");
            co_return std::nullopt;
        };
        return testing::resultOf(Boundary::commit<int, QString>(std::move(mutations), std::move(steps),
            [this](QList<BoundaryMutation> committed) -> QCoro::Task<BoundaryOutcome> {
                persisted = committed;
                co_return int(committed.size());
            }));
    }
};

TEST(VoiceWorkflowConnectorSettingsCommitBoundary, TestsInOrderStampsEachChangeAndPersistsTheWholeBatchOnce)
{
    BoundaryRig rig;
    const BoundaryMutation first = mutation("first", true);
    const BoundaryMutation untested = mutation("untested", false);

    const BoundaryOutcome outcome = rig.run({ first, untested });

    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, 2);
    EXPECT_EQ(rig.steps, (QStringList { "test first", "prewarm notion_api" })) << "an untested change is neither tested nor prewarmed";
    ASSERT_TRUE(rig.persisted);
    ASSERT_EQ(rig.persisted->size(), 2);
    const VoiceWorkflowConnectorConfig& tested = rig.persisted->at(0).connector;
    EXPECT_FALSE(tested.validationError);
    ASSERT_TRUE(tested.validatedAt);
    EXPECT_GT(tested.updatedAt, *tested.validatedAt) << "the save time is read after the test time";
    const VoiceWorkflowConnectorConfig& kept = rig.persisted->at(1).connector;
    EXPECT_EQ(kept.validatedAt, untested.connector.validatedAt);
    EXPECT_EQ(kept.validationError, untested.connector.validationError);
    EXPECT_GT(kept.updatedAt, tested.updatedAt);

    BoundaryRig empty;
    EXPECT_EQ(empty.run({}).valueOr(-1), 0) << "a commit that only deletes still persists";
}

TEST(VoiceWorkflowConnectorSettingsCommitBoundary, AFailingStepStopsTheBatchWithItsErrorWhileCurrentAndQuietlyOnceStale)
{
    const QList<BoundaryMutation> three { mutation("first", true), mutation("second", true), mutation("third", true) };
    const struct {
        const char* name;
        QList<BoundaryMutation> batch;
        QSet<QString> failingTests;
        QSet<QString> failingPrewarms;
        // The step during which the commit goes stale, if any.
        QString staleDuring;
        // None: the quiet cancellation.
        std::optional<QString> error;
        QStringList steps;
    } cases[] = {
        { "the second test fails", three, { "second" }, {}, {}, QStringLiteral("rejected second"),
            { "test first", "prewarm notion_api", "test second" } },
        { "a permission is refused", three, {}, { "notion_api" }, {}, QStringLiteral("denied"), { "test first", "prewarm notion_api" } },
        { "stale during a test that passes", three, {}, {}, "test first", std::nullopt, { "test first" } },
        { "stale during a test that fails", three, { "first" }, {}, "test first", std::nullopt, { "test first" } },
        { "cancelled while the permission prompt is up, which then fails", three, {}, { "notion_api" }, "prewarm notion_api",
            std::nullopt, { "test first", "prewarm notion_api" } },
        { "stale during the last step: persist is not reached", { mutation("only", true) }, {}, {}, "prewarm notion_api", std::nullopt,
            { "test only", "prewarm notion_api" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoundaryRig rig;
        rig.failingTests = c.failingTests;
        rig.failingPrewarms = c.failingPrewarms;
        const QString staleDuring = c.staleDuring;
        rig.duringStep = [&rig, staleDuring](const QString& step) {
            if (step == staleDuring)
                rig.current = false;
        };

        const BoundaryOutcome outcome = rig.run(c.batch);

        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), c.error);
        EXPECT_EQ(rig.steps, c.steps) << "later changes are not tested";
        EXPECT_FALSE(rig.persisted);
    }
}

TEST(VoiceWorkflowConnectorSettingsCommitBoundary, AStaleCommitNeverStarts)
{
    BoundaryRig rig;
    rig.current = false;
    const BoundaryOutcome outcome = rig.run({ mutation("first", true) });
    ASSERT_FALSE(outcome);
    EXPECT_FALSE(outcome.error());
    EXPECT_TRUE(rig.steps.isEmpty());
    EXPECT_FALSE(rig.persisted);
}

} // namespace
} // namespace venkal
