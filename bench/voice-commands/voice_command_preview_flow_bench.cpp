// The application's own time around a voice command, backend and secret service left out.
//
// BM_PlanArrivalToPanelShown: from the moment "create_preview" answers to the preview panel's
//   show: the currency test, the counts and their two events, the store's load of a five-item
//   plan and the presentation. The budget is 100 ms.
// BM_ConfirmToFirstProviderRequest: from the panel's confirmation callback to the first write
//   reaching the connector executor: the execution's start, the result panel, the coordinator's
//   prepared receipts in the effect ledger (tmpfs, key at hand) and the write gate. The budget
//   is 150 ms.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_voice_command_preview_flow_bench.
#include "app/hub/hub_panel_state.h"
#include "app/workflows/voice_command_preview_flow_host.h"
#include "bench/bench_status.h"
#include "bench/voice-commands/voice_command_bench_parts.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

using namespace venkal;
using Clock = std::chrono::steady_clock;

class BenchFlowHost final : public VoiceCommandPreviewFlowHost {
public:
    HubPanelState state;
    QList<VoiceWorkflowConnectorConfig> connectors;

    HubPanelState& panels() override { return state; }
    std::optional<QString> signedInUID() const override { return QStringLiteral("acct"); }
    bool isGuestSignedIn() const override { return false; }
    std::optional<QString> firebaseDataNamespace() const override { return QStringLiteral("ns"); }
    bool isInternalTestMode() const override { return false; }
    InterfaceLanguage interfaceLanguage() const override { return InterfaceLanguage::english; }
    std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>&) const override { return std::nullopt; }
    QList<VoiceWorkflowConnectorConfig> savedVoiceWorkflowConnectors() const override { return connectors; }
    void logEvent(const QString&, const AnalyticsParameters&) override { }
    void setStatusMessage(const QString&) override { }
    void hideStatusHUD() override { }
    void showStatusNotice(const QString&) override { }
    bool isVoiceTaskActive() const override { return false; }
    std::optional<PreviewPreparation> homeSavingsPreviewPreparation() const override { return std::nullopt; }
    void setHomeSavingsPreviewPreparation(std::optional<PreviewPreparation>) override { }
    bool recordPreviewCompletion(const QString&, const QList<VoiceCommandEffectState>&, const std::optional<QUuid>&,
        const QDateTime&) override
    {
        return false;
    }
    void recordHomeSavings(const HomeSavingsV1::Observation&, const HomeWorkflowActivityProjectionScope&) override { }
};

using BenchPanel = bench::VoiceCommandBenchPanel;

class BenchKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'b'); }
};

const QUuid kConnector("{6b2f1a52-3d4e-4c1a-9f00-0000000000b1}");

VoiceCommandPreviewPlan fiveNotePlan()
{
    VoiceCommandPreviewPlan plan;
    plan.contract = VoiceCommandPreviewPlan::contractName;
    plan.runID = "run-bench";
    plan.planID = "plan-bench";
    plan.state = "ready_for_confirmation";
    for (int i = 0; i < 5; ++i) {
        VoiceCommandPreviewOutcome outcome;
        outcome.outcomeID = QStringLiteral("o%1").arg(i);
        outcome.kind = VoiceCommandOutcomeKind::note;
        outcome.canonicalFields.insert("body",
            { VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Note %1").arg(i) } },
                VoiceCommandFieldOrigin::explicitSource, {} });
        plan.outcomes.append(outcome);
    }
    plan.summary = { 5, 5, 0 };
    plan.confirmationAllowed = true;
    plan.sourceInputs = { { "in-1", VoiceCommandSourceInputOrigin::original, "five notes" } };
    return plan;
}

VoiceCommandConfirmedPlan confirmedPlan(const QString& runID)
{
    VoiceCommandConfirmedPlan plan;
    plan.contract = "venkal.voice-command.preview.v1";
    plan.runID = runID;
    plan.planID = "plan-" + runID;
    plan.previewVersion = 1;
    plan.planDigest = QString(64, QLatin1Char('a'));
    plan.confirmedAt = "2026-12-19T12:00:00Z";
    VoiceCommandConfirmedOutcome outcome;
    outcome.outcomeID = "o1";
    outcome.kind = VoiceCommandOutcomeKind::note;
    outcome.profileID = "notes.default";
    outcome.connectorID = "obsidian";
    outcome.connectorInstanceID = kConnector.toString(QUuid::WithoutBraces);
    outcome.toolName = "notes.create";
    outcome.schemaFingerprint = "fp";
    outcome.destinationRevision = "d1";
    outcome.capabilityRevision = "r1";
    outcome.executionLocation = "macos";
    outcome.projectedFields = { { "body", { VoiceCommandFieldValue::Text { "Body" } } } };
    outcome.effectKey = "effect-" + runID;
    plan.outcomes = { outcome };
    bench::bindBenchReceipt(plan);
    return plan;
}

