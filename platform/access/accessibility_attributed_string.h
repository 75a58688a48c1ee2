#pragma once

#include "platform/access/accessibility_value.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace venkal {

// A text with its formatting, as "AXAttributedStringForRange" answers it: the text of the range
// and its runs, each a maximal stretch (UTF-16, relative to the text) with one set of
// attributes. The runs cover the text from start to end in order; a stretch without attributes
// is a run with none. Attribute names and values are the toolkit's own text ("weight" "700",
// "invalid" "spelling", ...).
//
// It travels in an AccessibilityValue as a list ("AXAttributedString", the text, the runs, each
// run a list of location, length and name/value texts), so callers never build that list by
// hand: toValue() and from() are the only two ends.
struct AccessibilityAttributedString {
    struct Run {
        AccessibilityRange range;
        QMap<QString, QString> attributes;
        bool operator==(const Run&) const = default;
    };

    QString text;
    std::vector<Run> runs;

    bool operator==(const AccessibilityAttributedString&) const = default;

    AccessibilityValue toValue() const;
    // None for any other value, and for runs that leave a gap, overlap or pass the text's end.
    static std::optional<AccessibilityAttributedString> from(const AccessibilityValue& value);

    // The run that holds the UTF-16 index; none outside the text.
    const Run* runAt(qint64 index) const;
    // The same text and runs with `names` taken off every run, neighbouring runs that then
    // carry the same attributes joined into one.
    AccessibilityAttributedString without(const QStringList& names) const;
    // `range` replaced by `replacement` carrying `attributes`, runs joined where they agree.
    AccessibilityAttributedString replacing(
        AccessibilityRange range, const QString& replacement, const QMap<QString, QString>& attributes) const;
    // The part of the text in `range` (inside the text) with its runs, relative to it.
    AccessibilityAttributedString slice(AccessibilityRange range) const;
    // Joins neighbouring runs with the same attributes and drops empty ones.
    void normalize();
};

} // namespace venkal
