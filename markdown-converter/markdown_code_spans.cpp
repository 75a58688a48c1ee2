#include "markdown-converter/markdown_code_spans.h"

#include <md4c.h>

#include <QChar>

#include <algorithm>
#include <vector>

namespace venkal::MarkdownCodeSpans {

namespace {

// The normalised text as UTF-8 for the parser, with the UTF-16 position of every byte that
// starts a character (and of the end); -1 for bytes inside a character.
struct Utf8Text {
    QByteArray bytes;
    std::vector<qsizetype> utf16AtByte;
};

Utf8Text utf8WithPositions(const QList<char16_t>& units)
{
    Utf8Text out;
    out.bytes.reserve(units.size() * 3 / 2 + 1);
    out.utf16AtByte.reserve(units.size() * 3 / 2 + 2);
    const auto append = [&](char32_t c, qsizetype position) {
        char buffer[4];
        int count = 0;
        if (c < 0x80) {
            buffer[count++] = char(c);
        } else if (c < 0x800) {
            buffer[count++] = char(0xC0 | (c >> 6));
            buffer[count++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buffer[count++] = char(0xE0 | (c >> 12));
            buffer[count++] = char(0x80 | ((c >> 6) & 0x3F));
            buffer[count++] = char(0x80 | (c & 0x3F));
        } else {
            buffer[count++] = char(0xF0 | (c >> 18));
            buffer[count++] = char(0x80 | ((c >> 12) & 0x3F));
            buffer[count++] = char(0x80 | ((c >> 6) & 0x3F));
            buffer[count++] = char(0x80 | (c & 0x3F));
        }
        out.bytes.append(buffer, count);
        out.utf16AtByte.push_back(position);
        for (int i = 1; i < count; ++i)
            out.utf16AtByte.push_back(-1);
    };
    const qsizetype size = units.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            append(QChar::surrogateToUcs4(unit, units[i + 1]), i);
            ++i;
            // The low surrogate's position is inside the character: nothing maps onto it.
        } else if (QChar::isSurrogate(unit)) {
            // Ill-formed UTF-16 is repaired the way decoding repairs it: one replacement
            // character in place of the lone unit, which keeps its one UTF-16 position.
            append(0xFFFD, i);
        } else {
            append(unit, i);
        }
    }
    out.utf16AtByte.push_back(size);
    return out;
}

// What the parser reports while it walks the text: for every code span, the first and last
// byte of its content that lies in the buffer. Line breaks inside a span come as a space that
// is not in the buffer and are left out.
struct ParseState {
    const char* begin = nullptr;
    const char* end = nullptr;
    int codeDepth = 0;
    bool outside = false;
    struct Span {
        qsizetype from = -1;
        qsizetype to = -1;
    };
    std::vector<Span> spans;
};

int enterBlock(MD_BLOCKTYPE, void*, void*) { return 0; }
int leaveBlock(MD_BLOCKTYPE, void*, void*) { return 0; }

int enterSpan(MD_SPANTYPE type, void*, void* user)
{
    auto* state = static_cast<ParseState*>(user);
    if (type == MD_SPAN_CODE) {
        if (state->codeDepth++ == 0)
            state->spans.push_back({});
    }
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void*, void* user)
{
    auto* state = static_cast<ParseState*>(user);
    if (type == MD_SPAN_CODE && state->codeDepth > 0)
        --state->codeDepth;
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* user)
{
    auto* state = static_cast<ParseState*>(user);
    if (state->codeDepth == 0 || type != MD_TEXT_CODE || size == 0)
        return 0;
    if (text < state->begin || text + size > state->end)
        return 0;
    auto& span = state->spans.back();
    const qsizetype from = text - state->begin;
    if (span.from < 0)
        span.from = from;
    span.to = from + qsizetype(size);
    return 0;
}

// The most "[" in one run of lines without a blank one: a bound on any paragraph's.
qsizetype mostBracketsInAParagraph(const QList<char16_t>& units)
{
    qsizetype most = 0;
    qsizetype run = 0;
    bool blankSoFar = true;
    for (const char16_t unit : units) {
        if (unit == u'\n') {
            if (blankSoFar)
                run = 0;
            blankSoFar = true;
        } else if (unit == u'[') {
            most = std::max(most, ++run);
            blankSoFar = false;
        } else if (unit != u' ' && unit != u'\t') {
            blankSoFar = false;
        }
    }
    return most;
}

bool isLineSpace(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\n';
}

} // namespace

