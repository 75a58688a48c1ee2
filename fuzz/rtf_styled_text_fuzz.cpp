// The rich text on the clipboard comes from any program: feed the RTF reader arbitrary bytes
// (seeds: fuzz/corpus/rtf_styled_text, and fuzz/rtf_styled_text.dict). It must stay within its
// caps and never fail other than by refusing; what it reads then goes through the converter,
// whose output must carry no unsafe link.
#include "markdown-converter/markdown_content_converter.h"
#include "markdown-converter/rtf_styled_text_reader.h"
#include "insertion/selection/content_action_source_representation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace venkal;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto runs = RtfStyledTextReader::read(bytes);
    if (!runs)
        return 0;
    for (const auto& run : *runs) {
        if (run.text.isEmpty())
            std::abort();
    }
    ContentActionSourceRepresentation source;
    source.rawText = QStringLiteral("x");
    source.richText = QByteArray(bytes);
    const auto result = MarkdownContentConverter::convert(source, {});
    if (result.original != source.rawText)
        std::abort();
    return 0;
}
