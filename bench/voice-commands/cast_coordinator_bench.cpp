// The application's own time around a cast, backend and secret service left out.
//
// BM_CastPlanArrivalToPreviewShown: from the moment the cast's planning request answers to its
//   preview panel's show: the currency checks, the cast context's comparison, the store's load of
//   a five-item plan and the presentation. The budget is 150 ms.
// BM_CastYieldParks: from the panel stepping aside (the store idle) to the yield settled: the
//   preview's draft saved, parked in the cast's snapshot store (tmpfs, key at hand) and the
//   parked list read again. The budget is 100 ms.
// BM_CastResultObserver20Receipts: one report of a confirmed 20-item cast's progress to the
//   result observer, from the panel's update to the hub's redraw: the panel, the observers, each
//   item's state reported once and the snapshot's retention. The budget is 5 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_cast_coordinator_bench.
#include "bench/bench_status.h"
#include "bench/voice-commands/voice_command_bench_parts.h"
#include "voice-command-flow/cast/cast_coordinator.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

using namespace venkal;
using CastBenchClock = std::chrono::steady_clock;

using CastBenchPanel = bench::VoiceCommandBenchPanel;

class CastBenchKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'c'); }
};

// A five-item plan made for the request it answers.
VoiceCommandPreviewPlan castBenchPlan(const PreviewEndpointPayload& payload)
{
    VoiceCommandPreviewPlan plan;
    plan.contract = VoiceCommandPreviewPlan::contractName;
    plan.runID = payload.runID.value_or(QStringLiteral("run-bench"));
    plan.planID = QStringLiteral("plan-") + plan.runID;
    plan.version = 1;
    plan.state = "ready_for_confirmation";
    for (int i = 0; i < 5; ++i) {
        VoiceCommandPreviewOutcome outcome;
        outcome.outcomeID = QStringLiteral("o%1").arg(i);
        outcome.kind = VoiceCommandOutcomeKind::note;
        outcome.intentBasis = CastIntentBasis::explicitRequest;
        outcome.canonicalFields.insert("body",
            { VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Note %1").arg(i) } },
                VoiceCommandFieldOrigin::explicitSource, {} });
        plan.outcomes.append(outcome);
    }
    plan.summary = { 5, 5, 0 };
    plan.confirmationAllowed = true;
    plan.sourceInputs = { { "in-1", VoiceCommandSourceInputOrigin::original, payload.sourceText.value_or(QString()) } };
    plan.castContext = CastContext { CastCoordinator::policyScope, payload.sourceRevision.value_or(QString()),
        payload.instructionRevision.value_or(QString()), payload.sourceText.value_or(QString()),
        payload.userInstruction.value_or(QString()) };
    return plan;
}

// The coordinator over a tmpfs cast folder and a planner that answers at once.
struct CastBenchRig {
    QTemporaryDir folder { QStringLiteral("/dev/shm/venkal-cast-bench-XXXXXX") };
    std::unique_ptr<CastCoordinator> cast;
    CastBenchPanel* panel = nullptr;
    std::function<void()> changed;
    QList<std::pair<QString, AnalyticsParameters>> logged;
    CastBenchClock::time_point answered;
    bool shown = false;

    CastBenchRig()
    {
        QDir(folder.path()).mkpath(QStringLiteral("ContentCast"));
        CastCoordinator::Parts parts;
        parts.recovery = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(
            folder.filePath("ContentCast/preview-v1.enc"), std::make_shared<CastBenchKeys>());
        parts.ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(
            folder.filePath("ContentCast/effects-v1.enc"), std::make_shared<CastBenchKeys>());
        parts.makeHUD = [this]() -> std::unique_ptr<VoiceCommandPreviewHUDController> {
            auto made = std::make_unique<CastBenchPanel>();
            made->shown = [this] { shown = true; };
            panel = made.get();
            return made;
        };
        parts.plan = [this](PreviewEndpointPayload payload, QString, CancellationToken)
            -> QCoro::Task<Result<VoiceCommandPreviewPlan, VoiceCommandPreviewBackendFailure>> {
            return [](VoiceCommandPreviewPlan plan, CastBenchClock::time_point* answered)
                       -> QCoro::Task<Result<VoiceCommandPreviewPlan, VoiceCommandPreviewBackendFailure>> {
                *answered = CastBenchClock::now();
                co_return plan;
            }(castBenchPlan(payload), &answered);
        };
        parts.scope = [] { return std::optional(CastScope { "acct", "live", InterfaceLanguage::english }); };
        parts.capabilities = [](std::optional<QUuid>) -> QCoro::Task<Result<CastCapabilities, VoiceCommandPreviewBackendFailure>> {
            co_return CastCapabilities { {}, { { "vault-1", "Vault" } }, {} };
        };
        parts.token = []() -> QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> { co_return QStringLiteral("token"); };
        // Every item written at once, as the vault would answer.
        parts.dispatch = [](VoiceCommandConfirmedOutcome outcome, QString, CastCoordinator::FormattingContext,
                             CastCoordinator::AuthorizeWrite authorize, CancellationToken) -> QCoro::Task<CastCoordinator::DispatchAnswer> {
            return [](VoiceCommandConfirmedOutcome written, CastCoordinator::AuthorizeWrite gate) -> QCoro::Task<CastCoordinator::DispatchAnswer> {
                if (std::optional<ConnectorFailure> refused = gate())
                    co_return Unexpected { VoiceCommandConnectorAdapter::Failure(*refused) };
                MCPDispatchResult result;
                result.destinationName = QStringLiteral("Vault");
                result.toolName = written.toolName;
                result.createdEvidence = MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID,
                    QStringLiteral("ref-") + written.outcomeID, QStringLiteral("vault-1") };
                co_return result;
            }(std::move(outcome), std::move(authorize));
        };
        // The analytics sink keeps what it is told, as a sink's queue would.
        parts.analytics = [this](const QString& event, const AnalyticsParameters& parameters) {
            logged.append({ event, parameters });
        };
        parts.changed = [this] {
            if (changed)
                changed();
        };
        cast = std::make_unique<CastCoordinator>(std::move(parts));
    }

    // One cast planned and shown; false when no preview came.
    bool plan(int run)
    {
        shown = false;
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QCoro::connect(cast->start(QStringLiteral("Book the flights and renew the passport (%1)").arg(run), QString(),
                           QStringLiteral("source-%1").arg(run), std::nullopt, false),
            &loop, [&](auto) { loop.quit(); });
        if (!shown)
            loop.exec();
        return shown;
    }
};

