#pragma once

// The keyboard extension's protocol header names a struct field `explicit`, a C++ keyword, so the
// word is renamed while that header is read. Every user of the extension includes it through here:
// the rename must be the same in every file, and clang's warning about a macro hiding a keyword is
// the intent here, not a fault.
#include <xcb/xcb.h>

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
