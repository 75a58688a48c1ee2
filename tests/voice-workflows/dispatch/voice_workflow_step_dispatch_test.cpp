// The step dispatch over the real run store, the real effect ledger in a fresh folder and a
// scripted writer: what the gate finds and writes right before the request, what every outcome
// leaves in the ledgers, and how the call closes its stage.

#include "app/actions/content_action_effect_ledger_error.h"
#include "app/workflows/voice_workflow_client_error.h"
#include "connector-errors/mcp_client_manager_error.h"
#include "tests/support/files/file_lock_holder.h"
#include "tests/support/files/file_permissions.h"
#include "tests/voice-workflows/execution/execution_test_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace venkal {
namespace step_dispatch_test {

using execution_test::Fixture;
using execution_test::integerOf;
using execution_test::textOf;
using session_test::contractSession;
using session_test::legacySession;
using session_test::readyStep;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Terminal = VoiceCommandEffectTerminal;
using Answer = testing::ScriptedVoiceWorkflowStepWriter::Answer;
using Options = VoiceWorkflowExecutionCoordinator::DispatchOptions;
using Outcome = VoiceWorkflowExecutionCoordinator::DispatchOutcome;

Outcome dispatch(Fixture& f, const VoiceWorkflowExecutionSession& session, Options options = {},
    std::optional<QList<VoiceWorkflowPlanStep>> steps = std::nullopt)
{
    return testing::resultOf(f.coordinator->dispatchVoiceWorkflowPlanSteps(
        steps.value_or(session.response.workflow.steps), session.response, session.runID, session.agentID, options));
}

Options finalizing(bool showsSuccessHUD = true)
{
    Options options;
    options.finalizesWorkflow = true;
    options.showsSuccessHUD = showsSuccessHUD;
    return options;
}

// The effect key the dispatch builds for a step of the test plan.
VoiceCommandEffectKey keyOf(const VoiceWorkflowPlanStep& step)
{
    return *VoiceCommandEffectKey::make(QStringLiteral("account-1"), QStringLiteral("test"), QStringLiteral("backend-run-1"),
        step.id, step.effectID, session_test::serverID.toLower(), QString::fromLatin1(execution_test::todoistEndpoint),
        session_test::catalog);
}

MCPClientManagerError httpError(int status)
{
    return MCPClientManagerError::httpError(status, QStringLiteral("server said no"));
}

// What the hub held when the request reached the provider.
struct Snapshot {
    bool taken = false;
    std::optional<VoiceWorkflowRunStatus> run;
    std::optional<Ledger> step;
    VoiceWorkflowWritePhase phase;
    VoiceCommandEffectBeginResult::Kind effect = VoiceCommandEffectBeginResult::Kind::unavailable;
};

TEST(VoiceWorkflowStepDispatch, TheGateWritesEveryRecordBeforeTheRequestAndTheOutcomeAfterIt)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    f.open(session);
    Snapshot seen;
    Answer answer = Answer::created();
    answer.during = [&] {
        seen.taken = true;
        seen.run = f.store.entry(session.runID) ? std::optional(f.store.entry(session.runID)->status) : std::nullopt;
        seen.step = f.store.stepLedgerEntry(session.runID, "a") ? std::optional(f.store.stepLedgerEntry(session.runID, "a")->status)
                                                                 : std::nullopt;
        seen.phase = f.panels.voiceWorkflowWritePhase();
        // A second begin of an issued record answers without changing it.
        seen.effect = f.effectLedger->begin(keyOf(session.response.workflow.steps.first())).kind;
    };
    f.writer->script("a", answer);
    const Outcome outcome = dispatch(f, session, finalizing());

    ASSERT_TRUE(seen.taken);
    EXPECT_EQ(seen.run, VoiceWorkflowRunStatus::dispatching);
    EXPECT_EQ(seen.step, Ledger::dispatching);
    EXPECT_EQ(seen.phase, VoiceWorkflowWritePhase::requestIssued(session.runID, QStringLiteral("Todoist")));
    EXPECT_EQ(seen.effect, VoiceCommandEffectBeginResult::Kind::alreadyIssued);

