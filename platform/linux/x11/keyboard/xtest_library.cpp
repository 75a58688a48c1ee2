#include "platform/linux/x11/keyboard/xtest_library.h"

namespace venkal {

void XTestLibrary::lookUpAll(void* handle, XTestLibrary& table, QStringList& missing)
{
#define VENKAL_XTEST_LOOKUP(name) lookUpFunction(handle, "xcb_test_" #name, table.name, missing);
    VENKAL_XTEST_FUNCTIONS(VENKAL_XTEST_LOOKUP)
#undef VENKAL_XTEST_LOOKUP
}

} // namespace venkal
