// The two waits of a voice workflow's questions. BM_ShowFiveOptionQuestion: a five-option question
// with a free-text field shown in the clarification panel: the form state, the view built and laid
// out, the panel sized and placed, and one paint of the whole card. Budget: 16 ms.
// BM_ChooserArrow: an arrow in the six-row destination chooser, which re-renders the status panel
// whole: the status view with its candidate list rebuilt for the new highlight and painted.
// Budget: 8 ms. BM_ChooserArrowThroughTheFlow: the same arrow as the user gives it, through the
// chooser's own move: the parked choice written back, the whole presentation built again (rows,
// icons, texts) and shown, and the status view of that presentation painted. Budget: 8 ms.

#include "app/design/hud/status_hud_view_widget.h"
#include "app/hub/hub_panel_state.h"
#include "bench/bench_status.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/status_hud_view_model.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_panel.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_widget.h"
#include "voice-workflows/clarification/voice_workflow_candidate_hud_view_widget.h"
#include "voice-workflows/clarification/voice_workflow_status_panel_questions.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

using namespace venkal;

namespace {

VoiceWorkflowClarificationHUDPresentation fiveOptions(int round)
{
    VoiceWorkflowClarificationHUDPresentation presentation;
    presentation.question = QStringLiteral("Which list should “buy oat milk and coffee filters” go to?");
    for (int index = 0; index < 5; ++index)
        presentation.options.append({ QStringLiteral("o%1").arg(index), QStringLiteral("Shopping list %1").arg(index + 1),
            index % 2 ? QStringLiteral("Shared with the family") : QString() });
    presentation.allowsCustomInput = true;
    presentation.inputPlaceholder = QStringLiteral("Something else…");
    presentation.cancelTitle = QStringLiteral("Cancel");
    presentation.continueTitle = QStringLiteral("Continue");
    presentation.skipTitle = QStringLiteral("Skip this field");
    presentation.lifecycleID = QStringLiteral("voice_workflow_field_clarification_%1").arg(round);
    presentation.onSkip = [] {};
    presentation.onSubmit = [] {};
    presentation.onCancel = [] {};
    return presentation;
}

void BM_ShowFiveOptionQuestion(benchmark::State& state)
{
    VoiceWorkflowClarificationHUDController controller;
    auto owned = std::make_unique<VoiceWorkflowClarificationHUDPanel>();
    VoiceWorkflowClarificationHUDPanel* panel = owned.get();
    controller.setPanelHost(std::move(owned));
    QImage image(552, 700, QImage::Format_ARGB32_Premultiplied);
    int round = 0;
    for (auto _ : state) {
        controller.show(fiveOptions(++round));
        image.fill(Qt::transparent);
        panel->view()->render(&image);
        state.PauseTiming();
        controller.hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowFiveOptionQuestion)->Unit(benchmark::kMillisecond);

void BM_ChooserArrow(benchmark::State& state)
{
    StatusHUDViewWidget::setCandidateListFactory(
        [](const QList<StatusHUDController::CandidateRow>& rows, int selectedIndex, QWidget* parent) -> QWidget* {
            return VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(rows, selectedIndex, parent);
        });
    StatusHUDController controller;
    StatusHUDViewModel model;
    model.presentation.kind = StatusHUDController::Kind::candidateSelection;
    model.presentation.title = QStringLiteral("Where should this go?");
    for (int index = 0; index < 6; ++index) {
        StatusHUDController::CandidateRow row;
        row.id = QStringLiteral("row-%1").arg(index);
        row.title = QStringLiteral("Destination %1").arg(index + 1);
        row.subtitle = QStringLiteral("Workspace");
        row.preview = QStringLiteral("Buy oat milk and coffee filters on the way home");
        row.badge = index == 0 ? QStringLiteral("Remembered") : QString();
        row.iconFallbackText = row.title;
        model.presentation.candidateRows.append(row);
    }
    model.panelSize = QSize(348, 420);
    model.basePanelHeight = 420;
    QImage image(model.panelSize, QImage::Format_ARGB32_Premultiplied);
    int selected = 0;
    for (auto _ : state) {
        selected = (selected + 1) % 6;
        model.presentation.selectedCandidateIndex = selected;
        auto* view = new StatusHUDViewWidget(model, controller.recordingLevel(), nullptr);
        image.fill(Qt::transparent);
        view->render(&image);
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
    StatusHUDViewWidget::setCandidateListFactory(nullptr);
}
BENCHMARK(BM_ChooserArrow)->Unit(benchmark::kMillisecond);

void BM_ChooserArrowThroughTheFlow(benchmark::State& state)
{
    StatusHUDViewWidget::setCandidateListFactory(
        [](const QList<StatusHUDController::CandidateRow>& rows, int selectedIndex, QWidget* parent) -> QWidget* {
            return VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(rows, selectedIndex, parent);
        });
    HubPanelState panels;
    VoiceWorkflowRunStore store(std::make_shared<InMemoryUserDefaults>());
    StatusHUDController hud;
    VoiceWorkflowExecutionHost host;
    host.panels = &panels;
    host.runStore = &store;
    host.statusHUD = &hud;
    host.interfaceLanguage = [] { return InterfaceLanguage::english; };
    host.now = [] { return QDateTime::currentDateTime(); };
    host.enabledConnectors = [](const std::optional<QUuid>&) { return QList<VoiceWorkflowConnectorConfig> {}; };
    VoiceWorkflowExecutionCoordinator coordinator(std::move(host));
    VoiceWorkflowStatusPanelQuestionsHost questionsHost;
    questionsHost.coordinator = &coordinator;
    VoiceWorkflowStatusPanelQuestions questions(std::move(questionsHost));

    QList<VoiceWorkflowCandidate> candidates;
    for (int index = 0; index < 6; ++index) {
        VoiceWorkflowCandidate candidate;
        candidate.serverID = QStringLiteral("server-%1").arg(index);
        candidate.serverName = QStringLiteral("Destination %1").arg(index + 1);
        candidate.toolName = QStringLiteral("create_note");
        candidate.displayName = candidate.serverName;
        candidate.reason = QStringLiteral("Workspace");
        candidate.contentPreview = QStringLiteral("Buy oat milk and coffee filters on the way home");
        candidates.append(candidate);
    }
    VoiceWorkflowPlanStep step;
    step.id = QStringLiteral("s");
    step.routeCandidates = candidates;
    VoiceWorkflowPlanResponse plan;
    plan.transcript = QStringLiteral("note to buy oat milk and coffee filters");
    plan.workflow.steps = { step };
    questions.presentVoiceWorkflowCandidateSelection(QUuid::createUuid(), plan.classificationResponse(step), candidates,
        QDateTime::currentDateTime(), std::nullopt, plan, step.id);

    StatusHUDViewModel model;
    model.panelSize = QSize(348, 420);
    model.basePanelHeight = 420;
    QImage image(model.panelSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        questions.moveVoiceWorkflowCandidateSelection(1);
        model.presentation = *hud.currentPresentation();
        auto* view = new StatusHUDViewWidget(model, hud.recordingLevel(), nullptr);
        image.fill(Qt::transparent);
        view->render(&image);
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
    questions.removeVoiceWorkflowSelectionHotkeys();
    StatusHUDViewWidget::setCandidateListFactory(nullptr);
}
BENCHMARK(BM_ChooserArrowThroughTheFlow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("VENKAL_DEV_ASSET_DIR").isEmpty())
        qputenv("VENKAL_DEV_ASSET_DIR", VENKAL_CHECKOUT_RESOURCES);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
