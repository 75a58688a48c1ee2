#pragma once

#include "platform/linux/loadable_module.h"

#include <xcb/xtest.h>

namespace venkal {

// The X test extension's client library, for the synthetic keys: opened with the first key
// posted (systemLibrary<XTestLibrary>()), never linked, so that a start that types nothing does
// not map it. Whether the server has the extension is asked through the core protocol.
#define VENKAL_XTEST_FUNCTIONS(F, P) F(P, fake_input) F(P, fake_input_checked)

VENKAL_LATE_LOADED_TABLE(XTestLibrary, "libxcb-xtest.so.0", xcb_test_, VENKAL_XTEST_FUNCTIONS)

} // namespace venkal
