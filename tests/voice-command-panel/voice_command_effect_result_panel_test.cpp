// A result shown without the preview it came from: the full panel's rules (its footer, whether
// everything was created, which receipts get a line, its scrolled room, its title) and the panel
// on screen: its lines, cards and left-out parts, its height following the receipts, Done and
// Escape, the Mail footer and the alert of a draft that could not be opened.
#include "voice-command-panel/result/voice_command_effect_result_panel.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "platform/fake/recording_url_opener.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/support/fakes/manual_recording_clock.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/saved_mail_draft_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"
#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"
#include "voice-command-panel/result/voice_command_effect_result_presentation.h"
#include "voice-command-panel/result/voice_command_mail_open_action.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using State = VoiceCommandEffectState;
using testing::ManualRecordingClock;
using voice_command_test::readyOutcome;
namespace Presentation = VoiceCommandEffectResultPresentation;

// A run of `states`, one outcome each: "o1", "o2", ...; `draftAt` names the one that is a Mail
// draft (none: -1).
struct RunFixture {
    VoiceCommandConfirmedPlan plan;
    VoiceCommandEffectResult result;
    QList<VoiceCommandPreviewOutcome> outcomes;

    explicit RunFixture(std::initializer_list<State> states, int draftAt = -1)
    {
        plan.runID = result.runID = QStringLiteral("run-alone");
        plan.planID = result.planID = QStringLiteral("plan-alone");
        plan.previewVersion = result.previewVersion = 3;
        int index = 0;
        for (const State state : states) {
            const QString id = QStringLiteral("o%1").arg(index + 1);
            const bool draft = index == draftAt;
            VoiceCommandPreviewOutcome outcome = readyOutcome(id, draft ? VoiceCommandOutcomeKind::draft : VoiceCommandOutcomeKind::note);
            outcomes.append(outcome);
            VoiceCommandConfirmedOutcome confirmed;
            confirmed.outcomeID = id;
            confirmed.kind = outcome.kind;
            confirmed.connectorID = draft ? QStringLiteral("apple_mail") : QStringLiteral("notes");
            confirmed.effectKey = QStringLiteral("effect-") + id;
            plan.outcomes.append(confirmed);
            VoiceCommandEffectReceipt receipt;
            receipt.outcomeID = id;
            receipt.effectKey = confirmed.effectKey;
            receipt.state = state;
            receipt.retryAllowed = state == State::failedBeforeWrite;
            receipt.evidenceKind = QStringLiteral("provider_accepted");
            result.receipts.append(receipt);
            ++index;
        }
        result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
    }

    VoiceCommandEffectResult with(int index, State state) const
    {
        VoiceCommandEffectResult changed = result;
        changed.receipts[index].state = state;
        changed.receipts[index].attempt += 1;
        changed.aggregateState = voiceCommandAggregateEffectState(changed.receipts);
        return changed;
    }
};

