// What the assistant editor costs on the GUI thread.
//
// BM_OpenCustomAgentEditor: a custom assistant's sheet made from nothing (the model, every
//   card and control of the pinned builder, the first layout at the sheet's size) and painted
//   once offscreen. Budget: 80 ms.
// BM_KeystrokeInFullInstructions: one character typed into an instructions field holding
//   999 characters (the cap checked, the characters counted, the counter and limit message
//   updated); every other run deletes it again. Budget: 2 ms.
//
// Release figures: `cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_agent_editor_bench
// (offscreen, with the checkout's fonts and symbols unless VENKAL_DEV_ASSET_DIR names others).
#include "app/assistants/agents/expression_agent.h"
#include "app/design/venkal_typography.h"
#include "assistants/editor/agent_editor_model.h"
#include "assistants/editor/agent_editor_sheet_widget.h"
#include "assistants/editor/agent_multiline_editor.h"

#include "bench/bench_hub.h"
#include "bench/home/offscreen_widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTextCursor>

#include <memory>

namespace {

using namespace venkal;

ExpressionAgent benchCustomAgent()
{
    ExpressionAgent agent = ExpressionAgent::newCustomDraft();
    agent.name = QStringLiteral("Weekly report");
    agent.mode = ExpressionAgentMode::write;
    agent.instructions = QString(600, QLatin1Char('w'));
    return agent;
}

void BM_OpenCustomAgentEditor(benchmark::State& state)
{
    VenkalTypography::registerThemeFonts();
    BenchHub hub(QStringLiteral("agent-editor-bench"));
    const ExpressionAgent agent = benchCustomAgent();
    QImage canvas(860, 760, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto sheet = std::make_unique<AgentEditorSheetWidget>(
            std::make_unique<AgentEditorModel>(*hub.state, agent, [] { }), AgentEditorEmbeddedViews {});
        sheet->resize(860, 760);
        sheet->ensurePolished();
        sheet->render(&canvas);
        state.PauseTiming();
        sheet.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenCustomAgentEditor)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInFullInstructions(benchmark::State& state)
{
    VenkalTypography::registerThemeFonts();
    BenchHub hub(QStringLiteral("agent-editor-bench"));
    ExpressionAgent agent = benchCustomAgent();
    agent.instructions = QString(999, QLatin1Char('w'));
    AgentEditorSheetWidget sheet(std::make_unique<AgentEditorModel>(*hub.state, agent, [] { }), AgentEditorEmbeddedViews {});
    sheet.resize(860, 760);
    AgentMultilineEditor* field = sheet.instructionsField();
    if (!field) {
        venkal::bench::failCase("no instructions field");
        return;
    }
    field->moveCursor(QTextCursor::End);
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            field->textCursor().deletePreviousChar();
        else
            field->insertPlainText(QStringLiteral("x"));
        typed = !typed;
    }
    if (sheet.model().instructionsCharacterCount() > AgentEditorModel::instructionLimit)
        venkal::bench::failCase("the cap let a character through");
}
BENCHMARK(BM_KeystrokeInFullInstructions)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenWidgetBenchmarks(argc, argv, VENKAL_CHECKOUT_RESOURCES);
}
