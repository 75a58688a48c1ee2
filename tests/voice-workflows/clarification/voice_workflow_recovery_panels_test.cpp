// The panels of a stopped workflow over the real run store and status panel: the offer to retry a
// partly written plan (its counts and buttons, or the plain error when nothing is safe to send),
// and the recovery panel's title, detail and input by the kind of stop.

#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/design/hud/status_hud_view_widget.h"
#include "app/storage/raw_value_enum.h"
#include "ui-kit/text/tracked_text.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"
#include "voice-workflows/clarification/voice_workflow_outcome_hud_projection.h"
#include "voice-workflows/execution/voice_workflow_execution_texts.h"

#include <gtest/gtest.h>

namespace venkal {
namespace recovery_panels_test {

using execution_test::Fixture;
using execution_test::textOf;
using session_test::contractSession;
using session_test::legacySession;
using session_test::readyStep;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Kind = VoiceWorkflowExecutionRecoveryKind;
using Role = StatusHUDController::Action::Role;

QList<std::pair<QString, Role>> actionsOf(const StatusHUDController::Presentation& p)
{
    QList<std::pair<QString, Role>> actions;
    for (const auto& action : p.actions)
        actions.append({ action.title, action.role });
    return actions;
}

TEST(VoiceWorkflowPlanRetryPanel, CountsWhatIsDoneAndWhatIsLeft)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) });
    f.open(session);
    f.record(session.runID, "a", 0, Ledger::dispatched);
    f.record(session.runID, "b", 1, Ledger::dispatched);
    f.record(session.runID, "c", 2, Ledger::failed);
    f.coordinator->presentVoiceWorkflowPlanRetry(execution_test::planRetryOf(session));

    ASSERT_TRUE(f.panels.pendingVoiceWorkflowPlanRetry());
    const auto& p = f.shown();
    EXPECT_EQ(p.kind, StatusHUDController::Kind::error);
    EXPECT_EQ(p.title, QStringLiteral("Partly completed — safe retry available"));
    EXPECT_EQ(p.detail, QStringLiteral("2 action(s) completed. Retry runs only the 1 action(s) not yet successful."));
    EXPECT_TRUE(p.showsDetail);
    EXPECT_EQ(actionsOf(p), (QList<std::pair<QString, Role>> { { "Close", Role::secondary },
                                { "Retry unfinished only", Role::primary } }));
    EXPECT_TRUE(p.candidateRows.isEmpty());
    EXPECT_FALSE(p.requestsKeyWindow);
    EXPECT_EQ(p.lifecycleID, QStringLiteral("voice_workflow_plan_retry_") + session.runID.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_FALSE(f.hud.autoHideDeadline()) << "the offer stays until the user acts";

    // Close ends the offer and settles the run from what was written.
    p.actions.first().handler();
    EXPECT_FALSE(f.panels.pendingVoiceWorkflowPlanRetry());
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::partiallyDispatched);
}

TEST(VoiceWorkflowPlanRetryPanel, TheCountsInEachLanguage)
{
    const struct {
        InterfaceLanguage language;
        const char* title;
        const char* detail;
    } cases[] = {
        { InterfaceLanguage::chinese, "部分完成，可安全重试", "已完成 1 个动作。重试只会执行 2 个尚未成功的动作。" },
        { InterfaceLanguage::japanese, "一部完了 — 安全に再試行できます",
            "1 件のアクションが完了しました。再試行では、まだ成功していない 2 件のアクションだけを実行します。" },
        { InterfaceLanguage::german, "Teilweise abgeschlossen – sicherer Neuversuch möglich",
            "1 Aktion(en) abgeschlossen. Der Neuversuch führt nur die 2 noch nicht erfolgreiche(n) Aktion(en) aus." },
    };
    for (const auto& c : cases) {
        Fixture f;
        f.language = c.language;
        const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1), readyStep("c", 2) });
        f.record(session.runID, "a", 0, Ledger::dispatched);
        f.coordinator->presentVoiceWorkflowPlanRetry(execution_test::planRetryOf(session));
        EXPECT_EQ(f.shown().title, QString::fromUtf8(c.title));
        EXPECT_EQ(f.shown().detail, QString::fromUtf8(c.detail));
    }
}

