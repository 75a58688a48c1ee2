#pragma once

#include "app/storage/raw_value_enum.h"

#include <QList>
#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The pages of the main window, in the sidebar's order. The stored and reported key of a
// page is its case name.
enum class TarvoPage { dashboard, agents, input, about, diagnostics, benchmark };

template <> struct RawValueTable<TarvoPage> {
    static constexpr std::array<const char*, 6> names { "dashboard", "agents", "input", "about", "diagnostics",
        "benchmark" };
};

namespace tarvo_page {

// The page's title; the Studio page is "Venkal Studio" in every language.
QString title(TarvoPage page, InterfaceLanguage language);
// The symbol name of the page; `isMinimal` is the creative appearance's quieter variant.
QString symbol(TarvoPage page, bool isMinimal);
// The pages the sidebar offers: the four regular ones, then the two internal pages only when
// both switches are on.
QList<TarvoPage> visiblePages(bool isInternalTestMode, bool showsInternalTestUI);

}  // namespace tarvo_page

} // namespace venkal
