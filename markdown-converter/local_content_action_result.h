#pragma once

#include "app/storage/raw_value_enum.h"

#include <QList>
#include <QSet>
#include <QString>

namespace venkal {

// What an official action run on this computer gives back: the text it started from, the
// converted text, and what the conversion could not carry over.
struct LocalContentActionResult {
    // Declaration order is the order of the raw values below; the converter lists each warning
    // once, sorted by raw value, and the result view keys its captions by the raw value.
    enum class Warning { plainTextOnly, unsupportedStructure, unsafeReference };

    QString original;
    QString output;
    QList<Warning> warnings;

    friend bool operator==(const LocalContentActionResult&, const LocalContentActionResult&) = default;
};

template <> struct RawValueTable<LocalContentActionResult::Warning> {
    static constexpr std::array<const char*, 3> names { "plain_text_only", "unsupported_structure", "unsafe_reference" };
};

inline size_t qHash(LocalContentActionResult::Warning warning, size_t seed = 0)
{
    return qHash(rawValue(warning), seed);
}

// The official actions that run on this computer once the backend has approved them.
struct LocalContentActionExecutor {
    static const QSet<QString>& actionIDs()
    {
        static const QSet<QString> ids { QStringLiteral("official.convert_to_markdown") };
        return ids;
    }
};

} // namespace venkal
