#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>

namespace venkal {

// One node of another application's accessibility tree, named as the desktop's accessibility
// bus names it: the owning connection and the object path. Two reads of the same node give
// equal values, so elements can be compared, hashed and kept across reads; nothing here
// points into a toolkit's memory. The hash depends only on the two names.
//
// Two names have a meaning of their own: the system-wide element (the whole desktop, whose
// focused element is the focus of the application holding the keyboard input) and the null
// element (no node at all, as the bus reports an absent parent or child).
struct AccessibilityElement {
    QString busName;
    QString path;

    static AccessibilityElement systemWide();
    bool isSystemWide() const;
    bool isNull() const { return path.isEmpty(); }

    // "bus name:path", for diagnostics and the probe tool.
    QString debugText() const;

    bool operator==(const AccessibilityElement&) const = default;
};

size_t qHash(const AccessibilityElement& element, size_t seed = 0) noexcept;

} // namespace venkal

template <> struct std::hash<venkal::AccessibilityElement> {
    size_t operator()(const venkal::AccessibilityElement& element) const noexcept { return venkal::qHash(element, 0); }
};
