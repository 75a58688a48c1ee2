#include "app/home/home_savings_v1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace venkal {
namespace {

using Feature = HomeTimeSavingsFeature;
using Task = HomeTimeSavingsTask;
using Size = HomeSavingsV1::TextSize;

HomeSavingsV1::Result item(Task kind, qint64 words, qint64 extra = 0, qint64 group = 0, QUuid id = QUuid::createUuid())
{
    return { id, kind, { words, 0 }, extra, group };
}

HomeSavingsV1::Observation run(Feature feature, Task task, Size input, Size output,
    QList<HomeSavingsV1::Result> results = {}, std::optional<double> observed = 0, bool confirmation = false)
{
    return { QUuid::createUuid(), QDateTime::currentDateTimeUtc(), feature, task, input, output, results, observed,
        confirmation };
}

// The policy's worked figures: net seconds, or none where no rule prices the run or its time
// does not count as measured.
TEST(HomeSavingsV1, SettlesThePolicysWorkedFigures)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QUuid shared = QUuid::createUuid();
    QList<HomeSavingsV1::Result> tooMany;
    for (int i = 0; i < 101; ++i)
        tooMany.append(item(Task::note, 1));
    const struct {
        const char* name;
        HomeSavingsV1::Observation observation;
        std::optional<double> net;
    } cases[] = {
        { "dictation of 100 words in 30 s", run(Feature::aiDictation, Task::dictation, {}, { 100, 0 }, {}, 30), 120 },
        { "the same, confirmed", run(Feature::aiDictation, Task::dictation, {}, { 100, 0 }, {}, 30, true), 115 },
        { "10 words and 40 CJK characters", run(Feature::aiDictation, Task::dictation, {}, { 10, 40 }), 55 },
        { "one word at 0 s, confirmed", run(Feature::aiDictation, Task::dictation, {}, { 1, 0 }, {}, 0, true), -3.5 },
        { "empty dictation", run(Feature::aiDictation, Task::dictation, { 5, 0 }, {}), std::nullopt },
        { "dictation under another task", run(Feature::aiDictation, Task::rewrite, {}, { 10, 0 }), std::nullopt },
        { "dictation with a result", run(Feature::aiDictation, Task::dictation, {}, { 10, 0 }, { item(Task::note, 1) }),
            std::nullopt },
        { "translation", run(Feature::voiceTranslation, Task::translation, { 10, 0 }, { 12, 0 }, {}, 5), 25 },
        { "translation of nothing", run(Feature::voiceTranslation, Task::translation, {}, { 12, 0 }), std::nullopt },
        { "smart action from an empty input", run(Feature::smartActions, Task::custom, {}, { 10, 0 }), 16.5 },
        { "smart action with no output", run(Feature::smartActions, Task::translation, { 10, 0 }, {}), std::nullopt },
        { "summary capped", run(Feature::smartActions, Task::summarize, { 1000, 0 }, { 100, 0 }), 145 },
        { "rewrite under its cap", run(Feature::smartActions, Task::rewrite, { 200, 0 }, { 200, 0 }), 95 },
        { "explain", run(Feature::smartActions, Task::explain, { 100, 0 }, { 100, 0 }), 50 },
        { "smart action dictating", run(Feature::smartActions, Task::dictation, {}, { 10, 0 }), std::nullopt },
        { "one note of 40 words", run(Feature::vozudiRidi, Task::note, {}, {}, { item(Task::note, 40) }), 85 },
        { "two notes, one destination",
            run(Feature::vozudiRidi, Task::note, {}, {}, { item(Task::note, 40), item(Task::note, 200) }), 215 },
        { "two notes, two destinations",
            run(Feature::vozudiRidi, Task::note, {}, {}, { item(Task::note, 40), item(Task::note, 200, 0, 1) }), 230 },
        { "a note's extra fields are free", run(Feature::vozudiRidi, Task::note, {}, {}, { item(Task::note, 40, 9) }),
            85 },
        { "two reminders in one list",
            run(Feature::vozudiRidi, Task::reminder, {}, {},
                { item(Task::reminder, 10, 2), item(Task::reminder, 10, 2) }),
            81 },
        { "a calendar event", run(Feature::vozudiRidi, Task::calendar, {}, {}, { item(Task::calendar, 100, 1) }), 94 },
        { "a calendar run holding a reminder",
            run(Feature::vozudiRidi, Task::calendar, {}, {}, { item(Task::calendar, 1), item(Task::reminder, 1) }),
            std::nullopt },
        { "the same under create",
            run(Feature::vozudiRidi, Task::create, {}, {}, { item(Task::calendar, 1), item(Task::reminder, 1) }), 43 },
        { "a create run without items", run(Feature::smartActions, Task::create, {}, {}), std::nullopt },
        { "an item that is no item", run(Feature::smartActions, Task::create, {}, {}, { item(Task::rewrite, 1) }),
            std::nullopt },
        { "a rewrite by voice command", run(Feature::vozudiRidi, Task::rewrite, {}, { 10, 0 }), std::nullopt },
        { "101 results", run(Feature::vozudiRidi, Task::create, {}, {}, tooMany), std::nullopt },
        { "two results with one id",
            run(Feature::vozudiRidi, Task::create, {}, {},
                { item(Task::note, 1, 0, 0, shared), item(Task::note, 1, 0, 0, shared) }),
            std::nullopt },
        { "101 extra fields", run(Feature::vozudiRidi, Task::create, {}, {}, { item(Task::task, 1, 101) }), std::nullopt },
        { "destination group -1", run(Feature::vozudiRidi, Task::create, {}, {}, { item(Task::task, 1, 0, -1) }),
            std::nullopt },
        { "a size above a million", run(Feature::aiDictation, Task::dictation, { 1'000'001, 0 }, { 1, 0 }),
            std::nullopt },
        { "a million is still a size", run(Feature::aiDictation, Task::dictation, {}, { 0, 1'000'000 }), 1'000'000 },
        { "not measured", run(Feature::aiDictation, Task::dictation, {}, { 10, 0 }, {}, std::nullopt), std::nullopt },
        { "30 days exactly", run(Feature::smartActions, Task::custom, {}, { 10, 0 }, {}, 2'592'000), 16.5 - 2'592'000 },
        { "over 30 days", run(Feature::smartActions, Task::custom, {}, { 10, 0 }, {}, 2'592'000.5), std::nullopt },
        { "a dictation of 10 minutes", run(Feature::aiDictation, Task::dictation, {}, { 10, 0 }, {}, 600), 15 - 600 },
        { "a dictation longer than one lives", run(Feature::aiDictation, Task::dictation, {}, { 10, 0 }, {}, 600.5),
            std::nullopt },
        { "a dictation of half a second measured from a stop on another clock",
            run(Feature::aiDictation, Task::dictation, {}, { 2, 0 }, {}, 2153.6), std::nullopt },
        { "a translation of 10 minutes",
            run(Feature::voiceTranslation, Task::translation, { 10, 0 }, { 12, 0 }, {}, 600), 30 - 600 },
        { "a translation longer than one lives",
            run(Feature::voiceTranslation, Task::translation, { 10, 0 }, { 12, 0 }, {}, 600.5), std::nullopt },
        { "a voice command may take longer",
            run(Feature::vozudiRidi, Task::note, {}, {}, { item(Task::note, 40) }, 3600), 85 - 3600 },
        { "negative time", run(Feature::aiDictation, Task::dictation, {}, { 10, 0 }, {}, -1), std::nullopt },
        { "NaN time", run(Feature::aiDictation, Task::dictation, {}, { 10, 0 }, {}, nan), std::nullopt },
    };
    for (const auto& c : cases) {
        const HomeSavingsV1::Settlement settlement = HomeSavingsV1::settle(c.observation);
        EXPECT_EQ(settlement.netSeconds, c.net) << c.name;
        EXPECT_EQ(settlement.id, c.observation.id) << c.name;
        EXPECT_EQ(settlement.completedAt, c.observation.completedAt) << c.name;
        EXPECT_EQ(settlement.feature, c.observation.feature) << c.name;
        EXPECT_EQ(settlement.policyVersion, QStringLiteral("home-savings-v1")) << c.name;
    }

