// The protected terms chosen at every recording start, on the GUI thread: 1,000 dictionary
// entries (manual and learned, several domains, recent and older use) and 2,000 evidence
// records, 20 terms. One selection must stay under 5 ms.
#include "bench/bench_status.h"
#include "learning/dictionary/personal_term_selector.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

using namespace venkal;

const QDateTime kSelectionNow(QDate(2026, 12, 18), QTime(12, 0), QTimeZone::utc());

struct SelectorInputs {
    QList<PersonalDictionaryEntry> entries;
    CorrectionLearningSnapshot evidence;
};

SelectorInputs selectorInputs()
{
    SelectorInputs inputs;
    const QStringList domains { QString(), QStringLiteral("cloud"), QStringLiteral("medicine"), QStringLiteral("law") };
    const QStringList apps { QStringLiteral("org.example.mail"), QStringLiteral("org.example.editor"),
        QStringLiteral("org.example.chat") };
    for (int index = 0; index < 1000; ++index) {
        const bool learned = index % 2 == 1;
        const QString preferred = index % 7 == 0 ? QStringLiteral("术语%1").arg(index) : QStringLiteral("Term-%1 Name").arg(index);
        const QString alias = QStringLiteral("term %1 nam").arg(index);
        inputs.entries.append(PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, { alias, alias + QLatin1Char('e') },
            domains.at(index % domains.size()),
            learned ? PersonalDictionaryEntrySource::correctionMemory : PersonalDictionaryEntrySource::manual,
            index % 3 == 0 ? PersonalDictionaryApplicationMode::contextualCandidate : PersonalDictionaryApplicationMode::protectedTerm,
            index % 17, index % 5 == 0 ? std::nullopt : std::optional<QDateTime>(kSelectionNow.addSecs(-qint64(index) * 7200))));
        if (!learned)
            continue;
        // Four records per learned entry: two that fit it, two that no longer do.
        for (int record = 0; record < 4; ++record) {
            const QString observed = record < 2 ? (record == 0 ? alias : alias + QLatin1Char('e')) : QStringLiteral("gone %1").arg(record);
            inputs.evidence.records.append({ inputs.entries.last().id, CorrectionPair(observed, preferred), record + 1,
                kSelectionNow.addSecs(-qint64(index + record) * 3600), apps.at((index + record) % apps.size()),
                QList<QUuid> { QUuid::createUuid(), QUuid::createUuid() } });
        }
    }
    return inputs;
}

void personalTermSelection(benchmark::State& state, ExpressionInputLanguage language)
{
    const SelectorInputs inputs = selectorInputs();
    const PersonalTermSelectionContext context { language, std::nullopt, kSelectionNow };
    const PersonalTermSelector selector;
    if (selector.select(inputs.entries, inputs.evidence, context, 20).size() != 20)
        venkal::bench::failCase("the selection is not full");
    for (auto _ : state) {
        QStringList terms = selector.select(inputs.entries, inputs.evidence, context, 20);
        benchmark::DoNotOptimize(terms);
    }
}
BENCHMARK_CAPTURE(personalTermSelection, automatic, ExpressionInputLanguage::automatic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(personalTermSelection, english, ExpressionInputLanguage::english)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