void BM_PlanArrivalToPanelShown(benchmark::State& state)
{
    BenchFlowHost host;
    BenchPanel panel;
    Clock::time_point arrived;
    bool shown = false;
    panel.shown = [&] { shown = true; };
    VoiceCommandPreviewFlow::Dependencies deps;
    deps.store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
    deps.panel = &panel;
    deps.recordingIDToken = [](RecordingSession) -> QCoro::Task<Result<QString, VoiceCommandPreviewBackendFailure>> {
        co_return QStringLiteral("token");
    };
    const VoiceCommandPreviewPlan plan = fiveNotePlan();
    deps.createPreview = [&](VoiceCommandPreviewFlow::PreviewRequest)
        -> QCoro::Task<Result<VoiceCommandPreviewPlan, VoiceCommandPreviewBackendFailure>> {
        return [](const VoiceCommandPreviewPlan* plan, Clock::time_point* arrived)
                   -> QCoro::Task<Result<VoiceCommandPreviewPlan, VoiceCommandPreviewBackendFailure>> {
            *arrived = Clock::now();
            co_return VoiceCommandPreviewPlan(*plan); // a copy: what a coroutine returns is moved from
        }(&plan, &arrived);
    };
    VoiceCommandPreviewFlow flow(host, std::move(deps));
    RecordingSession session;
    session.startedAt = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        shown = false;
        QEventLoop loop;
        QCoro::connect(flow.processVoiceCommandPreviewV1Recording("/dev/null", session), &loop, [&](auto) { loop.quit(); });
        if (!shown)
            loop.exec();
        if (!shown) {
            venkal::bench::failCase("the panel was not shown");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - arrived).count());
    }
}
BENCHMARK(BM_PlanArrivalToPanelShown)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConfirmToFirstProviderRequest(benchmark::State& state)
{
    QTemporaryDir folder(QStringLiteral("/dev/shm/venkal-flow-bench-XXXXXX"));
    BenchFlowHost host;
    VoiceWorkflowConnectorConfig connector;
    connector.id = kConnector;
    connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
    host.connectors = { connector };
    BenchPanel panel;
    QEventLoop* running = nullptr;
    bool requested = false;
    VoiceCommandPreviewFlow::Dependencies deps;
    deps.panel = &panel;
    deps.effectLedger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(
        folder.filePath("ledger.json"), std::make_shared<BenchKeys>());
    deps.dispatchOutcome = [&](VoiceCommandConfirmedOutcome, QList<VoiceWorkflowConnectorConfig>, InterfaceLanguage, QString,
                               VoiceCommandPreviewFlow::FormattingContext, VoiceCommandPreviewFlow::AuthorizeWrite gate,
                               CancellationToken) -> QCoro::Task<VoiceCommandPreviewFlow::DispatchAnswer> {
        requested = !gate();
        if (running)
            running->quit();
        return []() -> QCoro::Task<VoiceCommandPreviewFlow::DispatchAnswer> {
            co_return Unexpected { VoiceCommandConnectorAdapter::Failure(
                VoiceCommandEffectAdapterError { VoiceCommandEffectAdapterError::Case::failedBeforeWrite, "bench" }) };
        }();
    };
    VoiceCommandPreviewFlow flow(host, std::move(deps));
    host.state.setActiveVoiceCommandPreviewAnalyticsRunToken(QStringLiteral("token"));
    int run = 0;
    for (auto _ : state) {
        const VoiceCommandConfirmedPlan plan = confirmedPlan(QStringLiteral("run-%1").arg(++run));
        requested = false;
        QEventLoop loop;
        running = &loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        const Clock::time_point clicked = Clock::now();
        flow.startVoiceCommandPreviewV1Execution(
            plan, "acct", "live", std::nullopt, {}, "token", host.state.voiceCommandPreviewLifecycleGeneration());
        if (!requested)
            loop.exec();
        const Clock::time_point reached = Clock::now();
        running = nullptr;
        if (!requested) {
            venkal::bench::failCase("no provider request");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(reached - clicked).count());
        flow.stopVoiceCommandPreviewExecution();
    }
    // The last stop's ledger work finishes before the ledger and its worker go.
    QEventLoop draining;
    QTimer::singleShot(500, &draining, &QEventLoop::quit);
    draining.exec();
}
BENCHMARK(BM_ConfirmToFirstProviderRequest)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
