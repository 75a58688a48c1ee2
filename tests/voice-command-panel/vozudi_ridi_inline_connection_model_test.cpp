// The connect card's model: equal choices merged and a single one chosen, the refusals of a
// choice, the phase machine of one attempt as a table (a stale or cancelled attempt never ends
// failed), and one attempt at a time.

#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"

#include "tests/support/runner/test_wait.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace venkal {
namespace {

using ConnectionModel = VozudiRidiInlineConnectionModel;
using Phase = VozudiRidiInlineConnectionModel::Phase;
using Option = VozudiRidiConnectionSettingsFocus::Option;

Option inlineOption(VoiceWorkflowConnectorKind kind, std::optional<QUuid> connector = std::nullopt)
{
    Option option;
    option.kind = kind;
    option.connectorID = connector;
    return option;
}

// The closures of one attempt, answering as told; what happens while each is awaited.
struct AttemptScript {
    bool current = true;
    bool saveAnswer = true;
    bool refreshAnswer = true;
    std::function<void(ConnectionModel&, AttemptScript&)> duringSave;
    std::function<void(ConnectionModel&, AttemptScript&)> duringRefresh;
    int saves = 0;
    int refreshes = 0;
    QList<Phase> phasesSeen;

    QCoro::Task<void> run(ConnectionModel& model, bool hasChanges)
    {
        return model.connect(
            hasChanges, [this] { return current; },
            [this, &model](Option) -> QCoro::Task<bool> {
                ++saves;
                phasesSeen.append(model.phase());
                // A real answer comes on a later turn of the loop.
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                if (duringSave)
                    duringSave(model, *this);
                co_return saveAnswer;
            },
            [this, &model]() -> QCoro::Task<bool> {
                ++refreshes;
                phasesSeen.append(model.phase());
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                if (duringRefresh)
                    duringRefresh(model, *this);
                co_return refreshAnswer;
            });
    }
};

TEST(VozudiRidiInlineConnectionModel, EqualChoicesAreOneAndOnlyASingleChoiceIsChosen)
{
    const QUuid saved = QUuid::createUuid();
    ConnectionModel single({ inlineOption(VoiceWorkflowConnectorKind::notionAPI), inlineOption(VoiceWorkflowConnectorKind::notionAPI) });
    ASSERT_EQ(single.options().size(), 1);
    EXPECT_EQ(single.selectedOptionID(), QStringLiteral("notion_api:new"));
    EXPECT_EQ(single.selectedOption(), single.options().first());

    ConnectionModel two({ inlineOption(VoiceWorkflowConnectorKind::appleReminders), inlineOption(VoiceWorkflowConnectorKind::notionAPI, saved) });
    EXPECT_EQ(two.options().size(), 2);
    EXPECT_FALSE(two.selectedOptionID());
    AttemptScript script;
    testing::resultOf(script.run(two, false));
    EXPECT_EQ(two.phase(), Phase::idle) << "nothing chosen, nothing started";
    EXPECT_EQ(script.saves, 0);

    // Refused: an id no choice has; taken: a choice; a repeat changes nothing.
    two.select(QStringLiteral("todoist_api:new"));
    EXPECT_FALSE(two.selectedOptionID());
    two.select(QStringLiteral("apple_reminders:new"));
    EXPECT_EQ(two.selectedOptionID(), QStringLiteral("apple_reminders:new"));

    ConnectionModel none({});
    EXPECT_TRUE(none.options().isEmpty());
    EXPECT_FALSE(none.selectedOption());
}

TEST(VozudiRidiInlineConnectionModel, EachAttemptEndsInThePhaseOfTheTable)
{
    const auto cancelIt = [](ConnectionModel& model, AttemptScript&) { model.cancel(); };
    const auto goStale = [](ConnectionModel&, AttemptScript& script) { script.current = false; };
    const struct {
        const char* name;
        // A first attempt that saved and then failed its check.
        bool savedBefore;
        bool hasChanges;
        bool current;
        bool saveAnswer;
        bool refreshAnswer;
        std::function<void(ConnectionModel&, AttemptScript&)> duringSave;
        std::function<void(ConnectionModel&, AttemptScript&)> duringRefresh;
        Phase phase;
        int saves;
        int refreshes;
        QList<Phase> phasesSeen;
    } cases[] = {
        { "saved and checked", false, false, true, true, true, {}, {}, Phase::completed, 1, 1, { Phase::connecting, Phase::checking } },
        { "save refused", false, false, true, false, true, {}, {}, Phase::failed, 1, 0, { Phase::connecting } },
        { "check failed", false, false, true, true, false, {}, {}, Phase::failed, 1, 1, { Phase::connecting, Phase::checking } },
        { "cancelled during the save", false, false, true, true, true, cancelIt, {}, Phase::cancelled, 1, 0, { Phase::connecting } },
        { "stale during the save", false, false, true, true, true, goStale, {}, Phase::cancelled, 1, 0, { Phase::connecting } },
        { "stale during a failing check", false, false, true, true, false, {}, goStale, Phase::cancelled, 1, 1,
            { Phase::connecting, Phase::checking } },
        { "stale during a passing check", false, false, true, true, true, {}, goStale, Phase::completed, 1, 1,
            { Phase::connecting, Phase::checking } },
        { "cancelled during a passing check", false, false, true, true, true, {}, cancelIt, Phase::cancelled, 1, 1,
            { Phase::connecting, Phase::checking } },
        { "saved before, no changes: the check only", true, false, true, true, true, {}, {}, Phase::completed, 0, 1, { Phase::checking } },
        { "saved before, changes: saved again", true, true, true, true, true, {}, {}, Phase::completed, 1, 1,
            { Phase::connecting, Phase::checking } },
        { "stale before the start", false, false, false, true, true, {}, {}, Phase::idle, 0, 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionModel model({ inlineOption(VoiceWorkflowConnectorKind::appleReminders) });
        if (c.savedBefore) {
            AttemptScript first;
            first.refreshAnswer = false;
            testing::resultOf(first.run(model, false));
            ASSERT_EQ(model.phase(), Phase::failed);
        }
        AttemptScript script;
        script.current = c.current;
        script.saveAnswer = c.saveAnswer;
        script.refreshAnswer = c.refreshAnswer;
        script.duringSave = c.duringSave;
        script.duringRefresh = c.duringRefresh;
        QCoro::Task<void> attempt = script.run(model, c.hasChanges);
        EXPECT_EQ(model.isBusy(), c.current) << "busy before anything was awaited";
        testing::resultOf(std::move(attempt));
        EXPECT_EQ(model.phase(), c.phase);
        EXPECT_EQ(script.saves, c.saves);
        EXPECT_EQ(script.refreshes, c.refreshes);
        EXPECT_EQ(script.phasesSeen, c.phasesSeen);
    }
}

TEST(VozudiRidiInlineConnectionModel, OneAttemptAtATimeAndNothingAfterTheEnd)
{
    ConnectionModel model({ inlineOption(VoiceWorkflowConnectorKind::appleReminders), inlineOption(VoiceWorkflowConnectorKind::appleCalendar) });
    model.select(QStringLiteral("apple_reminders:new"));
    AttemptScript first;
    AttemptScript second;
    first.saveAnswer = false;
    QCoro::Task<void> running = first.run(model, false);
    ASSERT_EQ(model.phase(), Phase::connecting);
    testing::resultOf(second.run(model, false));
    model.select(QStringLiteral("apple_calendar:new"));
    EXPECT_EQ(model.selectedOptionID(), QStringLiteral("apple_reminders:new")) << "no new choice while busy";
    testing::resultOf(std::move(running));
    EXPECT_EQ(first.saves, 1);
    EXPECT_EQ(second.saves, 0);
    ASSERT_EQ(model.phase(), Phase::failed);

    // A failed choice given up for another starts over; a finished model takes nothing.
    model.select(QStringLiteral("apple_calendar:new"));
    EXPECT_EQ(model.phase(), Phase::idle);
    AttemptScript third;
    testing::resultOf(third.run(model, false));
    ASSERT_EQ(model.phase(), Phase::completed);
    model.select(QStringLiteral("apple_reminders:new"));
    EXPECT_EQ(model.selectedOptionID(), QStringLiteral("apple_calendar:new"));
    AttemptScript fourth;
    testing::resultOf(fourth.run(model, true));
    EXPECT_EQ(fourth.saves + fourth.refreshes, 0);
    model.cancel();
    EXPECT_EQ(model.phase(), Phase::cancelled);
    model.select(QStringLiteral("apple_reminders:new"));
    EXPECT_EQ(model.selectedOptionID(), QStringLiteral("apple_calendar:new"));
}

} // namespace
} // namespace venkal
