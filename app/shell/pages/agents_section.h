#pragma once

#include "app/storage/raw_value_enum.h"

#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The tab of the Studio page.
enum class AgentsSection { discover, mine };

template <> struct RawValueTable<AgentsSection> {
    static constexpr std::array<const char*, 2> names { "discover", "mine" };
};

namespace agents_section {
QString title(AgentsSection section, InterfaceLanguage language);
}  // namespace agents_section

}  // namespace venkal
