#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// A small, bounded reader of the RTF that office suites, mail programs and browsers put on the
// clipboard: the text in runs with their bold and italic traits and hyperlink targets. It knows
// groups, \b and \i with their toggles, \plain, \uN with \ucN, \'hh in the \ansicpg code page,
// \par (a paragraph's end: "\n") and \line (a break within the paragraph: U+2028), and
// HYPERLINK fields; every destination it does not render (font and colour tables, pictures,
// objects, \* extensions) is skipped whole. Input beyond its caps, or that is not RTF, is
// refused, and the caller takes the plain text instead.
namespace RtfStyledTextReader {

struct Run {
    QString text;
    bool bold = false;
    bool italic = false;
    // The HYPERLINK field's target, as written.
    std::optional<QString> link;
    friend bool operator==(const Run&, const Run&) = default;
};

// Caps that keep a hostile document from costing more than a pasted one.
inline constexpr qsizetype maximumSize = 16 * 1024 * 1024;
inline constexpr int maximumDepth = 256;

std::optional<QList<Run>> read(const QByteArray& rtf);

} // namespace RtfStyledTextReader

} // namespace venkal
