#include "insertion/focus/accessibility_reader.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace venkal {
namespace {

uint64_t readerMonotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000ULL + uint64_t(now.tv_nsec);
}

uint64_t readerSaturatingAdd(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

constexpr uint64_t kReaderNanosecondsPerMillisecond = 1'000'000;

QString readerMarkerText(const QByteArray& marker)
{
    return marker.size() < 1 ? QStringLiteral("empty") : QString::fromLatin1(marker.toBase64());
}

} // namespace

AccessibilityReader::AccessibilityReader(
    std::shared_ptr<AccessibilityClient> client, std::optional<float> messagingTimeoutSeconds, Clock clock)
    : accessibilityMessagingTimeout(messagingTimeoutSeconds), m_client(std::move(client)),
      m_clock(clock ? std::move(clock) : Clock(readerMonotonicNanoseconds))
{ }

bool AccessibilityReader::chargeMessage()
{
    if (!activeAccessibilityReadBudget)
        return true;
    AccessibilityReadBudget& budget = *activeAccessibilityReadBudget;
    if (budget.remaining < 1) {
        budget.exhausted = true;
        return false;
    }
    --budget.remaining;
    return true;
}

AccessibilityReply AccessibilityReader::sendWithinDeadline(const Message& message)
{
    if (!activeExpressionFocusObservationBudget)
        return message(*m_client, std::nullopt);
    const float configured = accessibilityMessagingTimeout.value_or(defaultMessagingTimeoutSeconds);
    const uint64_t now = m_clock();
    const uint64_t deadline = activeExpressionFocusObservationBudget->deadlineUptimeNanoseconds;
    if (!(configured > 0) || now >= deadline)
        return AccessibilityReply::failed();
    // Whole microseconds: a float of seconds such as 0.08 is a hair below its decimal value.
    const uint64_t configuredNanoseconds = uint64_t(std::llround(double(configured) * 1e6)) * 1000;
    const uint64_t allowed = std::min(deadline - now, configuredNanoseconds);
    // Less than a millisecond left counts as none: the bus counts time-outs in milliseconds,
    // and a zero time-out would mean its own default.
    if (allowed < kReaderNanosecondsPerMillisecond)
        return AccessibilityReply::failed();
    return message(*m_client, std::chrono::milliseconds(allowed / kReaderNanosecondsPerMillisecond));
}

AccessibilityReply AccessibilityReader::withExpressionFocusObservationTimeout(const Message& message)
{
    if (!chargeMessage())
        return AccessibilityReply::failed();
    return sendWithinDeadline(message);
}

AccessibilityReader::ScopeState AccessibilityReader::openScope()
{
    ScopeState saved { activeExpressionFocusObservationBudget, activeAccessibilityReadBudget };
    uint64_t deadline = readerSaturatingAdd(m_clock(), scopeDurationNanoseconds);
    if (activeExpressionFocusObservationBudget)
        deadline = std::min(deadline, activeExpressionFocusObservationBudget->deadlineUptimeNanoseconds);
    activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { deadline };
    if (!activeAccessibilityReadBudget)
        activeAccessibilityReadBudget = AccessibilityReadBudget { freshBudgetMessages, false, freshBudgetElements };
    return saved;
}

bool AccessibilityReader::scopeMayRun() const
{
    return !deadlineHasPassed() && !(activeAccessibilityReadBudget && activeAccessibilityReadBudget->exhausted);
}

bool AccessibilityReader::closeScopeInTime()
{
    const bool late = !activeExpressionFocusObservationBudget || deadlineHasPassed();
    const bool spent = activeAccessibilityReadBudget && activeAccessibilityReadBudget->exhausted;
    if (!late && !spent)
        return true;
    exhaustReadBudget();
    return false;
}

void AccessibilityReader::restoreScope(const ScopeState& saved)
{
    activeExpressionFocusObservationBudget = saved.deadline;
    if (!saved.budget)
        activeAccessibilityReadBudget.reset();
}

bool AccessibilityReader::deadlineHasPassed() const
{
    return activeExpressionFocusObservationBudget
        && m_clock() >= activeExpressionFocusObservationBudget->deadlineUptimeNanoseconds;
}

void AccessibilityReader::exhaustReadBudget()
{
    if (!activeAccessibilityReadBudget)
        return;
    activeAccessibilityReadBudget->exhausted = true;
    activeAccessibilityReadBudget->remaining = 0;
    activeAccessibilityReadBudget->remainingElements = 0;
}

