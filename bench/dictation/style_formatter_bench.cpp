// The local formatter on a long dictation: 5,000 characters of Chinese mixed with Latin words,
// numbers, an address and quoted spans, in each style and as a model answer. One pass must stay
// under 5 ms. The first call builds the expressions once; the loop measures what follows.
#include "bench/bench_status.h"
#include "dictation/formatting/style_formatter.h"

#include <benchmark/benchmark.h>

namespace {

using namespace venkal;

QString mixedDictation(qsizetype characters)
{
    const QStringList pieces {
        QStringLiteral("嗯，那个，我们明天下午三点开会逗号讨论一下 Q3 roadmap 句号"),
        QStringLiteral("然后请你帮我看一下 https://example.com/docs/plan_(v2) 这个文件吧。"),
        QStringLiteral("第一点预算，第二点时间，version 1.2.3 已经发布了！！"),
        QStringLiteral("hello，world。we need to ship it,ok?"),
        QStringLiteral("他说“明天再说,好吗”然后就走了……"),
        QStringLiteral("麻烦你帮我确认一下 dev.team@example.co.uk 有没有收到邮件？"),
    };
    QString text;
    for (qsizetype i = 0; text.size() < characters; ++i)
        text += pieces[i % pieces.size()];
    text.truncate(characters);
    return text;
}

void styleFormatterApply(benchmark::State& state, WritingStyle style)
{
    const QString text = mixedDictation(5000);
    benchmark::DoNotOptimize(StyleFormatter::apply(style, text));
    for (auto _ : state) {
        QString formatted = StyleFormatter::apply(style, text);
        benchmark::DoNotOptimize(formatted);
    }
}
BENCHMARK_CAPTURE(styleFormatterApply, casual, WritingStyle::casual)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(styleFormatterApply, business, WritingStyle::business)->Unit(benchmark::kMillisecond);

void styleFormatterCleanModelOutput(benchmark::State& state)
{
    const QString text = mixedDictation(5000);
    for (auto _ : state) {
        QString cleaned = StyleFormatter::cleanModelOutput(text, true, std::nullopt);
        benchmark::DoNotOptimize(cleaned);
    }
}
BENCHMARK(styleFormatterCleanModelOutput)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
