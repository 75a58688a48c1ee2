#pragma once

#include "platform/linux/loadable_module.h"

#include <xcb/xtest.h>

namespace venkal {

// The X test extension's client library, for the synthetic keys: opened with the first key
// posted (systemLibrary<XTestLibrary>()), never linked, so that a start that types nothing does
// not map it. Whether the server has the extension is asked through the core protocol. Each
// entry is the library's function without its `xcb_test_` prefix; the declarations are the
// library's own, so a wrong signature fails to compile.
#define VENKAL_XTEST_FUNCTIONS(F) F(fake_input) F(fake_input_checked)

struct XTestLibrary {
    static constexpr auto soname = "libxcb-xtest.so.0";
    static void lookUpAll(void* handle, XTestLibrary& table, QStringList& missing);
#define VENKAL_XTEST_SLOT(name) decltype(&::xcb_test_##name) name = nullptr;
    VENKAL_XTEST_FUNCTIONS(VENKAL_XTEST_SLOT)
#undef VENKAL_XTEST_SLOT
};

} // namespace venkal