    EXPECT_TRUE(outcome.completed);
    EXPECT_TRUE(f.panels.voiceWorkflowWritePhase().isIdle());
    const auto entry = f.store.stepLedgerEntry(session.runID, "a");
    EXPECT_EQ(entry->status, Ledger::dispatched);
    EXPECT_EQ(entry->effectTerminal, Terminal::created);
    EXPECT_EQ(entry->connectorID, session_test::connectorID);
    const VoiceCommandEffectBeginResult again = f.effectLedger->begin(keyOf(session.response.workflow.steps.first()));
    EXPECT_EQ(again.kind, VoiceCommandEffectBeginResult::Kind::terminal);
    EXPECT_EQ(again.terminal, Terminal::created);
    ASSERT_EQ(f.eventsNamed("vc_outcome_effect").size(), 1);
    EXPECT_EQ(textOf(f.eventsNamed("vc_outcome_effect")[0], "gate_result"), QStringLiteral("issued"));
    EXPECT_EQ(integerOf(f.eventsNamed("vc_outcome_effect")[0], "order_index"), 1);
    ASSERT_EQ(f.eventsNamed("vc_outcome_finished").size(), 1);
    EXPECT_EQ(textOf(f.eventsNamed("vc_outcome_finished")[0], "evidence_kind"), QStringLiteral("provider_object_id"));
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::dispatched);
}

// What the gate refuses: each row changes the hub right before the gate runs.
struct RefusalCase {
    const char* name;
    std::function<void(Fixture&, const VoiceWorkflowExecutionSession&)> before;
    // The step's entry after the call; none when the call must leave it alone.
    std::optional<Ledger> step;
    std::optional<Terminal> terminal;
    // The error the call reports; none for a run that moved on (nothing is shown for it).
    std::function<bool(const std::optional<CaughtError>&)> error;
};

bool noError(const std::optional<CaughtError>& error)
{
    return !error;
}

bool outcomeUnknown(const std::optional<CaughtError>& error)
{
    const auto* client = error ? error->as<VoiceWorkflowClientError>() : nullptr;
    return client && client->errorCase == VoiceWorkflowClientError::Case::outcomeUnknown && client->name == QStringLiteral("Todoist");
}

std::function<bool(const std::optional<CaughtError>&)> ledgerError(ContentActionEffectLedgerError expected)
{
    return [expected](const std::optional<CaughtError>& error) {
        const auto* ledger = error ? error->as<ContentActionEffectLedgerError>() : nullptr;
        return ledger && *ledger == expected;
    };
}

TEST(VoiceWorkflowStepDispatch, TheGateRefusesBeforeAnyRequestLeaves)
{
    // File permissions hold for the test even when it runs as root.
    const test::FilePermissionsApply permissions;
    const auto settle = [](Terminal terminal) {
        return [terminal](Fixture& f, const VoiceWorkflowExecutionSession& s) {
            const VoiceCommandEffectKey key = keyOf(s.response.workflow.steps.first());
            ASSERT_EQ(f.effectLedger->begin(key).kind, VoiceCommandEffectBeginResult::Kind::issued);
            ASSERT_TRUE(f.effectLedger->markTerminal(terminal, key));
        };
    };
    const std::vector<RefusalCase> cases {
        { "session generation replaced",
            [](Fixture& f, const VoiceWorkflowExecutionSession&) { f.panels.replaceVoiceWorkflowSessionGeneration(); },
            std::nullopt, std::nullopt, noError },
        { "run cancelled", [](Fixture& f, const VoiceWorkflowExecutionSession&) { f.panels.setPendingVoiceWorkflowExecutionSession(nullptr); },
            Ledger::failed, Terminal::notCreated, noError },
        { "run closed by another path",
            [](Fixture& f, const VoiceWorkflowExecutionSession& s) {
                VoiceWorkflowRunEntry closed;
                closed.id = s.runID;
                closed.createdAt = closed.updatedAt = session_test::now;
                closed.status = VoiceWorkflowRunStatus::canceled;
                f.store.append(closed);
            },
            Ledger::failed, Terminal::notCreated, noError },
        { "step held by another loop",
            [](Fixture& f, const VoiceWorkflowExecutionSession& s) { f.record(s.runID, "a", 0, Ledger::dispatching); },
            Ledger::dispatching, std::nullopt, noError },
        { "effect issued by an earlier attempt",
            [](Fixture& f, const VoiceWorkflowExecutionSession& s) {
                ASSERT_EQ(f.effectLedger->begin(keyOf(s.response.workflow.steps.first())).kind,
                    VoiceCommandEffectBeginResult::Kind::issued);
            },
            Ledger::outcomeUnknown, Terminal::unknown, outcomeUnknown },
        { "effect settled unknown", settle(Terminal::unknown), Ledger::outcomeUnknown, Terminal::unknown, outcomeUnknown },
        { "effect settled not created", settle(Terminal::notCreated), Ledger::failed, Terminal::notCreated,
            ledgerError(ContentActionEffectLedgerError::duplicateOrReplay) },
        { "effect ledger unavailable",
            [](Fixture& f, const VoiceWorkflowExecutionSession&) {
                // A ledger file it cannot read stops the ledger: it never overwrites it (one that
                // reads and does not decode is kept aside and started again instead).
                QFile file(f.effectLedger->filePath());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("not a ledger");
                file.close();
                ASSERT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
            },
            Ledger::failed, Terminal::notCreated, ledgerError(ContentActionEffectLedgerError::unavailable) },
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = std::make_unique<Fixture>();
        const VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
        f->open(session);
        Answer answer = Answer::created();
        answer.beforeGate = [&] { c.before(*f, session); };
        f->writer->script("a", answer);
        const Outcome outcome = dispatch(*f, session, finalizing());

        EXPECT_FALSE(outcome.completed);
        EXPECT_TRUE(f->writer->sent.isEmpty()) << "no request may leave";
        EXPECT_TRUE(f->panels.voiceWorkflowWritePhase().isIdle());
        EXPECT_TRUE(c.error(outcome.error));
        const auto entry = f->store.stepLedgerEntry(session.runID, "a");
        ASSERT_EQ(entry.has_value(), c.step.has_value());
        if (entry) {
            EXPECT_EQ(entry->status, *c.step);
            EXPECT_EQ(entry->effectTerminal, c.terminal);
        }
        EXPECT_TRUE(f->eventsNamed("workflow_completed").isEmpty());
    }
}

