// The preview panel's own share of a shown voice command, offscreen.
//
// BM_PanelShownForPlan: the controller's show of a store holding a five-item plan, to the panel
//   window presented with its rows laid out: the model, the view and its first layout. The
//   flow's part before it is BM_PlanArrivalToPanelShown; the two together stay under 100 ms.
// BM_RowsRebuiltOnChange: two changes of the store under the shown panel that change no row: the
//   view updates what changed (the status line), its rows keep their widgets.
// BM_EditorsOpenedAndAnEditFollowed: Edit on a task of the shown plan (its place picker made),
//   one priority sent through the store and shown again in the card's priority row, and the
//   editors closed: what a user waits for between two keys stays well under a frame.
// BM_FieldEditToPanelResized: one field edit in a shown plan of ten notes beside twenty parts of
//   the request nobody handled, from the store's change to the panel measured and resized. The
//   budget is 16 ms.
// BM_CloseAfterTabs/N: a shown 500-item plan, the keyboard given to its first card and Tab pressed
//   N times, then Escape, timed to the panel hidden and the loop's turn done. The budget is
//   200 ms whatever N.
// BM_ReceiptUpdateOfTenReceipts: one receipt of a shown ten-receipt result moving on, from the
//   result handed over to the panel showing it. The budget is 8 ms.
#include "bench/bench_status.h"
#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QDateTime>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace venkal;

VoiceCommandPreviewPlan itemPlan(int count)
{
    VoiceCommandPreviewPlan plan;
    plan.contract = VoiceCommandPreviewPlan::contractName;
    plan.runID = "run-bench";
    plan.planID = "plan-bench";
    plan.state = "ready_for_confirmation";
    for (int i = 0; i < count; ++i) {
        VoiceCommandPreviewOutcome outcome;
        outcome.outcomeID = QStringLiteral("o%1").arg(i);
        outcome.kind = VoiceCommandOutcomeKind::note;
        outcome.canonicalFields.insert("body",
            { VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Note %1").arg(i) } },
                VoiceCommandFieldOrigin::explicitSource, {} });
        VoiceCommandAppCandidate app;
        app.profileID = "notes.default";
        app.connectorID = "obsidian";
        app.displayNameKey = "obsidian";
        app.targetToken = "vault";
        app.capabilityRevision = "r1";
        outcome.selectedApp = app;
        plan.outcomes.append(outcome);
    }
    plan.summary = { count, count, 0 };
    plan.confirmationAllowed = true;
    plan.sourceInputs = { { "in-1", VoiceCommandSourceInputOrigin::original, "five notes" } };
    return plan;
}

VoiceCommandPreviewPlan fiveItemPlan()
{
    return itemPlan(5);
}

void BM_PanelShownForPlan(benchmark::State& state)
{
    VoiceCommandPreviewPanelController controller(true);
    auto store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
    store->load(fiveItemPlan(), "acct", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        controller.show(store, InterfaceLanguage::english, { { "vault", "Garden" } }, {});
        QCoreApplication::processEvents();
        const auto ended = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
        benchmark::DoNotOptimize(controller.view());
        state.PauseTiming();
        controller.dismiss();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PanelShownForPlan)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RowsRebuiltOnChange(benchmark::State& state)
{
    VoiceCommandPreviewPanelController controller(true);
    auto store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
    store->load(fiveItemPlan(), "acct", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    controller.show(store, InterfaceLanguage::english, {}, {});
    QCoreApplication::processEvents();
    // Two changes a round, neither of which changes a row.
    for (auto _ : state) {
        store->setHasDraftPersistenceFailure(true);
        store->setHasDraftPersistenceFailure(false);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(controller.model()->rows());
    }
}
BENCHMARK(BM_RowsRebuiltOnChange)->Unit(benchmark::kMillisecond);

void BM_EditorsOpenedAndAnEditFollowed(benchmark::State& state)
{
    VoiceCommandPreviewPlan plan = fiveItemPlan();
    VoiceCommandPreviewOutcome& task = plan.outcomes[0];
    task.kind = VoiceCommandOutcomeKind::task;
    task.canonicalFields.clear();
    task.canonicalFields.insert("item", { VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Buy lanterns") } },
                                            VoiceCommandFieldOrigin::explicitSource, {} });
    VoiceCommandAppCandidate other = *task.selectedApp;
    other.targetToken = "archive";
    task.appAlternatives = { other };
    VoiceCommandPreviewPanelController controller(true);
    auto store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
    store->load(plan, "acct", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    controller.show(store, InterfaceLanguage::english, { { "vault", "Garden" }, { "archive", "Archive" } }, {});
    QCoreApplication::processEvents();
    QWidget* line = controller.view()->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.o0"));
    auto* edit = line->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.outcomeEdit"));
    int round = 0;
    for (auto _ : state) {
        edit->click();
        controller.model()->editPriority(QStringLiteral("o0"), (++round % 2) ? QStringLiteral("high") : QStringLiteral("low"));
        QCoreApplication::processEvents();
        edit->click();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(controller.model()->rows());
    }
}
BENCHMARK(BM_EditorsOpenedAndAnEditFollowed)->Unit(benchmark::kMillisecond);

// The snapshot key, as an unlocked keyring hands it over: an edit is saved into the session's
// snapshot before the store takes it.
class BenchRecoveryKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'k'); }
};

