// Pasted HTML comes from any page: feed the tokenizer and the converter arbitrary text (seeds:
// fuzz/corpus/markdown_html). The tokens must always give the input back, and the conversion
// must end with its warnings sorted and listed once.
#include "markdown-converter/inert_html_fragment.h"
#include "markdown-converter/markdown_content_converter.h"
#include "insertion/selection/content_action_source_representation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace venkal;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString html = QString::fromUtf8(bytes);
    QString joined;
    for (const auto& token : InertHTMLFragment::tokens(html))
        joined += token.isText() ? *token.text : token.raw;
    if (joined != html)
        std::abort();
    ContentActionSourceRepresentation source;
    source.rawText = html.left(64);
    source.html = QByteArray(bytes);
    const auto result = MarkdownContentConverter::convert(source, { { QStringLiteral("line_breaks"), QStringLiteral("hard") } });
    for (qsizetype i = 1; i < result.warnings.size(); ++i) {
        if (!(rawValue(result.warnings[i - 1]) < rawValue(result.warnings[i])))
            std::abort();
    }
    return 0;
}
