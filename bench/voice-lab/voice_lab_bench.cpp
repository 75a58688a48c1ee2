// The voice lab's budgets: scoring 1,000 reference against 1,000 transcript tokens under
// 15 ms; tokenizing 10,000 characters under 2 ms; accepting a 60 s take into a dataset of
// 500 takes under 50 ms of GUI-thread time (the controller runs the store's accept on a
// worker, so this measures the whole accept: copy, manifest read and atomic write).
#include "audio/diagnostics/voice_input_audio_diagnostics.h"
#include "bench/bench_status.h"
#include "voice-lab/benchmark/benchmark_quality_evaluator.h"
#include "voice-lab/corpus/voice_lab_corpus_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace venkal;

QString voiceLabMixedText(int characters)
{
    const QString unit = QStringLiteral("今天下午三点 GitHub 上的 benchmark 结果，");
    QString text;
    while (text.size() < characters)
        text += unit;
    return text.left(characters);
}

void BM_TokenizeTenThousandCharacters(benchmark::State& state)
{
    const QString text = voiceLabMixedText(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchmarkQualityEvaluator::tokens(text, BenchmarkTokenMode::characters));
}
BENCHMARK(BM_TokenizeTenThousandCharacters)->Unit(benchmark::kMillisecond);

void BM_ScoreThousandByThousandTokens(benchmark::State& state)
{
    QStringList reference;
    QStringList hypothesis;
    for (int i = 0; i < 1000; ++i) {
        reference.append(QString::number(i % 97));
        hypothesis.append(QString::number((i * 7) % 89));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchmarkQualityEvaluator::editDistance(reference, hypothesis));
}
BENCHMARK(BM_ScoreThousandByThousandTokens)->Unit(benchmark::kMillisecond);

void BM_AcceptSixtySecondTakeIntoFiveHundred(benchmark::State& state)
{
    QTemporaryDir folder;
    VoiceLabCorpusStore store(folder.filePath(QStringLiteral("corpus")));
    const VoiceLabScript script { QStringLiteral("zh-meeting"), VoiceLabScriptLanguage::mixed, QStringLiteral("meeting"),
        QStringLiteral("会议"), voiceLabMixedText(60), voiceLabMixedText(60), { QStringLiteral("time") },
        { QStringLiteral("GitHub") }, {} };
    const VoiceLabScriptPack pack { QStringLiteral("s"), QStringLiteral("core"), QStringLiteral("v1"), QStringLiteral("Core"), { script } };
    const auto writeTake = [&](const QString& name, qsizetype bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(bytes, '\x01'));
        return path;
    };
    // The 500 earlier takes are small files: only their manifest entries weigh on the accept.
    const QString small = writeTake(QStringLiteral("small.wav"), 64);
    // 60 s of 16 kHz mono 16-bit PCM.
    const QString pending = writeTake(QStringLiteral("pending.wav"), 44 + 60 * 16000 * 2);
    VoiceInputAudioDiagnostics diagnostics;
    diagnostics.durationMs = 60000;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 500; ++i)
        store.accept(small, script, pack, diagnostics, std::nullopt, at);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.accept(pending, script, pack, diagnostics, std::nullopt, at));
}
BENCHMARK(BM_AcceptSixtySecondTakeIntoFiveHundred)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
