// The writing check's costs that grow with the field and the result: the fingerprint of a field
// of 65,536 units in 2,000 formatting runs (taken before every write), the measure of 200
// suggestion cards (before the panel shows), and one card's state redrawn among 200 (after every
// write or copy). Budgets: 5 ms, 10 ms, 16 ms; reported, never enforced. The list of 1,300
// suggestions shown (BM_ShowingThirteenHundredSuggestions) and Replace all over them
// (BM_ReplaceAllOfThirteenHundredSuggestions): no turn of the loop over 200 ms.
#include "bench/bench_status.h"
#include "insertion/selection/writing_check_target_transport.h"
#include "smart-actions/writing-check/writing_check_ax_reader.h"
#include "smart-actions/writing-check/writing_check_card_column.h"
#include "smart-actions/writing-check/writing_check_layout.h"
#include "smart-actions/writing-check/writing_check_suggestions_view_widget.h"

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

namespace {

using namespace venkal;

AccessibilityAttributedString longField()
{
    AccessibilityAttributedString field;
    field.text = QString(WritingCheckAXReader::maximumLength, QLatin1Char('a'));
    const qint64 run = WritingCheckAXReader::maximumLength / 2000;
    for (qint64 start = 0; start < field.text.size(); start += run) {
        const qint64 length = std::min<qint64>(run, field.text.size() - start);
        QMap<QString, QString> attributes;
        if ((start / run) % 2 == 1)
            attributes.insert(QStringLiteral("weight"), QStringLiteral("700"));
        field.runs.push_back({ { start, length }, attributes });
    }
    return field;
}

WritingCheckResult manySuggestions()
{
    WritingCheckResult result;
    result.officialID = QStringLiteral("official.writing_check");
    for (int index = 0; index < 200; ++index) {
        const qint64 offset = result.sourceText.size();
        result.sourceText += QStringLiteral("We saw teh numbers and they is fine. ");
        result.suggestions.append({ QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("spelling"),
            QStringLiteral("A common misspelling."), offset + 7 });
    }
    return result;
}

// 1,300 suggestions over 19,500 characters: one "teh" in each sentence of fifteen.
WritingCheckResult longTextSuggestions()
{
    WritingCheckResult result;
    result.officialID = QStringLiteral("official.writing_check");
    for (int index = 0; index < 1300; ++index) {
        const qint64 offset = result.sourceText.size();
        result.sourceText += QStringLiteral("I saw teh cat. ");
        result.suggestions.append({ QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("spelling"),
            QStringLiteral("A common misspelling."), offset + 6 });
    }
    return result;
}

// The panel over `result` shown at its size; its cards follow on the program's next turns.
std::unique_ptr<WritingCheckSuggestionsViewWidget> shownPanel(const WritingCheckResult& result, std::shared_ptr<WritingCheckDelivery> delivery)
{
    auto view = std::make_unique<WritingCheckSuggestionsViewWidget>(
        result, InterfaceLanguage::english, WritingCheckSuggestionsViewWidget::Style {}, 600, std::move(delivery), nullptr);
    view->resize(420, 700);
    view->show();
    return view;
}

// The widest of the loop's turns, in milliseconds, until `finished` holds and three turns more.
double widestTurnUntil(const std::function<bool()>& finished)
{
    double widest = 0;
    QElapsedTimer clock;
    for (int left = 3; left > 0; left -= finished() ? 1 : 0) {
        clock.start();
        QApplication::processEvents();
        widest = std::max(widest, double(clock.nsecsElapsed()) / 1e6);
    }
    return widest;
}

// The panel's list of 1,300 suggestions made, laid out and shown: the widest turn of the loop
// (`max_stall_ms`) until nothing is left to do. Budget: no turn over 200 ms.
void BM_ShowingThirteenHundredSuggestions(benchmark::State& state)
{
    const WritingCheckResult result = longTextSuggestions();
    double widest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto view = shownPanel(result, std::make_shared<WritingCheckDelivery>(result, nullptr));
        widest = std::max(widest, double(clock.nsecsElapsed()) / 1e6);
        widest = std::max(widest, widestTurnUntil([&] { return view->cardsComplete(); }));
        state.PauseTiming();
        view.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = widest;
}
BENCHMARK(BM_ShowingThirteenHundredSuggestions)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FingerprintOfTheLongestField(benchmark::State& state)
{
    const AccessibilityAttributedString field = longField();
    for (auto _ : state)
        benchmark::DoNotOptimize(WritingCheckAXReader::fingerprint(field));
}
BENCHMARK(BM_FingerprintOfTheLongestField)->Unit(benchmark::kMillisecond);

void BM_TotalListHeightOf200Suggestions(benchmark::State& state)
{
    const WritingCheckResult result = manySuggestions();
    for (auto _ : state)
        benchmark::DoNotOptimize(WritingCheckLayout::totalListHeight(result.suggestions, InterfaceLanguage::english, 392));
}
BENCHMARK(BM_TotalListHeightOf200Suggestions)->Unit(benchmark::kMillisecond);

void BM_OneCardRedrawnAmong200(benchmark::State& state)
{
    const WritingCheckResult result = manySuggestions();
    auto delivery = std::make_shared<WritingCheckDelivery>(result, nullptr);
    WritingCheckSuggestionsViewWidget view(result, InterfaceLanguage::english, {}, 600, delivery, nullptr);
    view.resize(420, 700);
    view.show();
    while (!view.cardsComplete())
        QApplication::processEvents();
    QApplication::processEvents();
    const auto measurements = [&view] {
        std::vector<int> counts;
        for (QWidget* card : view.findChildren<QWidget*>(QStringLiteral("writing-check-card")))
            counts.push_back(static_cast<WritingCheckCardColumn*>(card->layout())->measurements());
        return counts;
    };
    const std::vector<int> before = measurements();
    for (auto _ : state) {
        delivery->toggleIgnore(result.suggestions[100]);
        QApplication::processEvents();
    }
    // The cards measured again over the run (the changed one alone when the others keep their
    // measure) and how many measures each redraw took.
    const std::vector<int> after = measurements();
    int cards = 0;
    int measures = 0;
    for (std::size_t index = 0; index < after.size(); ++index) {
        cards += after[index] != before[index] ? 1 : 0;
        measures += after[index] - before[index];
    }
    state.counters["cards_measured"] = cards;
    state.counters["measures_per_redraw"] = double(measures) / double(state.iterations());
}
BENCHMARK(BM_OneCardRedrawnAmong200)->Unit(benchmark::kMillisecond);

// A field that confirms every write at once.
class ConfirmingField final : public WritingCheckTargetTransport {
public:
    QCoro::Task<WritingCheckMutationOutcome> replace(QString, AccessibilityRange, QString) override
    {
        co_return WritingCheckMutationOutcome::confirmed;
    }
    void invalidate() override { }
};

// Replace all over the 1,300 suggestions of a shown list, every card made: the press to the list
// redrawn, the widest turn of the loop (`max_stall_ms`). Budget: no turn over 200 ms.
void BM_ReplaceAllOfThirteenHundredSuggestions(benchmark::State& state)
{
    const WritingCheckResult result = longTextSuggestions();
    double widest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto delivery = std::make_shared<WritingCheckDelivery>(result, std::make_shared<ConfirmingField>());
        auto view = shownPanel(result, delivery);
        widestTurnUntil([&] { return view->cardsComplete(); });
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        QCoro::connect(delivery->replaceAll(), view.get(), [&done] { done = true; });
        widest = std::max(widest, double(clock.nsecsElapsed()) / 1e6);
        widest = std::max(widest, widestTurnUntil([&] { return done && view->cardsComplete(); }));
        state.PauseTiming();
        view.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = widest;
}
BENCHMARK(BM_ReplaceAllOfThirteenHundredSuggestions)->Iterations(3)->Unit(benchmark::kMillisecond);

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
