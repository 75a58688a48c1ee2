#pragma once

#include "app/storage/raw_value_enum.h"

#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The period of the usage figures on the Home page.
enum class TarvoTrendWindow { today, sevenDays, all };

template <> struct RawValueTable<TarvoTrendWindow> {
    static constexpr std::array<const char*, 3> names { "today", "sevenDays", "all" };
};

namespace tarvo_trend_window {
// A fixed short text per language (the period switch has no room for the catalog's).
QString title(TarvoTrendWindow window, InterfaceLanguage language);
}  // namespace tarvo_trend_window

}  // namespace venkal
