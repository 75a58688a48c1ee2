#pragma once

#include "platform/access/accessibility_value.h"

#include <QString>

#include <cstdint>

namespace venkal {

// The element that stands for a process's open popup where the bus shows none: a toolkit may
// leave its popups out of the tree and keep its field's focused state while the popup holds the
// keyboard (a context menu). It reads as a focused popup menu, the child of its application, so
// whoever asks what is focused learns that keys would go into a menu. It exists only in this
// client: nothing about it is ever asked of the application.
class AtspiPopupStandIn {
public:
    // The stand-in for X window `window` of the application on bus name `busName`.
    static AccessibilityElement element(const QString& busName, uint32_t window);
    static bool isStandIn(const AccessibilityElement& element);
    // Its attribute: role and states of a focused popup menu, its application as parent, itself
    // as window, no children, no names; anything else unsupported.
    static AccessibilityReply read(const AccessibilityElement& element, const QString& attribute);
};

} // namespace venkal
