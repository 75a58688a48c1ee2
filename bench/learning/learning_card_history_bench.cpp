// Loading the history with its learning cards: 240 entries, each carrying a contrastive card's
// outcome of 300 characters, read back through the outcome decoder as the history list and the
// analytics read them. The whole load must stay under 25 ms.
#include "app/learning/cards/learning_card_history.h"
#include "bench/bench_status.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

using namespace venkal;

QByteArray storedHistory()
{
    const QString target = QStringLiteral("t").repeated(100);
    const QJsonObject item { { "type", "structure" }, { "target", target }, { "source", "s" },
        { "contrast", QStringLiteral("c").repeated(100) },
        { "pattern", QJsonArray { QJsonObject { { "kind", "fixed" }, { "text", QStringLiteral("f").repeated(50) } },
                         QJsonObject { { "kind", "slot" }, { "text", QStringLiteral("x").repeated(50) } } } },
        { "register_alt", QJsonValue::Null }, { "part_of_speech", QJsonValue::Null } };
    const QJsonObject outcome { { "storage_version", 2 }, { "status", "generated" }, { "card_format", "contrastive_v3" },
        { "card", QJsonObject { { "format", "contrastive_v3" }, { "items", QJsonArray { item } } } }, { "chars", 300 },
        { "dropped_verbatim", 0 }, { "dropped_budget", 0 }, { "duration_ms", 640 },
        { "explanation_language_code", "de" }, { "explanation_language_selection", "source" } };
    QJsonArray entries;
    for (int index = 0; index < 240; ++index) {
        entries.append(QJsonObject { { "id", QUuid::createUuid().toString(QUuid::WithoutBraces) },
            { "createdAt", 800000000.0 + index }, { "transcript", "Ich habe es gesagt" },
            { "outputText", target + QStringLiteral(" in the translation") }, { "agentName", "Translate" },
            { "recordingDurationSeconds", 2.5 }, { "characterCount", 120 }, { "learningCard", outcome } });
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

void BM_LoadHistoryWithContrastiveCards(benchmark::State& state)
{
    const QByteArray stored = storedHistory();
    for (auto _ : state) {
        QStringList skipped;
        const auto history = json::decodeIndependentRecords<ExpressionHistoryEntry>(
            stored, skipped, [](const QJsonValue& value, const QString& path) { return ExpressionHistoryEntry::decode(value, path); });
        int cards = 0;
        for (const ExpressionHistoryEntry& entry : *history)
            cards += LearningCardHistory::hasLearningCard(entry) ? 1 : 0;
        if (cards != 240)
            venkal::bench::failCase("a stored card did not read");
        benchmark::DoNotOptimize(cards);
    }
}
BENCHMARK(BM_LoadHistoryWithContrastiveCards)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
