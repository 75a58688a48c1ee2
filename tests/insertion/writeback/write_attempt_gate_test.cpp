#include "insertion/writeback/outcome/write_attempt_gate.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

using namespace venkal;

namespace {

struct GateProbe {
    int zeroEffects = 0;
    std::vector<WriteStrategy> performed;
    bool prepare = true;
    bool issue = true;
    quint64 uptime = 5'000;

    std::unique_ptr<WriteAttemptGate> make()
    {
        return std::make_unique<WriteAttemptGate>([this] { return issue; }, [this] { return prepare; },
            [this] { ++zeroEffects; }, [this](WriteStrategy s) { performed.push_back(s); }, [this] { return uptime; });
    }
};

const QDateTime gateDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

auto gateClassifies(std::optional<WriteEffectCommitState> state, int* runs)
{
    return [state, runs]() -> std::optional<WriteEffectCommitState> {
        ++*runs;
        return state;
    };
}

} // namespace

TEST(WriteAttemptGateTest, ACommittedEffectIsIssuedAndAnnouncedOnce)
{
    GateProbe probe;
    auto gate = probe.make();
    int runs = 0;
    EXPECT_EQ(gate->issueAndPerformClassified(WriteStrategy::axValue, gateDate, {},
                  gateClassifies(WriteEffectCommitState::committed, &runs)),
        WriteEffectCommitState::committed);
    EXPECT_EQ(gate->state(), (WriteAttemptState { WriteAttemptState::Kind::issued, WriteStrategy::axValue, gateDate }));
    EXPECT_EQ(gate->issuedAtUptimeNanoseconds(), 5'000u);
    // A second issue never runs its operation.
    EXPECT_FALSE(gate->issueAndPerformClassified(WriteStrategy::nativePaste, gateDate, {},
        gateClassifies(WriteEffectCommitState::committed, &runs)));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(probe.performed, std::vector<WriteStrategy> { WriteStrategy::axValue });

    EXPECT_TRUE(gate->markTerminal());
    EXPECT_FALSE(gate->markTerminal());
    EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::terminal);
    EXPECT_EQ(gate->state().strategy, WriteStrategy::axValue);
}

TEST(WriteAttemptGateTest, UnknownCommitmentBlocksAndProvenZeroLeavesTheGateOpen)
{
    for (const auto unknown : { std::optional(WriteEffectCommitState::provenanceUnknown), std::optional<WriteEffectCommitState>() }) {
        GateProbe probe;
        auto gate = probe.make();
        int runs = 0;
        EXPECT_EQ(gate->issueAndPerformClassified(WriteStrategy::nativePaste, gateDate, {}, gateClassifies(unknown, &runs)),
            WriteEffectCommitState::provenanceUnknown);
        EXPECT_EQ(gate->pendingExternalStrategy(), WriteStrategy::nativePaste);
        EXPECT_FALSE(gate->issueAndPerformClassified(WriteStrategy::axValue, gateDate, {},
            gateClassifies(WriteEffectCommitState::committed, &runs)));
        EXPECT_EQ(gate->pendingExternalStrategy(), WriteStrategy::nativePaste);
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(gate->markTerminal());
        EXPECT_TRUE(probe.performed.empty());
    }

    GateProbe probe;
    auto gate = probe.make();
    int runs = 0;
    EXPECT_EQ(gate->issueAndPerformClassified(WriteStrategy::axSelectedText, gateDate, {},
                  gateClassifies(WriteEffectCommitState::notCommitted, &runs)),
        WriteEffectCommitState::notCommitted);
    EXPECT_EQ(probe.zeroEffects, 1);
    EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::notIssued);
    EXPECT_EQ(gate->issueAndPerformClassified(WriteStrategy::nativePaste, gateDate, {},
                  gateClassifies(WriteEffectCommitState::committed, &runs)),
        WriteEffectCommitState::committed);
    EXPECT_EQ(probe.performed, std::vector<WriteStrategy> { WriteStrategy::nativePaste });
}

TEST(WriteAttemptGateTest, AnyRefusedAuthorizationSkipsTheEffect)
{
    struct Case {
        const char* name;
        bool prepare, precondition, issue;
    };
    for (const Case c : { Case { "preparation", false, true, true }, Case { "precondition", true, false, true },
             Case { "issue", true, true, false } }) {
        GateProbe probe;
        probe.prepare = c.prepare;
        probe.issue = c.issue;
        auto gate = probe.make();
        int runs = 0;
        EXPECT_FALSE(gate->issueAndPerformClassified(WriteStrategy::axValue, gateDate, [&] { return c.precondition; },
            gateClassifies(WriteEffectCommitState::committed, &runs)))
            << c.name;
        EXPECT_EQ(runs, 0) << c.name;
        EXPECT_EQ(gate->state().kind, WriteAttemptState::Kind::notIssued) << c.name;
    }
}

TEST(WriteAttemptGateTest, AnEffectCommittedWhileAnotherPathIssuedIsNotAnnounced)
{
    GateProbe probe;
    auto gate = probe.make();
    int innerRuns = 0;
    // The operation itself issues through the same gate first (a re-entrant writer path).
    const auto outer = gate->issueAndPerformClassified(WriteStrategy::axValue, gateDate, {}, [&]() -> std::optional<WriteEffectCommitState> {
        gate->issueAndPerformClassified(WriteStrategy::nativePaste, gateDate, {},
            gateClassifies(WriteEffectCommitState::committed, &innerRuns));
        return WriteEffectCommitState::committed;
    });
    EXPECT_EQ(outer, WriteEffectCommitState::provenanceUnknown);
    EXPECT_EQ(probe.performed, std::vector<WriteStrategy> { WriteStrategy::nativePaste });
}
