#pragma once

#include "platform/system/tasks/result.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace venkal {

// Where inline Markdown code lies in a text, so that the converter leaves it alone, and the
// line-by-line tracking of fenced code blocks.
namespace MarkdownCodeSpans {

// The parser's answer could not be trusted: the caller falls back to escaped plain text.
struct SourcePositionFailure {
    friend bool operator==(const SourcePositionFailure&, const SourcePositionFailure&) = default;
};

// The content of one code span between its backtick strings, in UTF-16 units of the input.
struct Range {
    qsizetype start = 0;
    qsizetype length = 0;
    bool contains(qsizetype position) const { return start <= position && position < start + length; }
    bool overlaps(qsizetype from, qsizetype to) const { return from < start + length && start < to; }
    friend bool operator==(const Range&, const Range&) = default;
};

// The parser takes time quadratic in the bracket pairs of one paragraph; past this many "["
// in one stretch without a blank line, the answer would come too late to be of use.
inline constexpr qsizetype maximumBracketsPerParagraph = 10000;

Result<QList<Range>, SourcePositionFailure> ranges(const QString& text);

// Over the ranges of `ranges`, which come in text order and never overlap: a binary search,
// so that a document with many spans and lines stays linear.
bool anyContains(const QList<Range>& spans, qsizetype position);
bool anyOverlaps(const QList<Range>& spans, qsizetype from, qsizetype to);

// None outside a fence, else the marker that opened it.
using FenceState = std::optional<QString>;

// The line without leading and trailing spaces (category Zs) and tabs.
QStringView trimmedLine(QStringView line);
// Updates the state for one line; true when the line is a fence line (a marker of three or
// more backticks or tildes).
bool trackFence(QStringView line, FenceState& state);

} // namespace MarkdownCodeSpans

} // namespace venkal
