// The preview reducer's costs at the sizes an edit meets on the GUI thread.
//
// BM_ReduceTenOutcomesFiftyMutations: a plan of 10 calendar events, each with its six fields and
//   an app choice between two alternatives, folded with 50 mutations (field edits, a date pick,
//   app choices, an exclusion) and derived again. The budget is 1 ms.
// BM_EditOnTheGuiThread: one staged edit: the mutation appended, the plan reduced, the
//   confirmation mutations and the snapshot record prepared (not encoded: that runs on the
//   storage worker). The budget is 2 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_voice_command_preview_reducer_bench.
#include "bench/bench_status.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"
#include "voice-commands/recovery/voice_command_preview_recovery_snapshot.h"

#include <benchmark/benchmark.h>

#include <QTimeZone>

namespace {

using namespace venkal;

VoiceCommandFieldValue text(const QString& value) { return { VoiceCommandFieldValue::Text { value } }; }
VoiceCommandFieldValue instant(const QString& value) { return { VoiceCommandFieldValue::Instant { value } }; }

VoiceCommandAppCandidate candidate(const QString& connector, const QString& token)
{
    VoiceCommandAppCandidate app;
    app.profileID = connector + ".default";
    app.connectorID = connector;
    app.targetToken = token;
    app.capabilityRevision = "r1";
    return app;
}

VoiceCommandPreviewPlan benchPlan()
{
    VoiceCommandPreviewPlan plan;
    plan.contract = VoiceCommandPreviewPlan::contractName;
    plan.runID = "run-1";
    plan.planID = "plan-1";
    for (int index = 0; index < 10; ++index) {
        VoiceCommandPreviewOutcome outcome;
        outcome.outcomeID = QStringLiteral("o%1").arg(index);
        outcome.kind = VoiceCommandOutcomeKind::calendarEvent;
        const auto field = [](const VoiceCommandFieldValue& value) {
            return VoiceCommandCanonicalField { value, VoiceCommandFieldOrigin::explicitSource, {} };
        };
        outcome.canonicalFields.insert("subject", field(text("Planning review")));
        outcome.canonicalFields.insert("start", field(instant("2026-03-14T09:00:00+01:00")));
        outcome.canonicalFields.insert("end", field(instant("2026-03-14T10:00:00+01:00")));
        outcome.canonicalFields.insert("timezone", field(text("Europe/Berlin")));
        outcome.canonicalFields.insert("location", field(text("Room 4")));
        outcome.canonicalFields.insert("notes", field(text(QString(400, 'n'))));
        outcome.selectedApp = candidate("calendar", "work");
        outcome.appAlternatives = { candidate("calendar", "home"), candidate("google", "primary") };
        outcome.validation = { VoiceCommandValidationState::ready, {}, {}, QList<VoiceCommandValidationIssue> {} };
        plan.outcomes.append(outcome);
    }
    return plan;
}

QList<VoiceCommandPreviewMutation> benchMutations()
{
    QList<VoiceCommandPreviewMutation> mutations;
    for (int index = 0; index < 50; ++index) {
        VoiceCommandPreviewMutation mutation;
        mutation.outcomeID = QStringLiteral("o%1").arg(index % 10);
        switch (index % 5) {
        case 0:
        case 1:
            mutation.operation = VoiceCommandPreviewOperation::setField;
            mutation.fieldName = "subject";
            mutation.value = text(QStringLiteral("Edited subject %1").arg(index));
            break;
        case 2:
            mutation.operation = VoiceCommandPreviewOperation::setField;
            mutation.fieldName = "end";
            mutation.value = instant("2026-03-14T11:00:00+01:00");
            break;
        case 3:
            mutation.operation = VoiceCommandPreviewOperation::selectApp;
            mutation.connectorID = "calendar";
            mutation.targetToken = index % 2 ? "home" : "work";
            break;
        default:
            mutation.operation = VoiceCommandPreviewOperation::setField;
            mutation.fieldName = "notes";
            mutation.value = text(" ");
            break;
        }
        mutations.append(mutation);
    }
    return mutations;
}

void BM_ReduceTenOutcomesFiftyMutations(benchmark::State& state)
{
    const VoiceCommandPreviewPlan plan = benchPlan();
    const QList<VoiceCommandPreviewMutation> mutations = benchMutations();
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceCommandPreviewReducer::reduce(plan, mutations));
}
BENCHMARK(BM_ReduceTenOutcomesFiftyMutations)->Unit(benchmark::kMicrosecond);

void BM_EditOnTheGuiThread(benchmark::State& state)
{
    const VoiceCommandPreviewPlan plan = benchPlan();
    const QList<VoiceCommandPreviewMutation> staged = benchMutations().mid(0, 49);
    const VoiceCommandPreviewMutation edit = benchMutations().last();
    for (auto _ : state) {
        QList<VoiceCommandPreviewMutation> mutations = staged;
        mutations.append(edit);
        const VoiceCommandPreviewPlan shown = VoiceCommandPreviewReducer::reduce(plan, mutations);
        VoiceCommandPreviewRecoverySnapshot draft;
        draft.createdAt = QDateTime(QDate(2026, 3, 14), QTime(9, 0), QTimeZone::utc());
        draft.accountScopeDigest = VoiceCommandPreviewRecoverySnapshot::scopeDigest("account");
        draft.environment = "live";
        draft.previewPlan = plan;
        draft.pendingMutations = VoiceCommandPreviewReducer::confirmationMutations(mutations);
        benchmark::DoNotOptimize(shown);
        benchmark::DoNotOptimize(draft.satisfiesInvariants());
    }
}
BENCHMARK(BM_EditOnTheGuiThread)->Unit(benchmark::kMicrosecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