AccessibilityReply AccessibilityReader::copyValue(const QString& attribute, const AccessibilityElement& element)
{
    return withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.copyAttributeValue(element, attribute, timeout);
        });
}

std::optional<QString> AccessibilityReader::stringAttribute(const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = copyValue(attribute, element);
    if (const auto* text = reply.succeeded() ? reply.value.get<QString>() : nullptr)
        return *text;
    return std::nullopt;
}

std::optional<bool> AccessibilityReader::boolAttribute(const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = copyValue(attribute, element);
    if (!reply.succeeded())
        return std::nullopt;
    if (const auto* flag = reply.value.get<bool>())
        return *flag;
    if (const auto* number = reply.value.get<qint64>())
        return *number != 0;
    if (const auto* number = reply.value.get<double>())
        return *number != 0.0;
    return std::nullopt;
}

std::optional<AccessibilityElement> AccessibilityReader::uiElementAttribute(
    const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = copyValue(attribute, element);
    const auto* found = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
    if (!found || found->isNull())
        return std::nullopt;
    return *found;
}

std::optional<QPointF> AccessibilityReader::pointAttribute(const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = copyValue(attribute, element);
    if (const auto* point = reply.succeeded() ? reply.value.get<QPointF>() : nullptr)
        return *point;
    return std::nullopt;
}

std::optional<QSizeF> AccessibilityReader::sizeAttribute(const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = copyValue(attribute, element);
    if (const auto* size = reply.succeeded() ? reply.value.get<QSizeF>() : nullptr)
        return *size;
    return std::nullopt;
}

std::optional<std::vector<AccessibilityRange>> AccessibilityReader::rangeArrayAttribute(
    const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = copyValue(attribute, element);
    const auto* list = reply.succeeded() ? reply.value.get<AccessibilityValue::List>() : nullptr;
    if (!list)
        return std::nullopt;
    std::vector<AccessibilityRange> ranges;
    for (const AccessibilityValue& member : *list) {
        if (const auto* range = member.get<AccessibilityRange>())
            ranges.push_back(*range);
    }
    if (ranges.empty())
        return std::nullopt;
    return ranges;
}

std::optional<AccessibilityRange> AccessibilityReader::rangeAttribute(
    const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = copyValue(attribute, element);
    if (const auto* range = reply.succeeded() ? reply.value.get<AccessibilityRange>() : nullptr)
        return *range;
    return std::nullopt;
}

std::optional<qint64> AccessibilityReader::intAttribute(const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = copyValue(attribute, element);
    if (const auto* number = reply.succeeded() ? reply.value.get<qint64>() : nullptr)
        return *number;
    return std::nullopt;
}

std::optional<QString> AccessibilityReader::stringForRange(AccessibilityRange range, const AccessibilityElement& element)
{
    const AccessibilityReply reply = withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.copyParameterizedAttributeValue(element, QStringLiteral("AXStringForRange"), range, timeout);
        });
    if (const auto* text = reply.succeeded() ? reply.value.get<QString>() : nullptr)
        return *text;
    return std::nullopt;
}

std::optional<QString> AccessibilityReader::textMarkerRangeSignatureAttribute(
    const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = copyValue(attribute, element);
    const auto* range = reply.succeeded() ? reply.value.get<AccessibilityTextMarkerRange>() : nullptr;
    if (!range)
        return std::nullopt;
    return readerMarkerText(range->startMarker) + QLatin1Char(':') + readerMarkerText(range->endMarker);
}