void BM_CastPlanArrivalToPreviewShown(benchmark::State& state)
{
    CastBenchRig rig;
    int run = 0;
    for (auto _ : state) {
        if (!rig.plan(++run)) {
            venkal::bench::failCase("the preview was not shown");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(CastBenchClock::now() - rig.answered).count());
        state.PauseTiming();
        rig.cast->reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CastPlanArrivalToPreviewShown)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CastYieldParks(benchmark::State& state)
{
    CastBenchRig rig;
    int run = 0;
    for (auto _ : state) {
        if (!rig.plan(++run)) {
            venkal::bench::failCase("the preview was not shown");
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        bool settled = false;
        const QMetaObject::Connection watching = QObject::connect(rig.cast.get(), &CastCoordinator::yieldSettled, &loop, [&] {
            settled = true;
            loop.quit();
        });
        const CastBenchClock::time_point yielded = CastBenchClock::now();
        rig.cast->yieldPreview();
        if (!settled)
            loop.exec();
        const CastBenchClock::time_point parked = CastBenchClock::now();
        QObject::disconnect(watching);
        if (!settled || rig.cast->pending().isEmpty()) {
            venkal::bench::failCase("the preview was not parked");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(parked - yielded).count());
        rig.cast->reset();
    }
}
BENCHMARK(BM_CastYieldParks)->UseManualTime()->Unit(benchmark::kMillisecond);

// The shown cast's plan confirmed with `count` notes, bound to a receipt its write checks accept
// now.
VoiceCommandConfirmedPlan castBenchConfirmed(const VoiceCommandPreviewPlan& shown, int count)
{
    VoiceCommandConfirmedPlan plan;
    plan.contract = "venkal.voice-command.preview.v1";
    plan.runID = shown.runID;
    plan.planID = shown.planID;
    plan.previewVersion = shown.version;
    plan.planDigest = QString(64, QLatin1Char('a'));
    plan.confirmedAt = "2026-12-19T12:00:00Z";
    plan.policyScope = CastCoordinator::policyScope;
    for (int index = 0; index < count; ++index) {
        VoiceCommandConfirmedOutcome outcome;
        outcome.outcomeID = QStringLiteral("o%1").arg(index);
        outcome.kind = VoiceCommandOutcomeKind::note;
        outcome.profileID = "notes.default";
        outcome.connectorID = "obsidian";
        outcome.connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
        outcome.connectorInstanceID = "6b2f1a52-3d4e-4c1a-9f00-0000000000c1";
        outcome.toolName = "obsidian.create_note";
        outcome.schemaFingerprint = "fp";
        outcome.destinationRevision = "d1";
        outcome.targetToken = "vault-1";
        outcome.capabilityRevision = "r1";
        outcome.executionLocation = "macos";
        outcome.projectedFields = { { "title", { VoiceCommandFieldValue::Text { QStringLiteral("Note %1").arg(index) } } } };
        outcome.effectKey = plan.runID + QStringLiteral("-effect-%1").arg(index);
        plan.outcomes.append(outcome);
    }
    bench::bindBenchReceipt(plan);
    return plan;
}

void BM_CastResultObserver20Receipts(benchmark::State& state)
{
    constexpr int kItems = 20;
    CastBenchRig rig;
    int run = 0;
    for (auto _ : state) {
        if (!rig.plan(++run)) {
            venkal::bench::failCase("the preview was not shown");
            return;
        }
        // Each report runs from the panel's update to the redraw that ends it; the slowest of the
        // reports of all 20 items counts, up to the one where every item is created.
        std::optional<CastBenchClock::time_point> reporting;
        bool lastReport = false;
        bool settled = false;
        double slowest = 0;
        QEventLoop loop;
        rig.panel->resultApplied = [&](const VoiceCommandEffectResult& result) {
            if (result.receipts.size() != kItems)
                return;
            reporting = CastBenchClock::now();
            lastReport = std::all_of(result.receipts.cbegin(), result.receipts.cend(),
                [](const VoiceCommandEffectReceipt& receipt) { return receipt.state == VoiceCommandEffectState::created; });
        };
        rig.changed = [&] {
            if (!reporting)
                return;
            slowest = std::max(slowest, std::chrono::duration<double>(CastBenchClock::now() - *reporting).count());
            reporting.reset();
            if (lastReport) {
                settled = true;
                loop.quit();
            }
        };
        const VoiceCommandConfirmedPlan confirmed = castBenchConfirmed(*rig.cast->store()->plan(), kItems);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        rig.panel->callbacks.onConfirmed(confirmed);
        if (!settled)
            loop.exec();
        rig.changed = {};
        rig.panel->resultApplied = {};
        if (!settled) {
            venkal::bench::failCase("the items were not all created");
            return;
        }
        state.SetIterationTime(slowest);
        rig.cast->reset();
        rig.logged.clear();
    }
}
// Each iteration plans and writes a whole cast around the one report it times.
BENCHMARK(BM_CastResultObserver20Receipts)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