    HomeSavingsV1::Observation undated = run(Feature::aiDictation, Task::dictation, {}, { 10, 0 });
    undated.completedAt = QDateTime();
    EXPECT_FALSE(HomeSavingsV1::settle(undated).netSeconds);
}

// A reminder's or a task's text counts up to 45 typing units (30 words): 10 s an item, its text,
// 4 s a further field, and 15 s its destination.
TEST(HomeSavingsV1, AReminderOrATaskCountsItsTextUpTo45TypingUnits)
{
    for (const Task kind : { Task::reminder, Task::task }) {
        SCOPED_TRACE(rawValue(kind).toStdString());
        const auto net = [kind](qint64 words, qint64 cjk = 0) {
            HomeSavingsV1::Result result = item(kind, words);
            result.text.cjk = cjk;
            return HomeSavingsV1::settle(run(Feature::vozudiRidi, kind, {}, {}, { result })).netSeconds;
        };
        EXPECT_EQ(net(29), 10 + 43.5 + 15);
        EXPECT_EQ(net(30), 10 + 45 + 15);
        EXPECT_EQ(net(31), 10 + 45 + 15);
        EXPECT_EQ(net(0, 44), 10 + 44 + 15);
        EXPECT_EQ(net(0, 46), 10 + 45 + 15);
        EXPECT_EQ(net(1000), 10 + 45 + 15);
    }
}

TEST(HomeSavingsV1, RawValuesAreTheCaseNames)
{
    for (const Feature feature : allCases<Feature>())
        EXPECT_EQ(fromRawValue<Feature>(rawValue(feature)), feature);
    EXPECT_EQ(rawValue(Feature::vozudiRidi), QStringLiteral("vozudiRidi"));
    EXPECT_EQ(rawValue(Task::calendar), QStringLiteral("calendar"));
    EXPECT_EQ(fromRawValue<Task>(QStringLiteral("custom")), Task::custom);
    EXPECT_FALSE(fromRawValue<Feature>(QStringLiteral("dictation")));
    EXPECT_FALSE(fromRawValue<Task>(QStringLiteral("Note")));
}

} // namespace
} // namespace venkal