void BM_FieldEditToPanelResized(benchmark::State& state)
{
    VoiceCommandPreviewPlan plan = fiveItemPlan();
    const VoiceCommandPreviewOutcome first = plan.outcomes.first();
    plan.outcomes.clear();
    for (int i = 0; i < 10; ++i) {
        VoiceCommandPreviewOutcome outcome = first;
        outcome.outcomeID = QStringLiteral("o%1").arg(i);
        plan.outcomes.append(outcome);
    }
    for (int i = 0; i < 20; ++i) {
        VoiceCommandPreviewAttentionItem item;
        item.attentionID = QStringLiteral("a%1").arg(i);
        item.code = QStringLiteral("unsupported_request");
        item.sourceRefs = QList<VoiceCommandSourceReference> { { {}, QStringLiteral("and also item %1").arg(i), QStringLiteral("request") } };
        plan.attentionItems.append(item);
    }
    QTemporaryDir folder;
    VoiceCommandPreviewPanelController controller(true);
    auto store = std::make_shared<VoiceCommandPreviewStore>(std::make_shared<FileVoiceCommandPreviewRecoveryStore>(
        folder.filePath("preview-v1.enc"), std::make_shared<BenchRecoveryKeys>()));
    store->load(plan, "acct", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    controller.show(store, InterfaceLanguage::english, { { "vault", "Garden" } }, {});
    QCoreApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        // Words of another length each round: the row wraps differently and the panel is measured.
        const QString words = (++round % 2) ? QStringLiteral("A short note") : QStringLiteral("A much longer note that wraps onto a second line of the row");
        if (!controller.model()->editField(QStringLiteral("o4"), QStringLiteral("body"), words)) {
            const std::string why = QStringLiteral("the edit was refused in round %1").arg(round).toStdString();
            venkal::bench::failCase(why.c_str());
            break;
        }
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(controller.panelHeight());
    }
}
BENCHMARK(BM_FieldEditToPanelResized)->Unit(benchmark::kMillisecond);

void BM_ReceiptUpdateOfTenReceipts(benchmark::State& state)
{
    VoiceCommandConfirmedPlan plan;
    plan.planID = "plan-bench";
    plan.previewVersion = 1;
    for (int i = 0; i < 10; ++i) {
        VoiceCommandConfirmedOutcome outcome;
        outcome.outcomeID = QStringLiteral("o%1").arg(i);
        outcome.kind = VoiceCommandOutcomeKind::note;
        outcome.connectorID = "obsidian";
        plan.outcomes.append(outcome);
    }
    // The outcomes as the preview listed them: one row each in the result.
    VoiceCommandPreviewHUDController::ResultContent content;
    const VoiceCommandPreviewOutcome note = fiveItemPlan().outcomes.first();
    for (const VoiceCommandConfirmedOutcome& confirmed : plan.outcomes) {
        VoiceCommandPreviewOutcome shown = note;
        shown.outcomeID = confirmed.outcomeID;
        content.canonicalOutcomes.append(shown);
    }
    VoiceCommandPreviewPanelController controller(true);
    int round = 0;
    bool reached = true;
    for (auto _ : state) {
        // A receipt only moves forward: each round shows a run of its own, untimed.
        state.PauseTiming();
        plan.runID = QStringLiteral("run-bench-%1").arg(++round);
        VoiceCommandEffectResult result = VoiceCommandPreviewHUDController::pendingResult(plan);
        controller.showResult(plan, result, InterfaceLanguage::english, content, {});
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const qsizetype moved = round % result.receipts.size();
        result.receipts[moved].state = VoiceCommandEffectState::dispatching;
        result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
        controller.applyResult(result, plan);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(controller.panelHeight());
        state.PauseTiming();
        reached = reached && controller.model() && controller.model()->rows().size() == 10 && controller.model()->result()
            && controller.model()->result()->receipts.at(moved).state == VoiceCommandEffectState::dispatching;
        state.ResumeTiming();
    }
    if (!reached)
        venkal::bench::failCase("the receipts did not reach the panel");
}
BENCHMARK(BM_ReceiptUpdateOfTenReceipts)->Unit(benchmark::kMillisecond);

} // namespace

void BM_CloseAfterTabs(benchmark::State& state)
{
    auto store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
    const VoiceCommandPreviewPlan plan = itemPlan(500);
    const auto key = [](QWidget* to, int code) {
        const QPointer<QWidget> target(to);
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
        // The press may have closed what held the keyboard.
        if (target)
            QCoreApplication::sendEvent(target, &release);
    };
    for (auto _ : state) {
        state.PauseTiming();
        VoiceCommandPreviewPanelController controller(true);
        store->load(plan, "acct", "live", std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
        controller.show(store, InterfaceLanguage::english, { { "vault", "Garden" } }, {});
        QCoreApplication::processEvents();
        QWidget* window = controller.view()->window();
        QApplication::setActiveWindow(window);
        QWidget* first = controller.view()->findChild<QWidget*>(QStringLiteral("vozudi-ridi-select-o0"));
        if (!first) {
            venkal::bench::failCase("no first card");
            return;
        }
        first->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        for (int tab = 0; tab < state.range(0); ++tab) {
            if (QWidget* at = QApplication::focusWidget())
                key(at, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        QWidget* at = QApplication::focusWidget();
        state.ResumeTiming();
        key(at ? at : controller.view(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        if (window->isVisible())
            venkal::bench::failCase("Escape left the panel shown");
        state.PauseTiming();
        controller.dismiss();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloseAfterTabs)->Arg(0)->Arg(10)->Arg(60)->Arg(120)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