TEST(VoiceWorkflowStepDispatch, AnEffectSettledAsWrittenCountsAsDoneWithoutASecondRequest)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    f.open(session);
    const VoiceCommandEffectKey key = keyOf(session.response.workflow.steps.first());
    ASSERT_EQ(f.effectLedger->begin(key).kind, VoiceCommandEffectBeginResult::Kind::issued);
    ASSERT_TRUE(f.effectLedger->markTerminal(Terminal::accepted, key));
    const Outcome outcome = dispatch(f, session, finalizing());
    EXPECT_TRUE(outcome.completed);
    EXPECT_TRUE(f.writer->sent.isEmpty());
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->status, Ledger::dispatched);
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->effectTerminal, Terminal::accepted);
    EXPECT_EQ(textOf(f.eventsNamed("vc_outcome_effect")[0], "gate_result"), QStringLiteral("terminal_accepted"));
}

TEST(VoiceWorkflowStepDispatch, ALedgerLockHeldByAnotherProcessRefusesTheWrite)
{
    if (testing::flockTool().isEmpty())
        GTEST_SKIP() << "flock(1) is not installed (util-linux)";
    Fixture f;
    const VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    f.open(session);
    QProcess holder;
    ASSERT_TRUE(testing::holdLock(holder, f.effectLedger->lockFilePath(), QStringLiteral("cat")));
    const Outcome outcome = dispatch(f, session, finalizing());
    holder.kill();
    holder.waitForFinished();
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(f.writer->sent.isEmpty());
    EXPECT_TRUE(ledgerError(ContentActionEffectLedgerError::unavailable)(outcome.error));
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->status, Ledger::failed);
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::dispatching);
    // Once the lock is free the same step goes out.
    const Outcome again = dispatch(f, session, finalizing());
    EXPECT_TRUE(again.completed);
    EXPECT_EQ(f.writer->sent, QStringList { "a" });
}

struct FailureCase {
    const char* name;
    std::function<CaughtError()> error;
    bool sent;
    Ledger step;
    Terminal terminal;
    bool reportsUnknown;
};