TEST(VoiceWorkflowPlanRetryPanel, NothingSafeToSendIsAPlainErrorThatClosesTheRun)
{
    struct Case {
        const char* name;
        Ledger last;
        VoiceWorkflowRunStatus closed;
        const char* completion;
    };
    const Case cases[] = {
        { "the unfinished step may have been written", Ledger::outcomeUnknown, VoiceWorkflowRunStatus::outcomeUnknown,
            "outcome_unknown" },
        { "its write is still in flight", Ledger::dispatching, VoiceWorkflowRunStatus::outcomeUnknown, "outcome_unknown" },
        { "nothing is left", Ledger::dispatched, VoiceWorkflowRunStatus::partiallyDispatched, "partially_succeeded" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        f.record(session.runID, "a", 0, Ledger::dispatched);
        f.record(session.runID, "b", 1, c.last);
        // The run waited for the user while the offer was open.
        f.coordinator->finishVoiceWorkflowPlanAfterDispatchError(CaughtError(execution_test::planRetryOf(session)), session.response,
            session.runID, session.response.workflow.steps, session.startedAt);
        ASSERT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::awaitingUser);

        f.coordinator->presentVoiceWorkflowPlanRetry(execution_test::planRetryOf(session));
        EXPECT_FALSE(f.panels.pendingVoiceWorkflowPlanRetry());
        EXPECT_EQ(f.shown().kind, StatusHUDController::Kind::error);
        EXPECT_EQ(f.shown().title, QStringLiteral("Vozudi Ridi write failed")) << "the underlying error's title";
        EXPECT_TRUE(f.shown().actions.isEmpty());
        EXPECT_TRUE(f.hud.autoHideDeadline()) << "hidden after a while";
        EXPECT_EQ(f.store.entry(session.runID)->status, c.closed) << "the run does not stay waiting";
        const auto completed = f.eventsNamed("workflow_completed");
        ASSERT_EQ(completed.size(), 1);
        EXPECT_EQ(textOf(completed.first(), "status"), QString::fromLatin1(c.completion));
    }
}

TEST(VoiceWorkflowRecoveryPanel, TheTitleNamesTheKindOfStop)
{
    const struct {
        Kind kind;
        InterfaceLanguage language;
        QString title;
    } cases[] = {
        { Kind::missingInformation, InterfaceLanguage::english, QStringLiteral("More information needed") },
        { Kind::connectorUnavailable, InterfaceLanguage::chinese, QStringLiteral("目标 App 暂不可用") },
        { Kind::authenticationRequired, InterfaceLanguage::english, QStringLiteral("Sign-in required") },
        { Kind::accessDenied, InterfaceLanguage::chinese, QStringLiteral("当前账号或设备无权访问") },
        { Kind::rateLimited, InterfaceLanguage::english, QStringLiteral("Too many requests") },
        { Kind::planningServiceUnavailable, InterfaceLanguage::korean, QStringLiteral("Vozudi Ridi 서비스를 사용할 수 없음") },
        { Kind::invalidPlan, InterfaceLanguage::english, QStringLiteral("Run Vozudi Ridi again") },
        { Kind::multipleOutcomes, InterfaceLanguage::chinese, QStringLiteral("请改用 Vozudi Ridi") },
        { Kind::policyBlocked, InterfaceLanguage::english, QStringLiteral("This action can’t be run directly") },
        { Kind::stepOverflow, InterfaceLanguage::english, QStringLiteral("More actions remain") },
        { Kind::retryableFailure, InterfaceLanguage::english, QStringLiteral("This step isn’t complete") },
        { Kind::noAction, InterfaceLanguage::chinese, QStringLiteral("请补充或修改指令") },
        { Kind::outcomeUnknown, InterfaceLanguage::japanese,
            VoiceWorkflowUnknownOutcomeHUDCopy::localized(InterfaceLanguage::japanese).title },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.kind).toStdString());
        Fixture f;
        f.language = c.language;
        VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
        session.setRecovery(c.kind, QStringLiteral("a"), "Something stopped.");
        f.open(session);
        f.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
        EXPECT_EQ(f.shown().title, c.title);
    }
}

TEST(VoiceWorkflowRecoveryPanel, TheDetailAddsTheOutcomesWhereTheyMatter)
{
    namespace texts = voice_workflow_execution_texts;
    // A plain run: the recovery's message alone, also as the status message.
    {
        Fixture f;
        VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
        session.setRecovery(Kind::connectorUnavailable, QStringLiteral("a"), "Connect it.");
        f.open(session);
        f.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
        EXPECT_EQ(f.shown().detail, QStringLiteral("Connect it."));
        EXPECT_EQ(f.status.statusMessage(), QStringLiteral("Connect it."));
    }
    // A contract run: the message, a blank line and what became of each outcome.
    {
        Fixture f;
        VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1) });
        session.setRecovery(Kind::connectorUnavailable, QStringLiteral("b"), "Connect it.");
        f.open(session);
        f.record(session.runID, "a", 0, Ledger::dispatched, VoiceCommandEffectTerminal::created);
        f.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
        const QString summary = texts::outcomeSummary(session.response.workflow.steps,
            f.coordinator->voiceWorkflowExecutionLedgerStatuses(session.runID), session.response.workflow.removedOutcomeIDs,
            InterfaceLanguage::english);
        ASSERT_FALSE(summary.isEmpty());
        EXPECT_EQ(f.shown().detail, QStringLiteral("Connect it.\n\n") + summary);
        EXPECT_EQ(f.status.statusMessage(), f.shown().detail);
    }
    // An unknown outcome: the question's own text before the outcomes, whatever the message.
    {
        Fixture f;
        f.language = InterfaceLanguage::korean;
        VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        session.setRecovery(Kind::outcomeUnknown, QStringLiteral("a"), "raw server text");
        f.open(session);
        f.record(session.runID, "a", 0, Ledger::outcomeUnknown);
        f.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
        const QString summary = texts::outcomeSummary(session.response.workflow.steps,
            f.coordinator->voiceWorkflowExecutionLedgerStatuses(session.runID), {}, InterfaceLanguage::korean);
        EXPECT_EQ(f.shown().detail,
            VoiceWorkflowUnknownOutcomeHUDCopy::localized(InterfaceLanguage::korean).detail + QStringLiteral("\n\n") + summary);
        EXPECT_FALSE(f.shown().textInput) << "nothing to type after an uncertain write";
    }
}

