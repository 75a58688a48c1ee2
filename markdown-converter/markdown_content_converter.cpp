#include "markdown-converter/markdown_content_converter.h"
#include "markdown-converter/markdown_emphasis.h"

#include "markdown-converter/rtf_styled_text_reader.h"
#include "markdown-converter/well_formed_text.h"
#include "insertion/selection/content_action_source_representation.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace venkal::MarkdownContentConverter {

namespace {

using Warning = LocalContentActionResult::Warning;
using MarkdownCodeSpans::SourcePositionFailure;

constexpr QStringView inlineCharacters = u"\\`*_[]<>|";
constexpr QStringView blockCharacters = u"#+-=.)!";

std::optional<QString> textParameter(const MarkdownConversionParameters& parameters, const QString& name)
{
    const auto it = parameters.find(name);
    if (it == parameters.end() || !std::holds_alternative<QString>(it->second))
        return std::nullopt;
    return std::get<QString>(it->second);
}

bool booleanParameter(const MarkdownConversionParameters& parameters, const QString& name, bool fallback)
{
    const auto it = parameters.find(name);
    if (it == parameters.end() || !std::holds_alternative<bool>(it->second))
        return fallback;
    return std::get<bool>(it->second);
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The three patterns of references in a line of plain Markdown, in the order they are tried.
const std::vector<QRegularExpression>& referencePatterns()
{
    static const std::vector<QRegularExpression> patterns {
        QRegularExpression(QStringLiteral(R"RE(!?\[[^\]]*\]\(([^)]*)\))RE"), QRegularExpression::UseUnicodePropertiesOption),
        QRegularExpression(QStringLiteral(R"RE(<([^>]+)>)RE"), QRegularExpression::UseUnicodePropertiesOption),
        QRegularExpression(QStringLiteral(R"RE(^ {0,3}\[[^\]]+\]:\s*(\S+))RE"), QRegularExpression::UseUnicodePropertiesOption),
    };
    return patterns;
}

// Unsafe references of one line escaped; true when one was.
bool neutraliseReferences(QString& line, qsizetype offset, const QList<MarkdownCodeSpans::Range>& spans)
{
    const QString subject = wellFormedText(line);
    std::vector<std::pair<qsizetype, qsizetype>> recorded;
    for (const QRegularExpression& pattern : referencePatterns()) {
        if (!pattern.isValid())
            continue;
        auto it = pattern.globalMatch(subject);
        while (it.hasNext()) {
            const auto match = it.next();
            const qsizetype from = match.capturedStart(0);
            const qsizetype to = match.capturedEnd(0);
            const bool inCode = MarkdownCodeSpans::anyOverlaps(spans, offset + from, offset + to);
            if (inCode || match.capturedStart(1) < 0 || safeURL(match.captured(1)))
                continue;
            const bool overlapping = std::any_of(recorded.begin(), recorded.end(),
                [&](const auto& range) { return from < range.second && range.first < to; });
            if (!overlapping)
                recorded.emplace_back(from, to);
        }
    }
    std::sort(recorded.begin(), recorded.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [from, to] : recorded) {
        QString escaped;
        for (QChar c : QStringView(line).mid(from, to - from)) {
            if (inlineCharacters.contains(c))
                escaped.append(u'\\');
            escaped.append(c);
        }
        line.replace(from, to - from, escaped);
    }
    return !recorded.empty();
}

Result<LocalContentActionResult, SourcePositionFailure> plainTextResult(const QString& rawText, bool hard)
{
    QList<Warning> warnings { Warning::plainTextOnly };
    const auto spans = MarkdownCodeSpans::ranges(rawText);
    if (!spans)
        return Unexpected { spans.error() };
    QStringList lines = rawText.split(u'\n');
    MarkdownCodeSpans::FenceState fence;
    qsizetype offset = 0;
    bool unsafe = false;
    for (QString& line : lines) {
        const qsizetype length = line.size();
        const bool fenceLine = MarkdownCodeSpans::trackFence(line, fence);
        const bool literal = fenceLine || fence.has_value() || line.startsWith(QLatin1String("    "))
            || line.startsWith(u'\t');
        if (!literal && neutraliseReferences(line, offset, *spans))
            unsafe = true;
        offset += length + 1;
    }
    if (unsafe)
        warnings.append(Warning::unsafeReference);
    QString output = lines.join(u'\n');
    if (hard) {
        auto broken = hardBreaks(output);
        if (!broken)
            return Unexpected { broken.error() };
        output = std::move(*broken);
    }
    return LocalContentActionResult { rawText, output, warnings };
}

// Emphasis marks around each line's content: an emphasis cannot go on over a line break that
// ends a paragraph. Which marks become "*" is decided over the whole text
// (MarkdownEmphasis::resolved), where the neighbouring runs are known.
QString emphasised(const QString& md, bool strong)
{
    const QChar open = strong ? MarkdownEmphasis::strongOpen : MarkdownEmphasis::emphasisOpen;
    const QChar close = strong ? MarkdownEmphasis::strongClose : MarkdownEmphasis::emphasisClose;
    QStringList lines = md.split(u'\n');
    for (QString& line : lines) {
        if (!line.isEmpty())
            line = open + line + close;
    }
    return lines.join(u'\n');
}

// A run's text as Markdown: the reader's paragraph ends ("\n") become a blank line, so that
// paragraphs stay apart, and its line breaks within a paragraph (U+2028) hard line breaks.
QString richRunText(const QString& text)
{
    QString md = escape(MarkdownEmphasis::withoutMarks(text), true);
    md.replace(u'\n', QLatin1String("\n\n"));
    md.replace(QChar(u'\u2028'), QLatin1String("  \n"));
    return md;
}

Result<LocalContentActionResult, SourcePositionFailure> richTextResult(const QString& rawText,
    const QList<RtfStyledTextReader::Run>& runs, bool links, bool hard)
{
    QString output;
    for (const auto& run : runs) {
        QString md = richRunText(run.text);
        if (run.italic)
            md = emphasised(md, false);
        if (run.bold)
            md = emphasised(md, true);
        if (links && run.link && safeURL(*run.link))
            md = u'[' + md + QStringLiteral("](") + MarkdownEmphasis::withoutMarks(*run.link) + u')';
        output.append(md);
    }
    output = MarkdownEmphasis::resolved(output);
    if (hard) {
        auto broken = hardBreaks(output);
        if (!broken)
            return Unexpected { broken.error() };
        output = std::move(*broken);
    }
    return LocalContentActionResult { rawText, output, { Warning::unsupportedStructure } };
}

Result<LocalContentActionResult, SourcePositionFailure> convertSupported(
    const ContentActionSourceRepresentation& source, const MarkdownConversionParameters& parameters)
{
    const bool hard = textParameter(parameters, QStringLiteral("line_breaks")) == QStringLiteral("hard");
    const bool links = booleanParameter(parameters, QStringLiteral("preserve_links"), true);
    if (source.html) {
        if (const auto html = strictUtf8(*source.html)) {
            const bool images = booleanParameter(parameters, QStringLiteral("preserve_images"), true);
            return htmlResult(*html, source.rawText, links, images, hard);
        }
    }
    if (source.richText) {
        if (auto runs = RtfStyledTextReader::read(*source.richText)) {
            // \uN can name half of a surrogate pair: repaired as a decoder would repair it.
            for (auto& run : *runs)
                run.text = wellFormedText(run.text);
            return richTextResult(source.rawText, *runs, links, hard);
        }
    }
    return plainTextResult(source.rawText, hard);
}

bool isInline(QStringView cluster)
{
    return !cluster.isEmpty() && inlineCharacters.contains(cluster[0]);
}

bool isBlock(QStringView cluster)
{
    return !cluster.isEmpty() && blockCharacters.contains(cluster[0]);
}

// A literal "~" can open a fenced block ("~~~") or strike text through in the Markdown most
// apps read, and a literal "&" followed by a reference's shape would be decoded by the reader:
// both are escaped too, so that decoded text stays text.
bool isLiteralTrap(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c == u'~')
        return true;
    if (c != u'&')
        return false;
    // "&#" and 1 to 7 digits, "&#x" and 1 to 6 hexadecimal digits, or "&" and a name of up to
    // 32 letters and digits, closed by ";".
    const auto isDigit = [](QChar d) { return d >= u'0' && d <= u'9'; };
    const auto isHex = [&](QChar d) { return isDigit(d) || (d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F'); };
    const auto isLetter = [](QChar d) { return (d >= u'a' && d <= u'z') || (d >= u'A' && d <= u'Z'); };
    qsizetype i = at + 1;
    const qsizetype size = text.size();
    const auto run = [&](auto accepts, qsizetype most) {
        qsizetype count = 0;
        while (i < size && count < most && accepts(text[i])) {
            ++i;
            ++count;
        }
        return count;
    };
    if (i < size && text[i] == u'#') {
        ++i;
        if (i < size && (text[i] == u'x' || text[i] == u'X')) {
            ++i;
            if (run(isHex, 6) == 0)
                return false;
        } else if (run(isDigit, 7) == 0) {
            return false;
        }
    } else {
        if (i >= size || !isLetter(text[i]))
            return false;
        run([&](QChar d) { return isLetter(d) || isDigit(d); }, 32);
    }
    return i < size && text[i] == u';';
}

} // namespace

LocalContentActionResult convert(const ContentActionSourceRepresentation& source,
    const MarkdownConversionParameters& parameters)
{
    auto result = convertSupported(source, parameters);
    if (result)
        return std::move(*result);
    return LocalContentActionResult { source.rawText, escape(source.rawText, true),
        { Warning::plainTextOnly, Warning::unsupportedStructure } };
}

QString escape(const QString& text, bool literalBlocks)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 8);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    bool lineStart = true;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = text.size();
        const QStringView cluster = QStringView(text).mid(start, end - start);
        if (literalBlocks && lineStart && cluster == u" ") {
            out.append(QLatin1String("&#32;"));
        } else if (literalBlocks && lineStart && cluster == u"\t") {
            out.append(QLatin1String("&#9;"));
        } else {
            // A character that opens with a syntax character followed by combining marks is
            // still that syntax character to a Markdown reader: it is escaped as well.
            if (isInline(cluster) || (literalBlocks && (isBlock(cluster) || isLiteralTrap(text, start))))
                out.append(u'\\');
            out.append(cluster);
        }
        lineStart = cluster == u"\n";
        start = end;
    }
    return out;
}

