// What the content-action settings card costs on the GUI thread with a long list.
//
// BM_SettingsCardBuiltAndPainted: the card over 25 actions (the built-in ones, custom ones, a
//   hidden one and official ones with and without parameters) made, laid out at the assistant
//   editor's panel width and painted once into an image. Budget: 16 ms (one frame).
// BM_SettingsCardRefreshed: the same card's list built again after a change (a move, a hide)
//   and painted. Budget: 16 ms.
//
// Release figures: `cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DVENKAL_BUILD_TESTS=OFF -DVENKAL_BUILD_BENCH=ON`, then build and run
// venkal_content_action_settings_card_bench (offscreen, with the checkout's fonts and symbols).
#include "app/design/venkal_typography.h"
#include "content-action-flows/settings/content_action_settings_card.h"
#include "content-action-flows/settings/content_action_settings_card_widget.h"

#include "bench/home/offscreen_widget_bench_main.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <memory>

namespace {

using namespace venkal;

struct SettingsCardBenchInputs {
    ContentActionConfiguration configuration = ContentActionConfiguration::defaultConfiguration();
    DiscoverState discover;
};

std::shared_ptr<SettingsCardBenchInputs> settingsCardBenchInputs()
{
    auto inputs = std::make_shared<SettingsCardBenchInputs>();
    auto catalog = std::make_shared<OfficialCatalog>();
    catalog->discoverEnabled = true;
    for (int i = 0; i < 4; ++i) {
        OfficialCatalogEntry entry;
        entry.id = QStringLiteral("official.bench-%1").arg(i);
        entry.kind = QStringLiteral("smart_action");
        entry.host = QStringLiteral("smart_actions");
        OfficialCatalogCopy copy;
        copy.summary = QStringLiteral("Checks the text and suggests a clearer wording");
        entry.copy.insert(QStringLiteral("en"), copy);
        if (i % 2 == 0) {
            OfficialCatalogParameter tone;
            tone.key = QStringLiteral("tone");
            tone.values = { QStringLiteral("formal"), QStringLiteral("casual") };
            tone.typedDefault = QStringLiteral("formal");
            entry.parameters = { tone };
        }
        catalog->entries.append(entry);
        ContentActionDefinition official;
        official.id = entry.id;
        official.origin = ContentActionOrigin::official;
        official.kind = ContentActionKind::official;
        official.title = QStringLiteral("Official action %1").arg(i);
        official.systemImageName = QStringLiteral("checkmark.seal");
        inputs->configuration.customActions.append(official);
        inputs->configuration.orderedActionIDs.append(official.id);
    }
    inputs->discover.cachedCatalog = catalog;
    for (int i = 0; inputs->configuration.normalized().allActions().size() < 25; ++i) {
        ContentActionDefinition custom;
        custom.id = QStringLiteral("custom.bench-%1").arg(i);
        custom.origin = i % 3 == 0 ? ContentActionOrigin::connector : ContentActionOrigin::custom;
        custom.kind = i % 3 == 0 ? ContentActionKind::createInApp : ContentActionKind::customText;
        custom.title = QStringLiteral("My action %1").arg(i);
        custom.instruction = QStringLiteral("Rewrite the text as a short, friendly reply with one clear next step.");
        custom.systemImageName = QStringLiteral("sparkles");
        if (custom.kind == ContentActionKind::createInApp) {
            custom.connectorKind = VoiceWorkflowConnectorKind::appleNotes;
            custom.outputMode = ContentActionOutputMode::create;
        }
        inputs->configuration.upsertCustomAction(custom);
    }
    inputs->configuration.setHidden(true, QStringLiteral("custom.bench-1"));
    return inputs;
}

std::unique_ptr<ContentActionSettingsCardWidget> settingsBenchCard(const std::shared_ptr<SettingsCardBenchInputs>& shared)
{
    ContentActionSettingsListModel::Inputs inputs;
    inputs.configuration = [shared] { return shared->configuration; };
    inputs.discover = [shared] { return shared->discover; };
    inputs.language = [] { return InterfaceLanguage::english; };
    inputs.builtInTitle = &content_action_settings_card::builtInTitle;
    auto card = std::make_unique<ContentActionSettingsCardWidget>(
        std::make_unique<ContentActionSettingsListModel>(std::move(inputs)), ContentActionSettingsCardWidget::SheetMakers {});
    return card;
}

void settingsBenchPaint(QWidget& card, QImage& canvas)
{
    card.resize(640, card.sizeHint().height());
    if (canvas.height() < card.height())
        canvas = QImage(640, card.height(), QImage::Format_ARGB32_Premultiplied);
    card.render(&canvas);
}

void BM_SettingsCardBuiltAndPainted(benchmark::State& state)
{
    VenkalTypography::registerThemeFonts();
    const std::shared_ptr<SettingsCardBenchInputs> inputs = settingsCardBenchInputs();
    if (inputs->configuration.normalized().allActions().size() != 25) {
        venkal::bench::failCase("the sample does not hold 25 actions");
        return;
    }
    QImage canvas(640, 1800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::unique_ptr<ContentActionSettingsCardWidget> card = settingsBenchCard(inputs);
        settingsBenchPaint(*card, canvas);
        state.PauseTiming();
        card.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsCardBuiltAndPainted)->Unit(benchmark::kMillisecond);

void BM_SettingsCardRefreshed(benchmark::State& state)
{
    VenkalTypography::registerThemeFonts();
    const std::shared_ptr<SettingsCardBenchInputs> inputs = settingsCardBenchInputs();
    std::unique_ptr<ContentActionSettingsCardWidget> card = settingsBenchCard(inputs);
    QImage canvas(640, 1800, QImage::Format_ARGB32_Premultiplied);
    settingsBenchPaint(*card, canvas);
    bool hidden = false;
    for (auto _ : state) {
        hidden = !hidden;
        inputs->configuration.setHidden(hidden, QStringLiteral("custom.bench-2"));
        card->refresh();
        settingsBenchPaint(*card, canvas);
        state.PauseTiming();
        // The replaced list goes with the next loop turn, as in the program.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsCardRefreshed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenWidgetBenchmarks(argc, argv, VENKAL_CHECKOUT_RESOURCES);
}
