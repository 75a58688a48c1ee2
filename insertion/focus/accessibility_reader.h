#pragma once

#include "insertion/focus/accessibility_neighborhood_traversal.h"
#include "platform/access/accessibility_client.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace venkal {

// The absolute instant, in nanoseconds of the monotonic clock, after which no accessibility
// message of the current read may be sent.
struct ExpressionFocusObservationBudget {
    uint64_t deadlineUptimeNanoseconds = 0;
    bool operator==(const ExpressionFocusObservationBudget&) const = default;
};

// What one bounded read may still spend: messages, and elements that list reads may return.
// Once exhausted, every further message of the read is refused.
struct AccessibilityReadBudget {
    int remaining = 0;
    bool exhausted = false;
    int remainingElements = 0;
    bool operator==(const AccessibilityReadBudget&) const = default;
};

// Every read of another application's accessibility tree goes through one gate that enforces
// an absolute deadline and a budget of messages and returned elements, because the other
// application may be busy, hung or flooding its tree. Each message carries its own time-out:
// the smaller of the time left and the configured messaging time-out, so a stopped
// application holds a read no longer than its deadline.
//
// One reader belongs to one injector instance and is used by one thread at a time: its
// deadline and budget are plain state. A worker that reads off the main thread makes a
// reader of its own (the client underneath is shared and thread-safe).
class AccessibilityReader {
public:
    using Clock = std::function<uint64_t()>;
    using Message = std::function<AccessibilityReply(AccessibilityClient&, AccessibilityClient::Timeout)>;

    static constexpr uint64_t scopeDurationNanoseconds = 750'000'000;
    static constexpr int freshBudgetMessages = 384;
    static constexpr int freshBudgetElements = 384;
    static constexpr int unbudgetedElementCap = 384;
    static constexpr float defaultMessagingTimeoutSeconds = 0.25F;

    // `clock` gives the monotonic uptime in nanoseconds; by default CLOCK_MONOTONIC.
    explicit AccessibilityReader(std::shared_ptr<AccessibilityClient> client,
        std::optional<float> messagingTimeoutSeconds = defaultMessagingTimeoutSeconds, Clock clock = {});

    AccessibilityClient& client() const { return *m_client; }
    uint64_t uptimeNanoseconds() const { return m_clock(); }

    // The injector's state of a bounded read; absent means no deadline, no counting.
    std::optional<float> accessibilityMessagingTimeout;
    std::optional<ExpressionFocusObservationBudget> activeExpressionFocusObservationBudget;
    std::optional<AccessibilityReadBudget> activeAccessibilityReadBudget;

    // Sends one message through the gate; a message the gate refuses answers a failure.
    AccessibilityReply withExpressionFocusObservationTimeout(const Message& message);

    // Runs a whole read of many messages as one scope: 750 ms from now at most (never later
    // than a deadline already in force) and the running budget, or a fresh one of 384
    // messages and 384 elements. An answer that comes after the deadline, or from a read
    // whose budget ran out, is no answer. `operation` returns an optional or a plain value.
    template <class Operation> auto withAccessibilityReadBudget(Operation&& operation)
    {
        using Returned = std::invoke_result_t<Operation&>;
        using Value = typename OptionalValue<Returned>::type;
        std::optional<Value> result;
        const ScopeState saved = openScope();
        if (scopeMayRun()) {
            if constexpr (OptionalValue<Returned>::isOptional)
                result = operation();
            else
                result.emplace(operation());
            if (!closeScopeInTime())
                result.reset();
        }
        restoreScope(saved);
        return result;
    }

    std::optional<QString> stringAttribute(const QString& attribute, const AccessibilityElement& element);
    std::optional<bool> boolAttribute(const QString& attribute, const AccessibilityElement& element);
    std::optional<AccessibilityElement> uiElementAttribute(const QString& attribute, const AccessibilityElement& element);
    std::optional<QPointF> pointAttribute(const QString& attribute, const AccessibilityElement& element);
    std::optional<QSizeF> sizeAttribute(const QString& attribute, const AccessibilityElement& element);
    std::optional<std::vector<AccessibilityRange>> rangeArrayAttribute(
        const QString& attribute, const AccessibilityElement& element);
    std::optional<AccessibilityRange> rangeAttribute(const QString& attribute, const AccessibilityElement& element);
    std::optional<qint64> intAttribute(const QString& attribute, const AccessibilityElement& element);
    // The text of the range alone ("AXStringForRange"), through the gate.
    std::optional<QString> stringForRange(AccessibilityRange range, const AccessibilityElement& element);
    // One attribute's whole reply through the gate, its status kept.
    AccessibilityReply attributeReply(const QString& attribute, const AccessibilityElement& element) { return copyValue(attribute, element); }
    std::optional<QString> textMarkerRangeSignatureAttribute(const QString& attribute, const AccessibilityElement& element);
    // The first non-blank text of the attributes of the elements, elements first, trimmed.
    std::optional<QString> preferredStringAttribute(
        const QStringList& attributes, const std::vector<AccessibilityElement>& elements);
    // A whole list or nothing: a list longer than allowed, or one that changed while it was
    // read, voids the read.
    std::optional<std::vector<AccessibilityElement>> uiElementArrayAttribute(
        const QString& attribute, const AccessibilityElement& element, qint64 maximumCount);

    // The children of an element for a neighbourhood search: its visible children when it
    // lists any, else all of them; an empty list when nothing could be read.
    std::vector<AccessibilityElement> childElements(const AccessibilityElement& element, qint64 maximumCount);
    // Elements around `element` (its subtree, its ancestors' subtrees) with their distance,
    // within the running read; absent, and the budget exhausted, when the search gave up.
    static constexpr int neighborhoodLimit = 384;
    static constexpr int neighborhoodAncestors = 5;
    std::optional<std::vector<AccessibilitySearchCandidate<AccessibilityElement>>> neighborhoodCandidatesWithinBudget(
        const AccessibilityElement& element);

    bool deadlineHasPassed() const;
    // Marks the running budget spent: exhausted, nothing remaining.
    void exhaustReadBudget();

private:
    template <class T> struct OptionalValue {
        using type = T;
        static constexpr bool isOptional = false;
    };
    template <class T> struct OptionalValue<std::optional<T>> {
        using type = T;
        static constexpr bool isOptional = true;
    };
    struct ScopeState {
        std::optional<ExpressionFocusObservationBudget> deadline;
        std::optional<AccessibilityReadBudget> budget;
    };

    ScopeState openScope();
    bool scopeMayRun() const;
    bool closeScopeInTime();
    void restoreScope(const ScopeState& saved);

    // Gate step 1 alone: charge one message to the running budget.
    bool chargeMessage();
    // Gate steps 2 to 5: send with the time-out the deadline allows.
    AccessibilityReply sendWithinDeadline(const Message& message);
    AccessibilityReply copyValue(const QString& attribute, const AccessibilityElement& element);

    std::shared_ptr<AccessibilityClient> m_client;
    Clock m_clock;
};

} // namespace venkal
