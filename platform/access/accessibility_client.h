#pragma once

#include "platform/access/accessibility_value.h"

#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace venkal {

// Held by one read of many messages (a capture) on the thread that does the read: while it
// lives, the client may answer a repeated read of the same element's facts (role, states,
// text, selection, geometry, names) from the first answer instead of asking the other
// application again. When it goes, everything it kept goes with it, so nothing read in one
// capture is taken for true in the next. Writes through the client drop what it kept.
class AccessibilityReadMemo {
public:
    virtual ~AccessibilityReadMemo();
};

// The messages the program sends to other applications' accessibility trees, in the
// attribute vocabulary the rest of the program speaks ("AXRole", "AXValue",
// "AXSelectedTextRange", ...). Every call is one message as callers count them, synchronous,
// and bounded by its own time-out: `timeout` when given (a non-positive one is never sent
// and fails), else the client's default. Implementations are safe to call from any thread,
// each call standing alone; nothing here is process-wide state that one caller could change
// under another.
class AccessibilityClient {
public:
    using Timeout = std::optional<std::chrono::milliseconds>;

    virtual ~AccessibilityClient();

    // The value of one attribute.
    virtual AccessibilityReply copyAttributeValue(
        const AccessibilityElement& element, const QString& attribute, Timeout timeout) = 0;
    // How many values an array attribute holds (a qint64).
    virtual AccessibilityReply attributeValueCount(
        const AccessibilityElement& element, const QString& attribute, Timeout timeout) = 0;
    // Up to `maximumCount` values of an array attribute from `index` on (a list).
    virtual AccessibilityReply copyAttributeValues(const AccessibilityElement& element, const QString& attribute,
        qint64 index, qint64 maximumCount, Timeout timeout) = 0;
    // Whether the attribute can be written (a bool).
    virtual AccessibilityReply isAttributeSettable(
        const AccessibilityElement& element, const QString& attribute, Timeout timeout) = 0;
    virtual AccessibilityStatus setAttributeValue(const AccessibilityElement& element, const QString& attribute,
        const AccessibilityValue& value, Timeout timeout) = 0;
    // The names of the attributes the element has (a list of strings).
    virtual AccessibilityReply copyAttributeNames(const AccessibilityElement& element, Timeout timeout) = 0;
    // The deepest element at a point in screen coordinates, asked of an application element
    // or of the system-wide element.
    virtual AccessibilityReply elementAtPosition(
        const AccessibilityElement& element, QPointF screenPoint, Timeout timeout) = 0;
    // The application element of a running process, when it is on the accessibility bus.
    virtual AccessibilityReply applicationElement(qint64 processId, Timeout timeout) = 0;
    // The process that owns the element (a qint64); a client that cannot tell answers
    // unsupported.
    virtual AccessibilityReply processIdentifier(const AccessibilityElement& element, Timeout timeout);
    // A parameterized attribute: "AXStringForRange" with an AccessibilityRange gives the text
    // of that range alone (a string), never more of the element's text than the range. A
    // client without it answers unsupported.
    virtual AccessibilityReply copyParameterizedAttributeValue(
        const AccessibilityElement& element, const QString& attribute, const AccessibilityValue& parameter, Timeout timeout);

    // Opens a read memo for the calling thread (see AccessibilityReadMemo); memos opened
    // inside one another share the outermost one. A client that keeps nothing answers null,
    // and every read goes to the other application as before.
    virtual std::unique_ptr<AccessibilityReadMemo> openReadMemo();
};

} // namespace venkal