std::optional<QString> AccessibilityReader::preferredStringAttribute(
    const QStringList& attributes, const std::vector<AccessibilityElement>& elements)
{
    for (const AccessibilityElement& element : elements) {
        for (const QString& attribute : attributes) {
            const std::optional<QString> text = stringAttribute(attribute, element);
            if (!text)
                continue;
            const QString trimmed = text->trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<AccessibilityElement>> AccessibilityReader::uiElementArrayAttribute(
    const QString& attribute, const AccessibilityElement& element, qint64 maximumCount)
{
    qint64 cap = std::min<qint64>(maximumCount, unbudgetedElementCap);
    if (activeAccessibilityReadBudget) {
        if (!chargeMessage()) {
            exhaustReadBudget();
            return std::nullopt;
        }
        cap = std::min<qint64>(activeAccessibilityReadBudget->remainingElements, maximumCount);
    }
    auto countMessage = [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
        return client.attributeValueCount(element, attribute, timeout);
    };
    const AccessibilityReply count = sendWithinDeadline(countMessage);
    if (count.status == AccessibilityStatus::noValue || count.status == AccessibilityStatus::attributeUnsupported)
        return std::nullopt;
    const qint64* counted = count.succeeded() ? count.value.get<qint64>() : nullptr;
    if (!counted || *counted < 0 || *counted > cap) {
        exhaustReadBudget();
        return std::nullopt;
    }
    if (*counted == 0)
        return std::vector<AccessibilityElement> {};

    const qint64 expected = *counted;
    const AccessibilityReply copied = withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.copyAttributeValues(element, attribute, 0, expected, timeout);
        });
    const auto* list = copied.succeeded() ? copied.value.get<AccessibilityValue::List>() : nullptr;
    std::vector<AccessibilityElement> elements;
    if (list && qint64(list->size()) == expected) {
        for (const AccessibilityValue& member : *list) {
            const auto* child = member.get<AccessibilityElement>();
            if (!child || child->isNull())
                break;
            elements.push_back(*child);
        }
    }
    if (qint64(elements.size()) != expected) {
        exhaustReadBudget();
        return std::nullopt;
    }

    // A list that changed while it was read is not trusted.
    const AccessibilityReply recount = withExpressionFocusObservationTimeout(countMessage);
    const qint64* again = recount.succeeded() ? recount.value.get<qint64>() : nullptr;
    if (!again || *again != expected) {
        exhaustReadBudget();
        return std::nullopt;
    }
    if (!activeAccessibilityReadBudget)
        return elements;
    if (activeAccessibilityReadBudget->remainingElements < expected) {
        exhaustReadBudget();
        return std::nullopt;
    }
    activeAccessibilityReadBudget->remainingElements -= int(expected);
    return elements;
}

std::vector<AccessibilityElement> AccessibilityReader::childElements(
    const AccessibilityElement& element, qint64 maximumCount)
{
    auto budgetLeft = [this] { return !(activeAccessibilityReadBudget && activeAccessibilityReadBudget->exhausted); };
    if (deadlineHasPassed())
        return {};
    if (budgetLeft()) {
        auto visible = uiElementArrayAttribute(QStringLiteral("AXVisibleChildren"), element, maximumCount);
        if (visible && !visible->empty())
            return *visible;
    }
    if (budgetLeft()) {
        if (auto all = uiElementArrayAttribute(QStringLiteral("AXChildren"), element, maximumCount))
            return *all;
    }
    return {};
}

std::optional<std::vector<AccessibilitySearchCandidate<AccessibilityElement>>>
AccessibilityReader::neighborhoodCandidatesWithinBudget(const AccessibilityElement& element)
{
    std::vector<AccessibilitySearchSeed<AccessibilityElement>> seeds { { element, 0, 6 } };
    AccessibilityElement current = element;
    for (int k = 1; k <= neighborhoodAncestors; ++k) {
        const std::optional<AccessibilityElement> parent = uiElementAttribute(QStringLiteral("AXParent"), current);
        if (!parent)
            break;
        seeds.push_back({ *parent, 14 * k, 3 });
        current = *parent;
    }
    const std::function<size_t(const AccessibilityElement&)> hash = [](const AccessibilityElement& e) {
        return qHash(e, 0);
    };
    const std::function<bool(const AccessibilityElement&, const AccessibilityElement&)> equal =
        [](const AccessibilityElement& a, const AccessibilityElement& b) { return a == b; };
    const AccessibilityNeighborhoodTraversal::Children<AccessibilityElement> children =
        [this](const AccessibilityElement& node, int maximumCount) -> std::optional<std::vector<AccessibilityElement>> {
        std::vector<AccessibilityElement> found = childElements(node, maximumCount);
        if (deadlineHasPassed() || (activeAccessibilityReadBudget && activeAccessibilityReadBudget->exhausted))
            return std::nullopt;
        return found;
    };
    auto candidates = AccessibilityNeighborhoodTraversal::candidates(seeds, neighborhoodLimit, hash, equal, children);
    if (!candidates)
        exhaustReadBudget();
    return candidates;
}

} // namespace venkal
