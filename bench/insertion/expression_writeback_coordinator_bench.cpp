// The coordinator's own work for one delivery when every role answers at once (scripted roles,
// in-memory ledger): ledger look-up, admission, stabilization, classification, lease, gate,
// confirmation, settlement, receipt and diagnostic record. Budget: under 200 µs.
#include "bench/bench_status.h"
#include "tests/insertion/writeback/scripted_writeback_roles.h"

#include <benchmark/benchmark.h>

using namespace venkal;

namespace {

QCoro::Task<void> coordinatorBenchDeliver(ExpressionWritebackCoordinator& coordinator, ExpressionWritebackRequest request,
    DeliveryReceipt& receipt)
{
    auto delivery = coordinator.deliver(std::move(request));
    receipt = co_await delivery;
}

void BM_CoordinatorDeliveryWithInstantRoles(benchmark::State& state)
{
    auto clock = std::make_shared<scripted::Clock>();
    auto focus = std::make_shared<scripted::FocusObserver>(clock);
    TargetEvidence field;
    field.processIdentity = { 4100, 1, QStringLiteral("org.example.Editor") };
    field.windowToken = { QStringLiteral("ax:w1") };
    field.surfaceToken = { QStringLiteral("ax:s1") };
    field.surfaceKind = TargetSurfaceKind::textArea;
    field.editableState = EditableState::confirmed;
    field.acceptedWriteChannels = { WriteChannel::axValue };
    field.protectionAssessment = ProtectionAssessment::ordinary;
    FocusObservation observation;
    observation.processIdentity = field.processIdentity;
    observation.windowToken = field.windowToken;
    observation.axFocusCandidate = field;
    focus->observations = { observation };
    focus->observationMilliseconds = 0;
    auto classifier = std::make_shared<scripted::Classifier>();
    classifier->capability = { InputCapabilityClass::strongAXText, WriteStrategy::axValue, ConfirmationPolicy::strongExpectedDelta, {}, {} };
    quint64 current = 0;
    ExpressionWritebackCoordinatorDependencies deps;
    deps.clock = clock;
    deps.lifecycle = std::make_shared<ClosureExpressionWritebackLifecycleValidator>([&current](const WritebackEffectKey& key) {
        return key.generation == current ? ExpressionWritebackLifecycleStatus::active : ExpressionWritebackLifecycleStatus::terminal;
    });
    deps.focusObserver = focus;
    deps.classifier = classifier;
    deps.writer = std::make_shared<scripted::Writer>(clock);
    deps.confirmationObserver = std::make_shared<scripted::ConfirmationObserver>(clock);
    deps.settlementFinalizer = std::make_shared<scripted::Settlement>();
    deps.effectLedger = std::make_shared<InMemoryWritebackEffectLedger>();
    auto coordinator = ExpressionWritebackCoordinator::create(deps);
    const QUuid session = QUuid::createUuid();
    for (auto _ : state) {
        ExpressionWritebackRequest request;
        request.sessionID = session;
        request.lifecycleGeneration = ++current;
        request.resultText = QStringLiteral("Hello there.");
        request.deliveryDeadline = ExpressionWritebackDeadline::startingAt(clock->uptime);
        DeliveryReceipt receipt;
        // Instant roles never suspend: the delivery has finished when the call returns.
        auto run = coordinatorBenchDeliver(*coordinator, request, receipt);
        if (receipt.outcome.kind != DeliveryOutcome::Kind::insertedStrong)
            venkal::bench::failCase("the delivery did not insert");
        benchmark::DoNotOptimize(receipt);
    }
}
BENCHMARK(BM_CoordinatorDeliveryWithInstantRoles)->Unit(benchmark::kMicrosecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
