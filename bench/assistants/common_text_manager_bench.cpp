// The snippet manager over 500 snippets, as a long-used account reaches.
//
// BM_SnippetManagerOpened: the sheet's content made, laid out at 760 x 620 and painted. Budget
//   100 ms.
// BM_SnippetDeleted: one snippet deleted from its row's Delete, to the list drawn again with the
//   way back in the row's place and painted (the snippet put back untimed). Budget 100 ms.
#include "app/assistants/text/common_text_snippet.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/venkal_typography.h"
#include "app/hub/hub_user_data_state.h"
#include "assistants/common-texts/common_text_manager_sheet_model.h"
#include "assistants/common-texts/common_text_manager_sheet_widget.h"

#include "bench/bench_hub.h"
#include "bench/home/offscreen_widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

using namespace venkal;

constexpr int kSnippets = 500;

struct SnippetBench {
    SnippetBench()
    {
        VenkalTypography::registerThemeFonts();
        ExpressionWorkspace workspace = bench.state->userData().workspace();
        const QDateTime made(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
        for (int index = 0; index < kSnippets; ++index) {
            CommonTextSnippet snippet;
            snippet.id = QUuid::createUuid();
            snippet.title = QStringLiteral("Snippet %1").arg(index, 3, 10, QLatin1Char('0'));
            snippet.body = QStringLiteral("The body of snippet %1, a sentence or two that a person pastes often.").arg(index);
            snippet.createdAt = snippet.updatedAt = made;
            snippet.sortOrder = index;
            workspace.commonTexts.append(snippet);
        }
        bench.state->userData().setWorkspace(workspace);
    }
    std::unique_ptr<CommonTextManagerSheetWidget> sheet()
    {
        auto model = std::make_unique<CommonTextManagerSheetModel>(*bench.state, false, QStringLiteral("bench"), [] { });
        model->appeared();
        auto widget = std::make_unique<CommonTextManagerSheetWidget>(std::move(model));
        widget->resize(760, 620);
        return widget;
    }
    static void paint(QWidget& widget)
    {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        widget.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }

    BenchHub bench { QStringLiteral("snippet-manager-bench") };
};

void BM_SnippetManagerOpened(benchmark::State& state)
{
    SnippetBench fixture;
    for (auto _ : state) {
        std::unique_ptr<CommonTextManagerSheetWidget> sheet = fixture.sheet();
        sheet->show();
        QCoreApplication::processEvents();
        SnippetBench::paint(*sheet);
        state.PauseTiming();
        sheet.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SnippetManagerOpened)->Unit(benchmark::kMillisecond);

void BM_SnippetDeleted(benchmark::State& state)
{
    SnippetBench fixture;
    std::unique_ptr<CommonTextManagerSheetWidget> sheet = fixture.sheet();
    sheet->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QWidget* row = sheet->revealRow(1);
        auto* remove = row ? row->findChild<QAbstractButton*>(QStringLiteral("delete")) : nullptr;
        if (!remove) {
            venkal::bench::failCase("no second row");
            break;
        }
        remove->click();
        QCoreApplication::processEvents();
        SnippetBench::paint(*sheet);
        state.PauseTiming();
        auto* undo = sheet->findChild<QAbstractButton*>(QStringLiteral("undo-delete"));
        if (fixture.bench.state->userData().workspace().commonTexts.size() != kSnippets - 1 || !undo) {
            venkal::bench::failCase("the snippet was not deleted");
            break;
        }
        undo->click();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SnippetDeleted)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenWidgetBenchmarks(argc, argv, VENKAL_CHECKOUT_RESOURCES);
}
