// The Markdown converter's costs on pasted HTML and on hostile fragments.
//
// BM_ConvertPastedHtml: 1 MB of HTML made of the realistic pasted fragments of the tests,
//   converted with hard line breaks. The budget is 300 ms.
// BM_TokenizeUnclosedComments / BM_TokenizeUnclosedTags: 100,000 "<!--" or "<" that never
//   close, tokenized and rendered. The tag pattern searches to the end of the input from each
//   of them; the scanner must stay near linear. The budget is 1 s each.
// BM_TokenizeUnclosedQuotes: 100,000 "<a title=\"" with no closing quote.
// BM_PlainTextBrackets: 1 MB of plain text lines full of "[" and "<".
// BM_PlainTextCodeLines: 100,000 lines with a code span and an unsafe link each, hard breaks:
//   one paragraph past the parser's bracket bound, so the escaped fallback.
// BM_PlainTextCodeParagraphs: the same lines in paragraphs of ten.
// BM_ConvertRichText: 1 MB of RTF paragraphs with bold, italic, \u and \'hh text and links.
// BM_RichTextOneFieldManyResults: one field of a 1 MB instruction with 100,000 results.
//
// Release figures: `cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVENKAL_BUILD_TESTS=OFF
// -DVENKAL_BUILD_BENCH=ON`, then build and run venkal_markdown_content_converter_bench;
// docs/performance.md keeps the figures.
#include "bench/bench_status.h"
#include "insertion/selection/content_action_source_representation.h"
#include "markdown-converter/inert_html_fragment.h"
#include "markdown-converter/markdown_content_converter.h"
#include "markdown-converter/rtf_styled_text_reader.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

namespace {

using namespace venkal;

QByteArray pastedHtml(qsizetype size)
{
    QByteArray fragments;
    const QDir fixtures(QStringLiteral(VENKAL_MARKDOWN_FIXTURES));
    for (const QString& name : fixtures.entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            fragments += file.readAll();
    }
    if (fragments.isEmpty())
        std::abort();
    QByteArray out;
    out.reserve(size + fragments.size());
    while (out.size() < size)
        out += fragments;
    out.truncate(size);
    return out;
}

void convertHtml(benchmark::State& state, const QByteArray& html)
{
    ContentActionSourceRepresentation source;
    source.rawText = QStringLiteral("fallback");
    source.html = html;
    const MarkdownConversionParameters parameters { { QStringLiteral("line_breaks"), QStringLiteral("hard") } };
    for (auto _ : state) {
        auto result = MarkdownContentConverter::convert(source, parameters);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * html.size());
}

void BM_ConvertPastedHtml(benchmark::State& state)
{
    convertHtml(state, pastedHtml(1024 * 1024));
}
BENCHMARK(BM_ConvertPastedHtml)->Unit(benchmark::kMillisecond);

void BM_TokenizeUnclosedComments(benchmark::State& state)
{
    convertHtml(state, QByteArray("<!--").repeated(100000));
}
BENCHMARK(BM_TokenizeUnclosedComments)->Unit(benchmark::kMillisecond);

void BM_TokenizeUnclosedTags(benchmark::State& state)
{
    convertHtml(state, QByteArray("<").repeated(100000));
}
BENCHMARK(BM_TokenizeUnclosedTags)->Unit(benchmark::kMillisecond);

void BM_TokenizeUnclosedQuotes(benchmark::State& state)
{
    convertHtml(state, QByteArray("<a title=\"").repeated(100000));
}
BENCHMARK(BM_TokenizeUnclosedQuotes)->Unit(benchmark::kMillisecond);

void BM_TokenizeLongAttributeRun(benchmark::State& state)
{
    // One tag holding a long run of name characters that no "=" follows.
    convertHtml(state, "<a " + QByteArray("n").repeated(100000) + "!=x>");
}
BENCHMARK(BM_TokenizeLongAttributeRun)->Unit(benchmark::kMillisecond);

void BM_PlainTextBrackets(benchmark::State& state)
{
    ContentActionSourceRepresentation source;
    source.rawText = QStringLiteral("[[[[<<<< ").repeated(1024 * 1024 / 9) + QStringLiteral("](x)>");
    for (auto _ : state) {
        auto result = MarkdownContentConverter::convert(source, {});
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PlainTextBrackets)->Unit(benchmark::kMillisecond);

void BM_PlainTextCodeLines(benchmark::State& state)
{
    // 100,000 short lines, each with a code span and a link: every line and every match is
    // checked against the spans.
    ContentActionSourceRepresentation source;
    source.rawText = QStringLiteral("see `code` and [x](data:y)\n").repeated(100000);
    const MarkdownConversionParameters parameters { { QStringLiteral("line_breaks"), QStringLiteral("hard") } };
    for (auto _ : state) {
        auto result = MarkdownContentConverter::convert(source, parameters);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PlainTextCodeLines)->Unit(benchmark::kMillisecond);

void BM_PlainTextCodeParagraphs(benchmark::State& state)
{
    ContentActionSourceRepresentation source;
    source.rawText = (QStringLiteral("see `code` and [x](data:y)\n").repeated(10) + u'\n').repeated(10000);
    const MarkdownConversionParameters parameters { { QStringLiteral("line_breaks"), QStringLiteral("hard") } };
    for (auto _ : state) {
        auto result = MarkdownContentConverter::convert(source, parameters);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PlainTextCodeParagraphs)->Unit(benchmark::kMillisecond);

void convertRtf(benchmark::State& state, const QByteArray& rtf)
{
    ContentActionSourceRepresentation source;
    source.rawText = QStringLiteral("fallback");
    source.richText = rtf;
    for (auto _ : state) {
        auto result = MarkdownContentConverter::convert(source, {});
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void BM_ConvertRichText(benchmark::State& state)
{
    const QByteArray paragraph = "{\\b Heading \\'dcber\\par}Some {\\i italic} text, caf\\u233? and "
                                 "{\\field{\\*\\fldinst HYPERLINK \"https://example.com/a\"}{\\fldrslt a link}}.\\par\n";
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\n";
    while (rtf.size() < 1024 * 1024)
        rtf += paragraph;
    convertRtf(state, rtf + "}");
}
BENCHMARK(BM_ConvertRichText)->Unit(benchmark::kMillisecond);

void BM_RichTextOneFieldManyResults(benchmark::State& state)
{
    QByteArray rtf = "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://example.com/" + QByteArray(1024 * 1024, 'a') + "\"}";
    rtf += QByteArray("{\\fldrslt x}").repeated(100000);
    convertRtf(state, rtf + "}}");
}
BENCHMARK(BM_RichTextOneFieldManyResults)->Unit(benchmark::kMillisecond);

} // namespace

VENKAL_BENCHMARK_MAIN();