TEST(VoiceCommandEffectResultPresentation, TheFullPanelsFooterAndCompletionFollowTheReceipts)
{
    const struct {
        const char* label;
        RunFixture run;
        bool leftOut;
        bool keepsVisible;
        bool footer;
        bool allCreated;
    } cases[] = {
        { "no receipts", RunFixture({}), false, false, true, false },
        { "every receipt created", RunFixture({ State::created, State::created }), false, false, false, true },
        { "created, but the host keeps it", RunFixture({ State::created }), false, true, false, false },
        { "created beside a part left out", RunFixture({ State::created }), true, false, true, false },
        { "still dispatching", RunFixture({ State::created, State::dispatching }), false, false, false, false },
        { "dispatching beside a part left out", RunFixture({ State::dispatching }), true, false, true, false },
        { "prepared held back by an unknown", RunFixture({ State::outcomeUnknown, State::prepared }), false, false, true, false },
        { "one failed", RunFixture({ State::created, State::failed }), false, false, true, false },
        { "a created Mail draft waits in the mail program", RunFixture({ State::created, State::created }, 0), false, false, true, false },
        { "cancelled", RunFixture({ State::cancelled }), false, false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Presentation::showsFooter(c.run.result.receipts, c.run.plan, c.leftOut), c.footer);
        EXPECT_EQ(Presentation::allCreated(c.run.result.receipts, c.run.plan, c.keepsVisible, c.leftOut), c.allCreated);
    }

    // The scroll area takes what the padding, header and footer leave.
    const struct {
        int panel;
        bool footer;
        int scroll;
    } rooms[] = { { 296, true, 172 }, { 188, false, 112 }, { 100, true, 0 } };
    for (const auto& room : rooms) {
        SCOPED_TRACE(room.panel);
        EXPECT_EQ(Presentation::scrollHeight(room.panel, room.footer), room.scroll);
    }

    // A receipt whose outcome has a card of its own gets no line.
    const RunFixture run({ State::created, State::failed, State::created });
    QStringList lined;
    for (const VoiceCommandEffectReceipt& receipt : Presentation::visibleReceipts(run.result.receipts, { run.outcomes[1] }))
        lined.append(receipt.outcomeID);
    EXPECT_EQ(lined, (QStringList { "o1", "o3" }));
    EXPECT_EQ(Presentation::visibleReceipts(run.result.receipts, {}).size(), 3);

    // A cast's own name in every language; the voice commands' title otherwise.
    VoiceCommandConfirmedPlan cast = run.plan;
    cast.policyScope = QString::fromLatin1(VoiceCommandConfirmationReceipt::castPolicyScope);
    EXPECT_EQ(Presentation::title(cast, InterfaceLanguage::japanese), QStringLiteral("Zoze"));
    EXPECT_EQ(Presentation::title(run.plan, InterfaceLanguage::english), QStringLiteral("Vozudi Ridi"));
    EXPECT_EQ(Presentation::title(run.plan, InterfaceLanguage::japanese), QStringLiteral("音声コマンド"));
    cast.policyScope = QStringLiteral("something_else");
    EXPECT_EQ(Presentation::title(cast, InterfaceLanguage::german), QStringLiteral("Sprachbefehle"));
}

// One controller with its window over its own screens and arbiter.
struct AloneRig {
    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter { &screens };
    std::shared_ptr<ManualRecordingClock> clock = std::make_shared<ManualRecordingClock>();
    VoiceCommandPreviewPanelController controller;
    int stops = 0;

    AloneRig()
        : controller(VoiceCommandPreviewPanelController::Dependencies {
              .showsWindow = true, .screens = &screens, .arbiter = &arbiter, .clock = clock })
    {
        screens.setScreens({ { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040) } });
    }

    bool show(const RunFixture& run, VoiceCommandPreviewHUDController::ResultContent content,
        std::function<QCoro::Task<VoiceCommandEffectReceipt>(QString, bool)> onAnswer = {})
    {
        VoiceCommandPreviewHUDController::ResultHandlers handlers;
        handlers.onAnswer = std::move(onAnswer);
        handlers.onStop = [this] { ++stops; };
        handlers.onRetry = [](QString) -> QCoro::Task<VoiceCommandEffectReceipt> { co_return VoiceCommandEffectReceipt {}; };
        return controller.showResult(run.plan, run.result, InterfaceLanguage::english, std::move(content), std::move(handlers));
    }

    VoiceCommandEffectResultPanel* panel() const { return controller.resultPanel(); }

    template <typename Widget = QWidget>
    Widget* shown(const QString& name) const
    {
        Widget* found = panel() ? panel()->findChild<Widget*>(name) : nullptr;
        return found && found->isVisibleTo(panel()) ? found : nullptr;
    }
};