TEST(VoiceWorkflowRecoveryPanel, TheInputAsksForWhatTheRunNeeds)
{
    struct Case {
        const char* name;
        bool contentAction;
        QString action;
        QString placeholder;
    };
    const Case cases[] = {
        { "a content action's missing detail", true, QStringLiteral("Continue ↵"), QStringLiteral("Enter the missing detail") },
        { "a spoken workflow's missing detail", false, QStringLiteral("New instruction ↵"),
            QStringLiteral("Enter the complete create instruction") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
        if (c.contentAction)
            session.contentActionContext = ContentActionPlanningContext {};
        session.setRecovery(Kind::missingInformation, QStringLiteral("a"), "Which list?");
        f.open(session);
        f.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
        const auto& p = f.shown();
        ASSERT_FALSE(p.actions.isEmpty());
        EXPECT_EQ(p.actions.last().title, c.action);
        EXPECT_EQ(p.actions.last().role, Role::primary);
        ASSERT_TRUE(p.textInput);
        EXPECT_EQ(p.textInput->placeholder, c.placeholder);
        EXPECT_EQ(p.selectedCandidateIndex, -1);

        // Typing is kept on the session; the panel is not drawn again for it.
        const quint64 drawn = f.hud.presentationCount();
        p.textInput->onTextChange(QStringLiteral("Groceries"));
        EXPECT_EQ(f.pending()->recovery->input, QStringLiteral("Groceries"));
        EXPECT_EQ(f.hud.presentationCount(), drawn);
    }
}

// The recovery panel of a contract run whose second app is not connected, drawn by the real
// status panel: the long message, the outcomes' summary, the field and three actions. Every
// text it paints has all its lines in the room it is laid out in, in English and in German.
TEST(VoiceWorkflowRecoveryPanel, NoTextOfThePanelIsCutAtItsLaidOutSize)
{
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::german }) {
        SCOPED_TRACE(static_cast<int>(language));
        Fixture f;
        f.language = language;
        auto owned = std::make_unique<StatusHUDPanel>(nullptr);
        StatusHUDPanel* panel = owned.get();
        f.hud.setPanelHost(std::move(owned));
        VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1) });
        session.setRecovery(Kind::connectorUnavailable, QStringLiteral("b"),
            "No destination app is currently available. Connect or enable it and retry, or enter a complete new instruction.");
        session.recovery->input = QStringLiteral("Add it to my notes instead");
        f.open(session);
        f.coordinator->renderVoiceWorkflowExecutionRecoveryHUD();
        ASSERT_EQ(f.shown().actions.size(), 3);

        ASSERT_TRUE(panel->panel());
        const auto* view = panel->panel()->findChild<StatusHUDViewWidget*>();
        ASSERT_TRUE(view);
        EXPECT_GE(view->model().cardRect().top(), 0) << "the card lies inside its panel";
        const QList<StatusHUDViewWidget::PaintedText> texts = view->expandedTexts();
        ASSERT_EQ(texts.size(), 5) << "the title, the detail and three actions";
        for (const StatusHUDViewWidget::PaintedText& text : texts) {
            SCOPED_TRACE(text.text.toStdString());
            TrackedTextStyle style;
            style.font = text.font;
            style.maxLines = text.maxLines;
            style.minimumScale = text.minimumScale;
            const TrackedTextLayout::Result laid = TrackedTextLayout(text.text, style).layout(text.rect.width());
            EXPECT_FALSE(laid.elided);
            EXPECT_LE(laid.size.height(), text.rect.height() + 0.5) << "no line below the room it has";
        }
        for (const QRectF& action : view->actionRects())
            EXPECT_TRUE(QRectF(view->rect()).contains(action));
    }
}

} // namespace recovery_panels_test
} // namespace venkal
