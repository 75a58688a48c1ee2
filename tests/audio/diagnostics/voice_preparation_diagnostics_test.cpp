#include "account/admission/lifecycle/anonymous_session_preparation_timing.h"
#include "audio/diagnostics/voice_preparation_diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace venkal {
namespace {

// A clock the test sets by hand.
struct ManualClock {
    std::shared_ptr<double> now = std::make_shared<double>(0);
    VoicePreparationDiagnostics::Clock function() const
    {
        return [now = now] { return *now; };
    }
    void set(double value) const { *now = value; }
};

// Records a wait from `start` to `end` on the manual clock.
void tokenWait(VoicePreparationDiagnostics& d, const ManualClock& clock, double start, double end)
{
    clock.set(end);
    d.recordTokenWait(start);
}

void runtimeWait(VoicePreparationDiagnostics& d, const ManualClock& clock, double start, double end)
{
    clock.set(end);
    d.recordRuntimePreparationWait(start);
}

TEST(VoicePreparationDiagnostics, CountsOnlyWaitingInTheFinalPhaseOnce)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> waits;
        std::optional<double> finalPhase;
        std::optional<double> expected;
    };
    const std::vector<Case> cases {
        {"nothing recorded", {}, 50, 0.0},
        {"overlapping waits merge", {{100, 103}, {102, 106}}, 104, 2.0},
        {"ended before the final phase", {{10, 20}}, 30, 0.0},
        {"two disjoint seconds", {{31, 32}, {40, 41}}, 30, 2.0},
        {"two identical seconds", {{31, 32}, {31, 32}}, 30, 1.0},
        {"touching intervals join", {{31, 32}, {32, 33}}, 30, 2.0},
        {"no final phase: all waiting counts", {{5, 7}, {10, 11}}, std::nullopt, 3.0},
        {"longer than an hour", {{0, 4000}}, std::nullopt, std::nullopt},
        {"exactly an hour", {{0, 3600}}, std::nullopt, 3600.0},
        {"reversed interval poisons the list", {{31, 35}, {40, 39}}, 30, std::nullopt},
        {"not finite", {{31, 35}, {std::nan(""), 39}}, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        VoicePreparationDiagnostics diagnostics(clock.function());
        if (c.finalPhase) {
            clock.set(*c.finalPhase);
            diagnostics.markFinalPhaseStarted();
        }
        for (const auto& [start, end] : c.waits) {
            tokenWait(diagnostics, clock, start, end);
            runtimeWait(diagnostics, clock, start, end);
        }
        const auto snapshot = diagnostics.snapshot();
        EXPECT_EQ(snapshot.tokenWaitDurationSeconds, c.expected) << c.name;
        EXPECT_EQ(snapshot.runtimePreparationWaitDurationSeconds, c.expected) << c.name;
    }
}

TEST(VoicePreparationDiagnostics, ListsAreIndependent)
{
    ManualClock clock;
    VoicePreparationDiagnostics diagnostics(clock.function());
    tokenWait(diagnostics, clock, 5, 4);
    runtimeWait(diagnostics, clock, 1, 4);
    const auto snapshot = diagnostics.snapshot();
    EXPECT_EQ(snapshot.tokenWaitDurationSeconds, std::nullopt);
    EXPECT_EQ(snapshot.runtimePreparationWaitDurationSeconds, 3.0);
    // The invalid mark stays for good.
    tokenWait(diagnostics, clock, 5, 6);
    EXPECT_EQ(diagnostics.snapshot().tokenWaitDurationSeconds, std::nullopt);
}

TEST(VoicePreparationDiagnostics, MarksKeepFirstPhaseAndLastUpload)
{
    ManualClock clock;
    VoicePreparationDiagnostics diagnostics(clock.function());
    clock.set(10);
    diagnostics.markFinalPhaseStarted();
    clock.set(20);
    diagnostics.markFinalPhaseStarted();  // ignored: the phase began at 10
    tokenWait(diagnostics, clock, 5, 12);
    EXPECT_EQ(diagnostics.snapshot().tokenWaitDurationSeconds, 2.0);

    using Outcome = AuthorityPreparationTiming::Outcome;
    clock.set(30);
    diagnostics.markUploadStarted(AuthorityPreparationTiming {0.5, Outcome::available});
    clock.set(31);
    diagnostics.markUploadStarted(AuthorityPreparationTiming {3600, Outcome::failed});
    auto snapshot = diagnostics.snapshot();
    EXPECT_EQ(snapshot.uploadStartedUptime, 31.0);
    EXPECT_EQ(snapshot.authorityPreparation, (AuthorityPreparationTiming {3600, Outcome::failed}));

    for (double implausible : {-1.0, 3601.0, std::numeric_limits<double>::infinity()}) {
        diagnostics.markUploadStarted(AuthorityPreparationTiming {implausible, Outcome::cancelled});
        EXPECT_EQ(diagnostics.snapshot().authorityPreparation, std::nullopt) << implausible;
    }
    clock.set(-2);
    diagnostics.markUploadStarted(std::nullopt);
    EXPECT_EQ(diagnostics.snapshot().uploadStartedUptime, std::nullopt);
}

TEST(VoicePreparationDiagnostics, OutcomesUseTheirCaseNames)
{
    using A = AuthorityPreparationTiming;
    using S = AnonymousSessionPreparationTiming;
    EXPECT_EQ(A::rawValue(A::Outcome::unavailable), QStringLiteral("unavailable"));
    EXPECT_EQ(S::rawValue(S::Outcome::cancelled), QStringLiteral("cancelled"));
    EXPECT_EQ(A::outcomeFromRawValue(QStringLiteral("failed")), A::Outcome::failed);
    EXPECT_EQ(S::outcomeFromRawValue(QStringLiteral("Failed")), std::nullopt);
}

}  // namespace
}  // namespace venkal
