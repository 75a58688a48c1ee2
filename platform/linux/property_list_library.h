#pragma once

#include "platform/linux/loadable_module.h"

#include <plist/plist.h>

namespace venkal {

// The property-list library, for the sign-in's configuration file and the clipboard helper's
// replies: opened at the first of either (systemLibrary<PropertyListLibrary>()), never linked,
// so that a start that reads neither does not map it.
#define VENKAL_PROPERTY_LIST_FUNCTIONS(F, P)                                                                     \
    F(P, from_memory) F(P, from_bin) F(P, free) F(P, get_node_type) F(P, dict_get_item) F(P, get_string_val) \
    F(P, get_uint_val)

VENKAL_LATE_LOADED_TABLE(PropertyListLibrary, "libplist-2.0.so.3", plist_, VENKAL_PROPERTY_LIST_FUNCTIONS)

} // namespace venkal
