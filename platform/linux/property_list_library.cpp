#include "platform/linux/property_list_library.h"

namespace venkal {

void PropertyListLibrary::lookUpAll(void* handle, PropertyListLibrary& table, QStringList& missing)
{
#define VENKAL_PROPERTY_LIST_LOOKUP(name) lookUpFunction(handle, "plist_" #name, table.name, missing);
    VENKAL_PROPERTY_LIST_FUNCTIONS(VENKAL_PROPERTY_LIST_LOOKUP)
#undef VENKAL_PROPERTY_LIST_LOOKUP
}

} // namespace venkal
