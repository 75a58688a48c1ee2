#pragma once

#include "app/localization/interface_language.h"
#include "app/storage/raw_value_enum.h"

namespace venkal {

// The register of a translation. Stored as the case name.
enum class SmartTranslateStyle { internet, colloquial, formal };

template <> struct RawValueTable<SmartTranslateStyle> {
    static constexpr std::array<const char*, 3> names { "internet", "colloquial", "formal" };
};

// The style's display title in an interface language.
QString title(SmartTranslateStyle style, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

} // namespace venkal
