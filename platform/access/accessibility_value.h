#pragma once

#include "platform/access/accessibility_element.h"

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace venkal {

// A text range in UTF-16 code units, as every text offset above the platform layer counts.
struct AccessibilityRange {
    qint64 location = 0;
    qint64 length = 0;
    bool operator==(const AccessibilityRange&) const = default;
};

// An opaque pair of positions in a document, as some toolkits expose them; the two markers'
// bytes are compared, never interpreted.
struct AccessibilityTextMarkerRange {
    QByteArray startMarker;
    QByteArray endMarker;
    bool operator==(const AccessibilityTextMarkerRange&) const = default;
};

// The value of one attribute as the platform layer answers it. Which alternative comes back
// is part of the attribute's meaning: readers check the type and treat anything else as no
// answer.
struct AccessibilityValue {
    using List = std::vector<AccessibilityValue>;
    using Storage = std::variant<std::monostate, QString, bool, qint64, double, QPointF, QSizeF, AccessibilityRange,
        AccessibilityTextMarkerRange, AccessibilityElement, List>;

    Storage storage;

    AccessibilityValue() = default;
    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, AccessibilityValue>)
    AccessibilityValue(T&& value) : storage(std::forward<T>(value)) { }

    template <class T> bool holds() const { return std::holds_alternative<T>(storage); }
    template <class T> const T* get() const { return std::get_if<T>(&storage); }
    bool operator==(const AccessibilityValue&) const = default;
};

// How one message to another application ended. A missing value and an attribute the element
// does not have are answers, kept apart from a failure (no answer in time, the application
// gone, a malformed reply).
enum class AccessibilityStatus {
    success,
    noValue,
    attributeUnsupported,
    failure,
};

struct AccessibilityReply {
    AccessibilityStatus status = AccessibilityStatus::failure;
    AccessibilityValue value;

    static AccessibilityReply of(AccessibilityValue value) { return { AccessibilityStatus::success, std::move(value) }; }
    static AccessibilityReply failed() { return { AccessibilityStatus::failure, {} }; }
    static AccessibilityReply noValue() { return { AccessibilityStatus::noValue, {} }; }
    static AccessibilityReply unsupported() { return { AccessibilityStatus::attributeUnsupported, {} }; }
    bool succeeded() const { return status == AccessibilityStatus::success; }
};

} // namespace venkal