Result<QList<Range>, SourcePositionFailure> ranges(const QString& input)
{
    // Every line ending becomes one line feed; map[k] is the input position of normalised
    // position k, so a range of the copy converts back exactly, CR LF pairs included.
    QList<char16_t> normalised;
    std::vector<qsizetype> map;
    normalised.reserve(input.size());
    map.reserve(input.size() + 1);
    map.push_back(0);
    const qsizetype size = input.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = input.at(i).unicode();
        if (unit == u'\r') {
            if (i + 1 < size && input.at(i + 1) == u'\n')
                ++i;
            normalised.append(u'\n');
        } else {
            normalised.append(unit);
        }
        map.push_back(i + 1);
    }
    if (!input.contains(u'`'))
        return QList<Range>();

    if (mostBracketsInAParagraph(normalised) > maximumBracketsPerParagraph)
        return Unexpected { SourcePositionFailure {} };
    const Utf8Text utf8 = utf8WithPositions(normalised);
    ParseState state;
    state.begin = utf8.bytes.constData();
    state.end = state.begin + utf8.bytes.size();
    MD_PARSER parser {};
    parser.abi_version = 0;
    parser.flags = MD_DIALECT_COMMONMARK;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;
    if (md_parse(utf8.bytes.constData(), MD_SIZE(utf8.bytes.size()), &parser, &state) != 0)
        return Unexpected { SourcePositionFailure {} };

    const qsizetype length = normalised.size();
    QList<Range> out;
    out.reserve(qsizetype(state.spans.size()));
    for (const auto& span : state.spans) {
        if (span.from < 0 || span.to < span.from)
            return Unexpected { SourcePositionFailure {} };
        qsizetype start = utf8.utf16AtByte[size_t(span.from)];
        qsizetype end = utf8.utf16AtByte[size_t(span.to)];
        if (start < 0 || end < 0)
            return Unexpected { SourcePositionFailure {} };
        // The parser hands over the content without the space or line ending that Markdown
        // strips from each side, nor a continuation line's indentation: the range runs between
        // the backtick strings, which the check below then requires on both sides.
        while (start > 0 && isLineSpace(normalised[start - 1]))
            --start;
        while (end < length && isLineSpace(normalised[end]))
            ++end;
        if (start <= 0 || end >= length)
            return Unexpected { SourcePositionFailure {} };
        qsizetype before = 0;
        for (qsizetype p = start; p > 0 && normalised[p - 1] == u'`'; --p)
            ++before;
        qsizetype after = 0;
        for (qsizetype p = end; p < length && normalised[p] == u'`'; ++p)
            ++after;
        if (before < 1 || before != after)
            return Unexpected { SourcePositionFailure {} };
        out.append(Range { map[size_t(start)], map[size_t(end)] - map[size_t(start)] });
    }
    return out;
}

bool anyContains(const QList<Range>& spans, qsizetype position)
{
    // The first span that ends after the position is the only one that can hold it.
    const auto it = std::partition_point(
        spans.begin(), spans.end(), [&](const Range& span) { return span.start + span.length <= position; });
    return it != spans.end() && it->contains(position);
}

bool anyOverlaps(const QList<Range>& spans, qsizetype from, qsizetype to)
{
    const auto it = std::partition_point(
        spans.begin(), spans.end(), [&](const Range& span) { return span.start + span.length <= from; });
    return it != spans.end() && it->overlaps(from, to);
}

QStringView trimmedLine(QStringView line)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && blank(line[from]))
        ++from;
    while (to > from && blank(line[to - 1]))
        --to;
    return line.mid(from, to - from);
}

bool trackFence(QStringView line, FenceState& state)
{
    const QStringView trimmed = trimmedLine(line);
    if (trimmed.isEmpty() || (trimmed[0] != u'`' && trimmed[0] != u'~'))
        return false;
    qsizetype count = 1;
    while (count < trimmed.size() && trimmed[count] == trimmed[0])
        ++count;
    if (count < 3)
        return false;
    const QStringView marker = trimmed.left(count);
    if (!state) {
        state = marker.toString();
    } else if (marker[0] == state->at(0) && marker.size() >= state->size()
        && trimmedLine(trimmed.mid(count)).isEmpty()) {
        state.reset();
    }
    return true;
}

} // namespace venkal::MarkdownCodeSpans