QStringList labelsIn(const QWidget* parent)
{
    QStringList texts;
    for (const QLabel* label : parent->findChildren<QLabel*>()) {
        if (label->isVisibleTo(parent) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

TEST(VoiceCommandEffectResultPanel, AResultAloneListsItsLinesCardsAndLeftOutPartsAndFollowsItsReceipts)
{
    AloneRig rig;
    RunFixture run({ State::created, State::failedBeforeWrite });
    VoiceCommandPreviewHUDController::ResultContent content;
    content.canonicalOutcomes = { run.outcomes[0] };
    VoiceCommandPreviewAttentionItem part;
    part.attentionID = QStringLiteral("a1");
    part.code = QStringLiteral("unsupported_request");
    part.sourceRefs = QList<VoiceCommandSourceReference> { { { QStringLiteral("seg-1") }, QStringLiteral("and book a table"), QStringLiteral("content") } };
    content.notCreatedAttentionItems = { part };
    content.sourceInputs = { { "in-1", VoiceCommandSourceInputOrigin::original, "note body and book a table" } };
    ASSERT_TRUE(rig.show(run, content));
    ASSERT_TRUE(rig.panel());
    EXPECT_FALSE(rig.controller.view()) << "not the preview's view";
    EXPECT_FALSE(rig.controller.showsResultInline());

    // o1 has its card; o2 only its line, with the retry of a write that never started.
    QWidget* card = rig.shown(QStringLiteral("vozudi-ridi-result-o1"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(labelsIn(card).contains(QStringLiteral("Created")));
    EXPECT_FALSE(rig.shown(QStringLiteral("voiceCommandResult.line.effect-o1")));
    QWidget* line = rig.shown(QStringLiteral("voiceCommandResult.line.effect-o2"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(labelsIn(line).contains(QStringLiteral("Not created")));
    auto* retry = line->findChild<QPushButton*>(QStringLiteral("voiceCommandResult.action"));
    ASSERT_TRUE(retry && retry->isVisibleTo(line));
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
    QWidget* leftOut = rig.shown(QStringLiteral("voiceCommandPreview.request.a1"));
    ASSERT_TRUE(leftOut);
    EXPECT_TRUE(labelsIn(leftOut).contains(QStringLiteral("Not creating this time")));
    auto* quoted = rig.shown<QLabel>(QStringLiteral("vozudi-ridi-request-content-a1"));
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->text(), QStringLiteral("and book a table"));
    for (const char* offered : { "voiceCommandPreview.requestEdit", "voiceCommandPreview.requestRestore" }) {
        for (const QPushButton* action : leftOut->findChildren<QPushButton*>(QLatin1String(offered)))
            EXPECT_FALSE(action->isVisibleTo(leftOut)) << offered << ": a run under way offers nothing";
    }
    // Each line's and card's sign is for the eye: its words say the state to a screen reader.
    const QList<QLabel*> signs = rig.panel()->findChildren<QLabel*>(QStringLiteral("voiceCommandResult.sign"));
    EXPECT_GE(signs.size(), 2);
    for (QLabel* sign : signs)
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(sign)->state().invisible) << "a sign read as an object without words";
    EXPECT_TRUE(rig.shown(QStringLiteral("vozudi-ridi-copy-all")));
    EXPECT_TRUE(rig.shown(QStringLiteral("voiceCommandResult.done")));
    EXPECT_FALSE(rig.shown(QStringLiteral("vozudi-ridi-open-apple-mail")));
    // Two receipts and one part left out, with the footer.
    EXPECT_EQ(rig.panel()->panelHeight(), VoiceCommandPreviewHUDLayout::resultHeight(3, 560, true));
    EXPECT_EQ(rig.controller.window()->height(), rig.panel()->panelHeight());

    // Escape closes the result, and the run is stopped.
    EXPECT_TRUE(rig.panel()->escape());
    ASSERT_TRUE(testing::waitUntil([&] { return !rig.controller.model(); }, "the result closed"));
    EXPECT_EQ(rig.stops, 1);

    // A run with nothing left out: the footer goes once every receipt is created, the panel
    // shrinks with it and says it is complete.
    AloneRig clean;
    RunFixture twice({ State::created, State::dispatching });
    ASSERT_TRUE(clean.show(twice, {}));
    ASSERT_TRUE(clean.panel());
    EXPECT_FALSE(clean.shown(QStringLiteral("voiceCommandResult.footer"))) << "no footer while the run goes";
    EXPECT_TRUE(clean.shown(QStringLiteral("voiceCommandResult.line.effect-o1")));
    clean.controller.applyResult(twice.with(1, State::failedBeforeWrite), twice.plan);
    EXPECT_TRUE(clean.shown(QStringLiteral("voiceCommandResult.footer"))) << "a failure keeps the footer";
    const int withFooter = clean.controller.window()->height();
    EXPECT_EQ(withFooter, VoiceCommandPreviewHUDLayout::resultHeight(2, 560, true));
    QSignalSpy heights(clean.panel(), &VoiceCommandEffectResultPanel::preferredHeightChanged);
    QSignalSpy completion(clean.panel(), &VoiceCommandEffectResultPanel::completionStateChanged);
    clean.controller.applyResult(twice.with(1, State::created), twice.plan);
    EXPECT_FALSE(clean.shown(QStringLiteral("voiceCommandResult.footer")));
    ASSERT_EQ(heights.size(), 1);
    EXPECT_EQ(heights.first().first().toInt(), VoiceCommandPreviewHUDLayout::resultHeight(2, 560, false));
    EXPECT_EQ(clean.controller.window()->height(), VoiceCommandPreviewHUDLayout::resultHeight(2, 560, false));
    ASSERT_EQ(completion.size(), 1);
    EXPECT_TRUE(completion.first().first().toBool());

    // A lower screen caps the panel and it is told.
    clean.screens.setScreens({ { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 200) } });
    ASSERT_TRUE(testing::waitUntil([&] { return clean.panel() && clean.panel()->panelHeight() == 168; }, "the panel capped"));
    EXPECT_EQ(clean.controller.window()->height(), 168);
    clean.controller.dismiss();
}

// An unverified write nothing can look for asks the person on its line: "It was created" and
// "Not created" side by side, each answering once through the run's handler, the line then
// showing the answer's receipt. Where no one is asked, the line offers neither.
TEST(VoiceCommandEffectResultPanel, AnUnverifiedLineAsksThePersonAndShowsTheAnswer)
{
    for (const bool created : { true, false }) {
        SCOPED_TRACE(created ? "it was created" : "not created");
        AloneRig rig;
        RunFixture run({ State::outcomeUnknown, State::prepared });
        QList<QPair<QString, bool>> answers;
        ASSERT_TRUE(rig.show(run, {}, [&](QString outcomeID, bool answer) -> QCoro::Task<VoiceCommandEffectReceipt> {
            answers.append({ outcomeID, answer });
            VoiceCommandEffectReceipt settled = run.result.receipts[0];
            settled.state = answer ? State::created : State::failedBeforeWrite;
            settled.evidenceKind = answer ? QStringLiteral("person_answered_created") : QStringLiteral("person_answered_not_created");
            settled.retryAllowed = !answer;
            co_return settled;
        }));
        QWidget* line = rig.shown(QStringLiteral("voiceCommandResult.line.effect-o1"));
        ASSERT_TRUE(line);
        auto* yes = line->findChild<QPushButton*>(QStringLiteral("voiceCommandResult.action"));
        auto* no = line->findChild<QPushButton*>(QStringLiteral("voiceCommandResult.decline"));
        ASSERT_TRUE(yes && no);
        ASSERT_TRUE(yes->isVisibleTo(line) && no->isVisibleTo(line));
        EXPECT_EQ(yes->text(), QStringLiteral("It was created"));
        EXPECT_EQ(no->text(), QStringLiteral("Not created"));
        EXPECT_EQ(no->accessibleName(), QStringLiteral("Not created"));
        EXPECT_TRUE(yes->isEnabled() && no->isEnabled());
        QWidget* waiting = rig.shown(QStringLiteral("voiceCommandResult.line.effect-o2"));
        ASSERT_TRUE(waiting);
        EXPECT_FALSE(waiting->findChild<QPushButton*>(QStringLiteral("voiceCommandResult.decline"))->isVisibleTo(waiting));

        (created ? yes : no)->click();
        ASSERT_TRUE(testing::waitUntil([&] { return !answers.isEmpty() && !no->isVisibleTo(line); }, "the answer taken"));
        EXPECT_EQ(answers, (QList<QPair<QString, bool>> { { QStringLiteral("o1"), created } }));
        EXPECT_TRUE(labelsIn(line).contains(created ? QStringLiteral("Created") : QStringLiteral("Not created")));
        EXPECT_EQ(yes->isVisibleTo(line), !created) << "a write the person says was not made offers its retry";
        if (!created) {
            EXPECT_EQ(yes->text(), QStringLiteral("Retry"));
        }
        rig.controller.dismiss();
    }

    AloneRig unasked;
    RunFixture run({ State::outcomeUnknown, State::prepared });
    ASSERT_TRUE(unasked.show(run, {}));
    QWidget* line = unasked.shown(QStringLiteral("voiceCommandResult.line.effect-o1"));
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->findChild<QPushButton*>(QStringLiteral("voiceCommandResult.action"))->isVisibleTo(line));
    EXPECT_FALSE(line->findChild<QPushButton*>(QStringLiteral("voiceCommandResult.decline"))->isVisibleTo(line));
    unasked.controller.dismiss();
}

// Done and Open draft once the draft waits in the mail program; an open that fails shows its
// alert, which its Done and Escape close without closing the result; an open that works closes it.
TEST(VoiceCommandEffectResultPanelOwnProcess, TheMailFooterOpensTheDraftAndAFailedOpenShowsItsAlert)
{
    voice_command_panel_test::registerMailApplication();
    AloneRig rig;
    RunFixture run({ State::created, State::created }, 1);
    // The draft as the connector saved it.
    run.plan.outcomes[1].projectedFields.insert(
        QStringLiteral("body"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Bring the lanterns.") } });
    run.plan.outcomes[1].projectedFields.insert(
        QStringLiteral("subject"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Lanterns") } });
    ASSERT_FALSE(voice_command_panel_test::saveMailDraft(QStringLiteral("Lanterns"), QStringLiteral("Bring the lanterns.")).isEmpty());
    // The draft's words come from its card's outcome.
    VoiceCommandPreviewHUDController::ResultContent content;
    content.canonicalOutcomes = { run.outcomes[1] };
    ASSERT_TRUE(rig.show(run, content));
    ASSERT_TRUE(rig.panel() && rig.controller.model());
    auto opener = std::make_shared<RecordingUrlOpener>();
    opener->setResult(false);
    rig.controller.model()->setUrlOpener(opener);
    auto* open = rig.shown<QAbstractButton>(QStringLiteral("vozudi-ridi-open-apple-mail"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), QStringLiteral("Open draft"));
    auto* done = rig.shown<QPushButton>(QStringLiteral("voiceCommandResult.mailDone"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    EXPECT_FALSE(rig.shown(QStringLiteral("voiceCommandResult.done"))) << "one Done only";
    EXPECT_TRUE(rig.shown(QStringLiteral("voiceCommandResult.line.effect-o1")));
    QWidget* draftCard = rig.shown(QStringLiteral("vozudi-ridi-result-o2"));
    ASSERT_TRUE(draftCard);
    EXPECT_FALSE(draftCard->findChild<QPushButton*>(QStringLiteral("vozudi-ridi-mail-card-open"))->isVisibleTo(draftCard))
        << "the footer offers it, not the card";

    open->click();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.panel()->showsMailFailureAlert(); }, "the failure's alert"));
    auto* alertTitle = rig.shown<QLabel>(QStringLiteral("voiceCommandResult.mailFailureTitle"));
    ASSERT_TRUE(alertTitle);
    EXPECT_EQ(alertTitle->text(), QStringLiteral("Could not open the draft"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Could not open the draft"));
    EXPECT_TRUE(open->isEnabled()) << "it can be tried again";
    EXPECT_TRUE(rig.panel()->escape());
    EXPECT_FALSE(rig.panel()->showsMailFailureAlert());
    EXPECT_TRUE(rig.controller.model()) << "Escape closed the alert only";
    EXPECT_EQ(open->toolTip(), QStringLiteral("Open draft"));

    open->click();
    ASSERT_TRUE(testing::waitUntil([&] { return rig.panel()->showsMailFailureAlert(); }, "the alert again"));
    rig.shown<QPushButton>(QStringLiteral("voiceCommandResult.mailFailureDone"))->click();
    EXPECT_FALSE(rig.panel()->showsMailFailureAlert());

    opener->setResult(true);
    open->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !rig.controller.model(); }, "the result closed once the draft opened"));
    EXPECT_EQ(opener->openedUrls().size(), 3);
    EXPECT_EQ(rig.stops, 1);
}

} // namespace
} // namespace venkal