TEST(VoiceWorkflowStepDispatch, EachFailureLeavesTheStepFailedOrUncertainByWhetherTheRequestLeft)
{
    const std::vector<FailureCase> cases {
        { "429 after issue", [] { return CaughtError(httpError(429)); }, true, Ledger::failed, Terminal::notCreated, false },
        { "401 after issue", [] { return CaughtError(httpError(401)); }, true, Ledger::failed, Terminal::notCreated, false },
        { "403 after issue", [] { return CaughtError(httpError(403)); }, true, Ledger::failed, Terminal::notCreated, false },
        { "500 after issue", [] { return CaughtError(httpError(500)); }, true, Ledger::outcomeUnknown, Terminal::unknown, true },
        { "transport error after issue",
            [] { return CaughtError(PlatformErrorDescription { QStringLiteral("connection reset") }); }, true,
            Ledger::outcomeUnknown, Terminal::unknown, true },
        { "500 before the gate", [] { return CaughtError(httpError(500)); }, false, Ledger::failed, Terminal::notCreated, false },
    };
    for (const FailureCase& c : cases) {
        for (const bool contract : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (contract ? " (contract)" : " (plain)"));
            Fixture f;
            const VoiceWorkflowExecutionSession session
                = contract ? contractSession({ readyStep("a", 0) }) : legacySession({ readyStep("a", 0) });
            f.open(session);
            f.writer->script("a", c.sent ? Answer::failedAfterSending(c.error()) : Answer::failedBeforeSending(c.error()));
            const Outcome outcome = dispatch(f, session, finalizing());

            EXPECT_FALSE(outcome.completed);
            EXPECT_TRUE(f.panels.voiceWorkflowWritePhase().isIdle());
            const auto entry = f.store.stepLedgerEntry(session.runID, "a");
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(entry->status, c.step);
            EXPECT_EQ(entry->effectTerminal, c.terminal);
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcomeUnknown(outcome.error), c.reportsUnknown);
            if (contract) {
                const VoiceCommandEffectBeginResult effect = f.effectLedger->begin(keyOf(session.response.workflow.steps.first()));
                if (c.sent) {
                    EXPECT_EQ(effect.kind, VoiceCommandEffectBeginResult::Kind::terminal);
                    EXPECT_EQ(effect.terminal, Terminal::unknown) << "an issued write that failed may exist";
                } else {
                    EXPECT_EQ(effect.kind, VoiceCommandEffectBeginResult::Kind::issued) << "never claimed before";
                }
            } else {
                EXPECT_FALSE(QFileInfo::exists(f.effectLedger->filePath())) << "a plain run never touches the effect ledger";
            }
            // No later call writes an uncertain step again.
            if (c.reportsUnknown) {
                dispatch(f, session, finalizing());
                EXPECT_EQ(f.writer->writes.size(), 1);
            }
        }
    }
}

TEST(VoiceWorkflowStepDispatch, AnAccountChangeDuringTheWriteDropsItsOutcome)
{
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "write fails" : "write succeeds");
        Fixture f;
        const VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        Answer answer = fails ? Answer::failedAfterSending(CaughtError(httpError(500))) : Answer::created();
        answer.during = [&] { f.panels.replaceVoiceWorkflowSessionGeneration(); };
        f.writer->script("a", answer);
        const Outcome outcome = dispatch(f, session, finalizing());

        EXPECT_FALSE(outcome.completed);
        EXPECT_FALSE(outcome.error) << "nothing is shown for a run of another account";
        EXPECT_EQ(f.writer->sent, QStringList { "a" }) << "the next step is never written";
        EXPECT_TRUE(f.panels.voiceWorkflowWritePhase().isIdle());
        EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->status, Ledger::dispatching);
        EXPECT_TRUE(f.eventsNamed("vc_outcome_finished").isEmpty());
        const VoiceCommandEffectBeginResult effect = f.effectLedger->begin(keyOf(session.response.workflow.steps.first()));
        EXPECT_EQ(effect.kind, fails ? VoiceCommandEffectBeginResult::Kind::terminal : VoiceCommandEffectBeginResult::Kind::alreadyIssued);
        EXPECT_FALSE(f.hud.currentPresentation());
    }
}

