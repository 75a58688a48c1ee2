// A model-based run of the execution session against the real step ledger: seeded random
// plans of one to five steps with random dependencies and dispatch policies, a scripted result
// per write (created, failed before effect, unknown, no answer), decisions interleaved with
// stale ones, Retry, replacement, overflow and restarts that reconcile the ledger. Whatever
// happens, a step is sent again only after its write failed, and every run ends finished or
// waiting for the user.

#include "platform/fake/in_memory_user_defaults.h"
#include "tests/voice-workflows/session/session_test_plans.h"
#include "voice-workflows/runs/voice_workflow_run_store.h"

#include <gtest/gtest.h>

#include <random>

namespace venkal {
namespace {

using namespace session_test;
using Effect = VoiceWorkflowExecutionEffect;
using Kind = VoiceWorkflowExecutionRecoveryKind;
using Ledger = VoiceWorkflowPlanStepLedgerStatus;
using Policy = VoiceWorkflowOutcomeDispatchPolicy;

class Model {
public:
    explicit Model(unsigned seed) : random(seed) { }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool chance(int percent) { return below(100) < percent; }

    // Independent steps stand alone (the contract allows them no dependency either way);
    // barriers may depend on earlier barriers.
    QList<VoiceWorkflowPlanStep> steps(const QString& prefix, int count)
    {
        QList<VoiceWorkflowPlanStep> steps;
        QStringList barriers;
        for (int i = 0; i < count; ++i) {
            const QString id = prefix + QString::number(i + 1);
            const Policy policy = chance(50) ? Policy::independent : Policy::barrier;
            QStringList dependencies;
            if (policy == Policy::barrier) {
                for (const QString& earlier : barriers) {
                    if (chance(40))
                        dependencies.append(earlier);
                }
                barriers.append(id);
            }
            steps.append(readyStep(id, i, policy, dependencies));
        }
        return steps;
    }

