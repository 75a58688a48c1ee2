// A writing-check answer of 200 suggestions over a 20,000-scalar text: read under the versioned
// contract and validated against the text, as the panel does once per result.
#include "app/actions/writing_check_applier.h"
#include "bench/bench_status.h"
#include "catalog/official_action_input_budget.h"
#include "dictation/polish/clients/smart_translate_backend_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

using venkal::FirebaseSmartTranslateService;
using venkal::SmartTranslateBackendClient;
using venkal::WritingCheckApplier;

struct Fixture {
    QString text;
    QByteArray body;
    FirebaseSmartTranslateService::OfficialRequest request;
};

const Fixture& fixture()
{
    static const Fixture made = [] {
        Fixture f;
        // 200 sentences of 100 scalars, each with "teh" in it, and a few accents and emoji.
        const QString sentence = QStringLiteral("Yesterday teh caf\u00e9 team \U0001F600 met to review numbers and plans for the coming quarter, calmly. ");
        QJsonArray suggestions;
        for (int i = 0; i < 200; ++i) {
            QString piece = sentence;
            piece += QString(100 - venkal::OfficialActionInputBudget::scalarCount(piece), QLatin1Char('x'));
            suggestions.append(QJsonObject { { "original", "teh" }, { "replacement", "the" }, { "category", "spelling" },
                { "reason", "A common misspelling of the word." }, { "offset", f.text.size() + 10 } });
            f.text += piece;
        }
        f.body = QJsonDocument(QJsonObject { { "result_version", 2 }, { "kind", "suggestions" }, { "dropped_count", 0 },
                                   { "suggestions", suggestions } })
                     .toJson(QJsonDocument::Compact);
        f.request.officialID = QStringLiteral("official.writing_check");
        f.request.resultVersion = 2;
        f.request.text = f.text;
        return f;
    }();
    return made;
}

void BM_WritingCheckAnswerClassifiedAndValidated(benchmark::State& state)
{
    const Fixture& f = fixture();
    if (venkal::OfficialActionInputBudget::scalarCount(f.text) != 20000) {
        venkal::bench::failCase("the fixture is not 20,000 scalars");
        return;
    }
    for (auto _ : state) {
        const auto answer = SmartTranslateBackendClient::officialAnswer(f.request, f.body);
        if (!answer || answer->suggestions.size() != 200) {
            venkal::bench::failCase("the answer was not read");
            return;
        }
        const auto validated = WritingCheckApplier::validated(answer->suggestions, f.text);
        if (validated.suggestions.size() != 200) {
            venkal::bench::failCase("suggestions were dropped");
            return;
        }
        benchmark::DoNotOptimize(validated.dropped);
    }
}
BENCHMARK(BM_WritingCheckAnswerClassifiedAndValidated)->Unit(benchmark::kMicrosecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