TEST(VoiceWorkflowStepDispatch, ContractAndPlainRunsReadTheSameOutcomesDifferently)
{
    struct Case {
        const char* name;
        bool contract;
        Answer answer;
        Ledger step;
        std::optional<QString> errorCode;
        QString evidence;
    };
    const std::vector<Case> cases {
        { "contract created without proof", true, Answer::createdWithoutEvidence(), Ledger::outcomeUnknown,
            QStringLiteral("created_evidence_missing"), QStringLiteral("none") },
        { "contract accepted without proof", true, Answer::accepted(), Ledger::dispatched, std::nullopt,
            QStringLiteral("accepted_unverified") },
        { "plain created without proof", false, Answer::createdWithoutEvidence(), Ledger::dispatched, std::nullopt, {} },
        { "plain accepted", false, Answer::accepted(), Ledger::dispatched, std::nullopt, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const VoiceWorkflowExecutionSession session
            = c.contract ? contractSession({ readyStep("a", 0) }) : legacySession({ readyStep("a", 0) });
        f.open(session);
        f.writer->script("a", c.answer);
        const Outcome outcome = dispatch(f, session, finalizing());
        const auto entry = f.store.stepLedgerEntry(session.runID, "a");
        EXPECT_EQ(entry->status, c.step);
        EXPECT_EQ(entry->errorCode, c.errorCode);
        EXPECT_EQ(outcome.completed, c.step == Ledger::dispatched);
        if (c.contract) {
            ASSERT_EQ(f.eventsNamed("vc_outcome_finished").size(), 1);
            EXPECT_EQ(textOf(f.eventsNamed("vc_outcome_finished")[0], "evidence_kind"), c.evidence);
            EXPECT_TRUE(f.eventsNamed("voice_workflow_plan_step_dispatched").isEmpty());
        } else {
            ASSERT_EQ(f.eventsNamed("voice_workflow_plan_step_dispatched").size(), 1);
            EXPECT_EQ(textOf(f.eventsNamed("voice_workflow_plan_step_dispatched")[0], "intent_category"), QStringLiteral("task"));
            EXPECT_TRUE(f.eventsNamed("vc_outcome_effect").isEmpty());
        }
    }
}

TEST(VoiceWorkflowStepDispatch, ARetriedStepKeepsItsFirstEntrysCreationTime)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    f.open(session);
    f.writer->script("a", Answer::failedAfterSending(CaughtError(httpError(429))));
    dispatch(f, session, finalizing());
    const QDateTime first = f.store.stepLedgerEntry(session.runID, "a")->createdAt;
    f.clock = f.clock.addSecs(30);
    Snapshot seen;
    Answer answer = Answer::created();
    answer.during = [&] { seen.step = f.store.stepLedgerEntry(session.runID, "a")->status; };
    f.writer->script("a", answer);
    EXPECT_TRUE(dispatch(f, session, finalizing()).completed);
    EXPECT_EQ(seen.step, Ledger::dispatching);
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->createdAt, first);
    EXPECT_EQ(f.store.stepLedgerEntry(session.runID, "a")->updatedAt, f.clock);
}

// --- Closing the call ---------------------------------------------------------------------

TEST(VoiceWorkflowStepDispatch, AFinalizingCallClosesTheRunWithDoneInTheInterfaceLanguage)
{
    struct Case {
        InterfaceLanguage language;
        int steps;
        QString title;
        bool icon;
    };
    const std::vector<Case> cases {
        { InterfaceLanguage::french, 1, QStringLiteral("Terminé"), true },
        { InterfaceLanguage::chinese, 2, QStringLiteral("完成"), false },
        { InterfaceLanguage::korean, 1, QStringLiteral("완료"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        Fixture f;
        f.language = c.language;
        QList<VoiceWorkflowPlanStep> steps { readyStep("a", 0) };
        if (c.steps == 2)
            steps.append(readyStep("b", 1));
        const VoiceWorkflowExecutionSession session = legacySession(steps);
        f.open(session);
        ASSERT_TRUE(dispatch(f, session, finalizing()).completed);
        EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::dispatched);
        EXPECT_EQ(f.status.statusMessage(), c.title);
        EXPECT_EQ(f.shown().kind, StatusHUDController::Kind::success);
        EXPECT_EQ(f.shown().title, c.title);
        EXPECT_EQ(f.shown().appIconFallbackText, c.icon ? QStringLiteral("Todoist") : QString());
        EXPECT_EQ(f.shown().appIconResourceName.has_value(), c.icon);
        ASSERT_EQ(f.eventsNamed("voice_workflow_plan_dispatched").size(), 1);
        EXPECT_EQ(integerOf(f.eventsNamed("voice_workflow_plan_dispatched")[0], "step_count"), c.steps);
        ASSERT_EQ(f.eventsNamed("workflow_completed").size(), 1);
        EXPECT_EQ(textOf(f.eventsNamed("workflow_completed")[0], "status"), QStringLiteral("succeeded"));
        EXPECT_EQ(f.analytics.events.back().name, QStringLiteral("workflow_completed")) << "it comes last";
        ASSERT_EQ(f.activities.size(), 1);
    }
}

TEST(VoiceWorkflowStepDispatch, ANonFinalizingCallLeavesTheRunWaitingAndShowsNothing)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
    f.open(session);
    Options options;
    options.showsSuccessHUD = true;
    options.rememberPreferenceForSingleStep = true;
    f.status.setStatusMessage(QStringLiteral("before"));
    ASSERT_TRUE(dispatch(f, session, options).completed);
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::awaitingUser);
    EXPECT_EQ(f.status.statusMessage(), QStringLiteral("before"));
    EXPECT_FALSE(f.hud.currentPresentation());
    EXPECT_TRUE(f.eventsNamed("workflow_completed").isEmpty());
    EXPECT_EQ(f.rememberedRoutes, QStringList { session_test::serverID + QStringLiteral("/create_task") })
        << "a single step is remembered even when the call does not finalize";

    // Two steps are never remembered.
    Fixture g;
    const VoiceWorkflowExecutionSession two = legacySession({ readyStep("a", 0), readyStep("b", 1) });
    g.open(two);
    ASSERT_TRUE(dispatch(g, two, options).completed);
    EXPECT_TRUE(g.rememberedRoutes.isEmpty());
}

