#pragma once

#include "platform/linux/loadable_module.h"

#include <plist/plist.h>

namespace venkal {

// The property-list library, for the sign-in's configuration file and the clipboard helper's
// replies: opened at the first of either (systemLibrary<PropertyListLibrary>()), never linked,
// so that a start that reads neither does not map it. Each entry is the library's function
// without its `plist_` prefix; the declarations are the library's own, so a wrong signature
// fails to compile.
#define VENKAL_PROPERTY_LIST_FUNCTIONS(F)                                                                 \
    F(from_memory) F(from_bin) F(free) F(get_node_type) F(dict_get_item) F(get_string_val) F(get_uint_val)

struct PropertyListLibrary {
    static constexpr auto soname = "libplist-2.0.so.3";
    static void lookUpAll(void* handle, PropertyListLibrary& table, QStringList& missing);
#define VENKAL_PROPERTY_LIST_SLOT(name) decltype(&::plist_##name) name = nullptr;
    VENKAL_PROPERTY_LIST_FUNCTIONS(VENKAL_PROPERTY_LIST_SLOT)
#undef VENKAL_PROPERTY_LIST_SLOT
};

} // namespace venkal