bool safeURL(const QString& target)
{
    if (target.isEmpty())
        return false;
    for (const char32_t c : target.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
            return false;
        default:
            break;
        }
    }
    if (target.contains(u'(') || target.contains(u')'))
        return false;
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto");
}

Result<QString, SourcePositionFailure> hardBreaks(const QString& text)
{
    QStringList lines = text.split(u'\n');
    const auto spans = MarkdownCodeSpans::ranges(text);
    if (!spans)
        return Unexpected { spans.error() };
    MarkdownCodeSpans::FenceState fence;
    qsizetype start = 0;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString& line = lines[index];
        const qsizetype end = start + line.size();
        const bool fenceLine = MarkdownCodeSpans::trackFence(line, fence);
        const auto soft = [&] {
            if (fenceLine || fence || MarkdownCodeSpans::trimmedLine(line).isEmpty() || index + 1 == lines.size())
                return false;
            if (MarkdownCodeSpans::anyContains(*spans, end))
                return false;
            if (line.startsWith(u' ') || line.startsWith(u'\t'))
                return false;
            const QString& next = lines[index + 1];
            if (MarkdownCodeSpans::trimmedLine(next).isEmpty() || next.startsWith(QLatin1String("```"))
                || next.startsWith(QLatin1String("~~~")))
                return false;
            return !line.endsWith(QLatin1String("  ")) && !line.endsWith(u'\\');
        };
        if (soft())
            line.append(QLatin1String("  "));
        start = end + 1;
    }
    return lines.join(u'\n');
}

} // namespace venkal::MarkdownContentConverter
