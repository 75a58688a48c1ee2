// The Smart Actions panel's two costs that a user waits on. BM_RepresentDraft: one re-showing
// of a draft with 12 actions and the translate options open, as every chip click or option
// change triggers: the presentation, the view's widgets, the panel size, the placement and a
// paint of the whole panel. Budget: 16 ms. BM_SizeLongSummary: sizing a 20,000-character
// summary result in both expansion states (bullet normalization and layout included), as the
// controller and the view do on each show. Budget: 20 ms.

#include "bench/bench_status.h"
#include "insertion/hud/hud_panel_placement.h"
#include "smart-actions/panel/smart_translate_hud_view_widget.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

using namespace venkal;

namespace {

SmartTranslateHUDPresentation draftWithTwelveActions(int round)
{
    SmartTranslateHUDPresentation presentation;
    presentation.messageText = QStringLiteral("The quarterly numbers are in: revenue grew 12% while costs held flat.");
    presentation.placeholder = QStringLiteral("Type or paste text");
    presentation.isMessagePreviewReadOnly = true;
    const ContentActionKind kinds[] = { ContentActionKind::translate, ContentActionKind::summarize,
        ContentActionKind::rewrite, ContentActionKind::explain };
    for (int index = 0; index < 12; ++index) {
        ContentActionPresentationItem item;
        item.definition.id = QStringLiteral("action.%1").arg(index);
        item.definition.kind = index < 4 ? kinds[index] : ContentActionKind::customText;
        item.definition.systemImageName = QStringLiteral("sparkles");
        item.title = QStringLiteral("Action %1").arg(index);
        presentation.actionOptions.push_back(item);
    }
    presentation.selectedActionID = QStringLiteral("action.0");
    presentation.expandedActionID = QStringLiteral("action.0");
    presentation.expandedParameters.targetLanguage
        = round % 2 ? TranslationTargetLanguage::chinese : TranslationTargetLanguage::japanese;
    presentation.languageShortlist = { TranslationTargetLanguage::english, TranslationTargetLanguage::chinese,
        TranslationTargetLanguage::spanish, TranslationTargetLanguage::japanese };
    presentation.onClose = [] { };
    presentation.onVoiceInstruction = [] { };
    presentation.onActionExecute = [](const ContentActionPresentationItem&) { };
    presentation.onToggleActionExpansion = [](const ContentActionPresentationItem&) { };
    presentation.onParameterChange = [](const ContentActionParameterValues&) { };
    presentation.draftPanelMaxHeight = 1048;
    return presentation;
}

void BM_RepresentDraft(benchmark::State& state)
{
    SmartTranslateHUDViewWidget view;
    QImage image(680 * 2, 400 * 2, QImage::Format_ARGB32_Premultiplied);
    int round = 0;
    for (auto _ : state) {
        const SmartTranslateHUDPresentation presentation = draftWithTwelveActions(++round);
        view.setPresentation(presentation);
        const QSize size(presentation.panelWidth(), presentation.panelHeight(false));
        benchmark::DoNotOptimize(HUDPanelPlacement::origin({ 0, 0, 1920, 1080 }, { 0, 0, 1920, 1048 }, size));
        view.resize(size);
        image.fill(Qt::transparent);
        view.render(&image);
        // The replaced content goes away as it does between two shows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_RepresentDraft)->Unit(benchmark::kMillisecond);

void BM_SizeLongSummary(benchmark::State& state)
{
    QString summary = QStringLiteral("Key points: ");
    while (summary.size() < 20000)
        summary += QStringLiteral("- The migration finished early and costs held flat over the quarter. ");
    summary.truncate(20000);
    SmartTranslateHUDPresentation presentation;
    presentation.mode = SmartTranslateHUDPresentation::Mode::result;
    presentation.selectedAction = SmartProcessingAction::summarize;
    presentation.translatedText = summary;
    presentation.resultPanelMaxHeight = 360;
    for (auto _ : state) {
        benchmark::DoNotOptimize(presentation.panelHeight(false));
        benchmark::DoNotOptimize(presentation.panelHeight(true));
    }
}
BENCHMARK(BM_SizeLongSummary)->Unit(benchmark::kMillisecond);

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
