#pragma once

#include "app/storage/raw_value_enum.h"

#include <QString>

#include <optional>

namespace venkal {

// The kind of application a text is meant for, sent with AI requests so the result fits it.
enum class FirebaseCrossLanguageAppCategory { im, email, doc, browser, social, search, code, other };

template <> struct RawValueTable<FirebaseCrossLanguageAppCategory> {
    static constexpr std::array<const char*, 8> names { "im", "email", "doc", "browser", "social", "search", "code",
        "other" };
};

// Classifies an application from its identifier, its name and the title of its window, by
// plain substring matching on the lower-cased texts; a missing text counts as empty. Short
// words also match inside longer ones ("line" inside "online"); the fixed order of the
// checks settles every overlap.
FirebaseCrossLanguageAppCategory expressionPolishV2AppCategory(const std::optional<QString>& bundleIdentifier,
    const std::optional<QString>& appName, const std::optional<QString>& windowTitle);

} // namespace venkal