    std::mt19937 random;
};

struct RunOutcome {
    bool finished = false;
    bool waitsForUser = false;
};

class SessionModelTest : public ::testing::TestWithParam<unsigned> { };

TEST_P(SessionModelTest, AStepIsSentAgainOnlyAfterItFailedAndEveryRunEnds)
{
    Model model(GetParam());
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    VoiceWorkflowRunStore store(defaults);
    const auto connectors = session_test::connectors();
    const bool contract = model.chance(75);

    VoiceWorkflowExecutionSession session = contract ? contractSession(model.steps("s", 1 + model.below(5)))
                                                     : legacySession(model.steps("s", 1 + model.below(5)));
    if (!contract && model.chance(40)) {
        // The plan stops at the step limit; its continuation waits beside it.
        VoiceWorkflowPlanStep& last = session.response.workflow.steps.last();
        last.isDispatchable = false;
        last.status = VoiceWorkflowPlanStepStatus::blocked;
        last.decision.reset();
        last.missingCapability = QStringLiteral("workflow_step_overflow");
        session.response.workflow.continuationSteps = model.steps("k", 1 + model.below(2));
    }
    const QDateTime start = now;
    int clock = 0;
    const auto ledger = [&] {
        VoiceWorkflowLedgerStatuses statuses;
        for (const auto& entry : store.stepLedgerEntries(session.runID))
            statuses.insert(entry.stepID, entry.status);
        return statuses;
    };
    const auto record = [&](const QString& id, Ledger status) {
        VoiceWorkflowRunStore::StepRecord r;
        r.runID = session.runID;
        r.backendRunID = session.response.runID;
        r.stepID = id;
        r.status = status;
        r.at = start.addSecs(++clock);
        store.recordStepStatus(r);
    };

    RunOutcome outcome;
    int decisions = 0;
    for (int turn = 0; turn < 80 && !outcome.finished && !outcome.waitsForUser; ++turn) {
        const VoiceWorkflowLedgerStatuses statuses = ledger();
        const VoiceWorkflowExecutionSession before = session;
        const Effect effect = session.nextEffect(connectors, nullptr, statuses);

        // Whatever the effect, the session only ever grows these.
        EXPECT_TRUE(session.deferredOutcomeStepIDs.contains(before.deferredOutcomeStepIDs));
        EXPECT_GE(session.unknownGateRevisionCounter, before.unknownGateRevisionCounter);
        EXPECT_GE(session.resolutionLifecycleGeneration, before.resolutionLifecycleGeneration);
        QSet<QString> ids;
        for (const auto& step : session.response.workflow.steps)
            ids.insert(step.id);
        ASSERT_EQ(ids.size(), session.response.workflow.steps.size()) << "two steps share an id";

        switch (effect.kind) {
        case Effect::Kind::dispatch: {
            if (session.usesVoiceCommandV2HUDContract()) {
                EXPECT_EQ(effect.stepIDs.size(), 1);
            }
            for (const QString& id : effect.stepIDs) {
                const auto status = statuses.constFind(id);
                ASSERT_TRUE(status == statuses.constEnd() || *status == Ledger::failed)
                    << "step " << id.toStdString() << " sent again after " << rawValue(*status).toStdString();
                EXPECT_FALSE(session.deferredOutcomeStepIDs.contains(id));
                record(id, Ledger::dispatching);
                switch (model.below(4)) {
                case 0:
                    record(id, Ledger::dispatched);
                    break;
                case 1:
                    record(id, Ledger::failed);
                    session.setRecovery(Kind::retryableFailure, id, QStringLiteral("failed"));
                    break;
                case 2:
                    record(id, Ledger::outcomeUnknown);
                    session.setRecovery(Kind::outcomeUnknown, id, QStringLiteral("unknown"));
                    break;
                default:
                    break; // no answer: still `dispatching`
                }
                if (session.recovery)
                    break;
            }
            break;
        }
        case Effect::Kind::requestRecovery: {
            const VoiceWorkflowExecutionRecovery recovery = *effect.recovery;
            if (recovery.kind == Kind::outcomeUnknown && session.unknownOutcomeGate) {
                const VoiceWorkflowUnknownOutcomeGate gate = *session.unknownOutcomeGate;
                // An answer to an older question is refused first.
                VoiceWorkflowUnknownOutcomeDecisionEvent stale = decisionFor(
                    gate, VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated, QStringLiteral("stale-%1").arg(decisions));
                stale.unknownGateRevision = gate.unknownGateRevision - 1;
                EXPECT_FALSE(session.applyUnknownOutcomeDecision(stale, statuses));
                const auto kind = model.chance(50) ? VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated
                                                   : VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining;
                const auto event = decisionFor(gate, kind, QStringLiteral("decision-%1").arg(++decisions));
                ASSERT_TRUE(store.saveUnknownOutcomeDecision(event));
                if (!session.applyUnknownOutcomeDecision(event, statuses)) {
                    const auto stop = decisionFor(gate, VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining,
                        QStringLiteral("decision-%1").arg(++decisions));
                    ASSERT_TRUE(store.saveUnknownOutcomeDecision(stop));
                    ASSERT_TRUE(session.applyUnknownOutcomeDecision(stop, statuses)) << "stopping always applies";
                }
                EXPECT_FALSE(session.applyUnknownOutcomeDecision(event, statuses)) << "a decision applies once";
            } else if (recovery.kind == Kind::outcomeUnknown) {
                outcome.waitsForUser = true; // the step walk's recovery: the user stops or revises
            } else if (recovery.kind == Kind::stepOverflow && session.continueOverflow()) {
                // the continuation steps are taken on
            } else if (recovery.allowsRetry && model.chance(80)) {
                session.recovery.reset(); // Retry
            } else {
                outcome.waitsForUser = true;
            }
            break;
        }
        case Effect::Kind::finish:
        case Effect::Kind::finishWithUnknown:
            outcome.finished = true;
            break;
        default:
            outcome.waitsForUser = true;
            break;
        }

        if (outcome.finished || outcome.waitsForUser)
            break;
        if (model.chance(10)) {
            // The application restarts: writes under way become unknown, the stored decision goes.
            store.reconcileInterruptedRuns(start.addSecs(++clock), "app_restarted_before_write",
                "app_restarted_with_partial_result", "app_restarted_after_request");
            EXPECT_FALSE(store.loadUnknownOutcomeDecision());
        }
        if (model.chance(8) && !session.recovery) {
            VoiceWorkflowPlanResponse replan = contractPlan(model.steps("r", 1 + model.below(3)));
            if (!contract)
                replan.workflow.outcomeContractVersion.reset();
            session.replaceRemainingSteps(replan, model.chance(50));
        }
    }
    EXPECT_TRUE(outcome.finished || outcome.waitsForUser) << "the run neither finished nor waits for the user";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SessionModelTest, ::testing::Range(1u, 301u));

} // namespace
} // namespace venkal
