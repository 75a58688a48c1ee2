#pragma once

// The record lives with the focus reads in insertion/, which compare against it.
#include "app/storage/raw_value_enum.h"
#include "insertion/focus/interaction_anchor_snapshot.h"

namespace venkal {

template <> struct RawValueTable<InteractionAnchorKind> {
    static constexpr std::array<const char*, 2> names { "mouseDown", "keyDown" };
};

} // namespace venkal