TEST(VoiceWorkflowStepDispatch, AFinalizingCallOfStepsWrittenBeforeStillClosesTheRun)
{
    Fixture f;
    const VoiceWorkflowExecutionSession session = contractSession({ readyStep("a", 0) });
    f.open(session);
    f.record(session.runID, "a", 0, Ledger::dispatched, Terminal::created);
    ASSERT_TRUE(dispatch(f, session, finalizing()).completed);
    EXPECT_TRUE(f.writer->writes.isEmpty());
    EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::dispatched);
    ASSERT_EQ(f.eventsNamed("vc_run_finished").size(), 1);
    const auto finished = f.eventsNamed("vc_run_finished").first();
    EXPECT_EQ(textOf(finished, "aggregate_terminal"), QStringLiteral("created"));
    EXPECT_EQ(integerOf(finished, "created_count"), 0);
    EXPECT_EQ(integerOf(finished, "accepted_count"), 0);
    EXPECT_EQ(integerOf(finished, "first_created_latency_ms"), -1);
}

TEST(VoiceWorkflowStepDispatch, ARunClosedMeanwhileOrStillUncertainIsNeverReportedDone)
{
    // Closed by a cancel while its last write was awaited.
    {
        Fixture f;
        const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0) });
        f.open(session);
        Answer answer = Answer::created();
        answer.during = [&] {
            VoiceWorkflowRunEntry closed;
            closed.id = session.runID;
            closed.createdAt = closed.updatedAt = session_test::now;
            closed.status = VoiceWorkflowRunStatus::canceled;
            f.store.append(closed);
        };
        f.writer->script("a", answer);
        EXPECT_FALSE(dispatch(f, session, finalizing()).completed);
        EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::canceled);
        EXPECT_FALSE(f.hud.currentPresentation());
        EXPECT_TRUE(f.eventsNamed("workflow_completed").isEmpty());
    }
    // Another step of the plan may have been written: the run ends unknown, not "Done".
    {
        Fixture f;
        const VoiceWorkflowExecutionSession session = legacySession({ readyStep("a", 0), readyStep("b", 1) });
        f.open(session);
        f.record(session.runID, "b", 1, Ledger::outcomeUnknown, Terminal::unknown);
        EXPECT_TRUE(dispatch(f, session, finalizing(), QList<VoiceWorkflowPlanStep> { readyStep("a", 0) }).completed);
        EXPECT_EQ(f.store.entry(session.runID)->status, VoiceWorkflowRunStatus::outcomeUnknown);
        EXPECT_NE(f.shown().title, QStringLiteral("Done"));
        EXPECT_EQ(f.shown().kind, StatusHUDController::Kind::error);
        ASSERT_EQ(f.eventsNamed("workflow_completed").size(), 1);
        EXPECT_EQ(textOf(f.eventsNamed("workflow_completed")[0], "status"), QStringLiteral("outcome_unknown"));
    }
}

} // namespace step_dispatch_test
} // namespace venkal
