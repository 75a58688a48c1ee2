#include "insertion/injector/current_frontmost_paste_receiver_safety.h"

#include "insertion/focus/accessibility_reader.h"

#include <QSet>

#include <limits>

namespace venkal {
namespace {

using SafetyFact = CurrentFrontmostPasteReceiverSafetyFact;

AccessibilityReply receiverSafetyCopy(AccessibilityReader& reader, const AccessibilityElement& element, const QString& attribute)
{
    return reader.withExpressionFocusObservationTimeout([&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
        return client.copyAttributeValue(element, attribute, timeout);
    });
}

} // namespace

SafetyFact CurrentFrontmostPasteReceiverLineagePolicy::assessment(const std::vector<CurrentFrontmostPasteReceiverLineageNode>& nodes,
    CurrentFrontmostPasteReceiverLineageTermination termination, CurrentFrontmostPasteReceiverLineageProfile profile)
{
    QStringList vetoWords { QStringLiteral("secure"), QStringLiteral("password"), QStringLiteral("search"),
        QStringLiteral("command"), QStringLiteral("menu"), QStringLiteral("list"), QStringLiteral("outline"),
        QStringLiteral("menuitem"), QStringLiteral("sheet"), QStringLiteral("dialog"), QStringLiteral("popover") };
    if (profile == CurrentFrontmostPasteReceiverLineageProfile::standard)
        vetoWords << QStringLiteral("table") << QStringLiteral("row");
    for (const CurrentFrontmostPasteReceiverLineageNode& node : nodes) {
        const QString text = (node.role + QLatin1Char(' ') + node.subrole.value_or(QString())).toLower();
        for (const QString& word : vetoWords) {
            if (text.contains(word))
                return SafetyFact::veto;
        }
    }
    qsizetype windows = 0;
    for (const CurrentFrontmostPasteReceiverLineageNode& node : nodes)
        windows += node.isExpectedWindow ? 1 : 0;
    const bool complete = termination == CurrentFrontmostPasteReceiverLineageTermination::reachedExpectedWindow && !nodes.empty()
        && nodes.size() <= size_t(maximumNodes) && nodes.back().isExpectedWindow && windows == 1;
    return complete ? SafetyFact::clear : SafetyFact::unavailable;
}

SafetyFact CurrentFrontmostPasteReceiverAttributePolicy::affirmativeNegativeBooleanFact(const AccessibilityReply& reply)
{
    if (reply.status == AccessibilityStatus::noValue || reply.status == AccessibilityStatus::attributeUnsupported)
        return SafetyFact::clear;
    if (!reply.succeeded())
        return SafetyFact::unavailable;
    if (const bool* flag = reply.value.get<bool>())
        return *flag ? SafetyFact::veto : SafetyFact::clear;
    if (const qint64* number = reply.value.get<qint64>())
        return *number != 0 ? SafetyFact::veto : SafetyFact::clear;
    if (const double* number = reply.value.get<double>())
        return *number != 0 ? SafetyFact::veto : SafetyFact::clear;
    return SafetyFact::unavailable;
}

CurrentFrontmostPasteReceiverOptionalRoleRead CurrentFrontmostPasteReceiverOptionalRolePolicy::read(const AccessibilityReply& reply)
{
    using Kind = CurrentFrontmostPasteReceiverOptionalRoleRead::Kind;
    if (reply.status == AccessibilityStatus::noValue || reply.status == AccessibilityStatus::attributeUnsupported)
        return { Kind::absent, {} };
    if (const QString* text = reply.succeeded() ? reply.value.get<QString>() : nullptr)
        return { Kind::value, *text };
    return { Kind::unavailable, {} };
}

CurrentFrontmostPasteReceiverLineage currentFrontmostPasteReceiverFocusedLineage(AccessibilityReader& reader,
    const AccessibilityElement& focused, const AccessibilityElement& expectedWindow, CurrentFrontmostPasteReceiverLineageProfile profile)
{
    using Termination = CurrentFrontmostPasteReceiverLineageTermination;
    std::vector<CurrentFrontmostPasteReceiverLineageNode> nodes;
    CurrentFrontmostPasteReceiverLineage lineage;
    QSet<AccessibilityElement> visited;
    AccessibilityElement element = focused;
    Termination termination = Termination::parentUnavailable;
    int parentSteps = 0;
    for (;;) {
        if (visited.contains(element)) {
            termination = Termination::cycle;
            break;
        }
        visited.insert(element);
        lineage.elements.push_back(element);
        const AccessibilityReply roleReply = receiverSafetyCopy(reader, element, QStringLiteral("AXRole"));
        const QString* role = roleReply.succeeded() ? roleReply.value.get<QString>() : nullptr;
        if (!role) {
            termination = Termination::attributeUnreadable;
            break;
        }
        const CurrentFrontmostPasteReceiverOptionalRoleRead subrole
            = CurrentFrontmostPasteReceiverOptionalRolePolicy::read(receiverSafetyCopy(reader, element, QStringLiteral("AXSubrole")));
        if (subrole.kind == CurrentFrontmostPasteReceiverOptionalRoleRead::Kind::unavailable) {
            termination = Termination::attributeUnreadable;
            break;
        }
        const bool isWindow = element == expectedWindow;
        nodes.push_back({ *role,
            subrole.kind == CurrentFrontmostPasteReceiverOptionalRoleRead::Kind::value ? std::optional<QString>(subrole.value) : std::nullopt,
            isWindow });
        if (isWindow) {
            termination = Termination::reachedExpectedWindow;
            break;
        }
        if (visited.size() >= CurrentFrontmostPasteReceiverLineagePolicy::maximumNodes) {
            termination = Termination::depthLimit;
            break;
        }
        const AccessibilityReply parentReply = receiverSafetyCopy(reader, element, QStringLiteral("AXParent"));
        const AccessibilityElement* parent = parentReply.succeeded() ? parentReply.value.get<AccessibilityElement>() : nullptr;
        if (!parent || parent->isNull()) {
            termination = Termination::parentUnavailable;
            break;
        }
        if (++parentSteps >= CurrentFrontmostPasteReceiverLineagePolicy::maximumNodes) {
            termination = Termination::depthLimit;
            break;
        }
        element = *parent;
    }
    lineage.fact = CurrentFrontmostPasteReceiverLineagePolicy::assessment(nodes, termination, profile);
    return lineage;
}

SafetyFact currentFrontmostPasteReceiverWindowStateFact(AccessibilityReader& reader, const AccessibilityElement& window)
{
    const SafetyFact minimized = CurrentFrontmostPasteReceiverAttributePolicy::affirmativeNegativeBooleanFact(
        receiverSafetyCopy(reader, window, QStringLiteral("AXMinimized")));
    const SafetyFact modal = CurrentFrontmostPasteReceiverAttributePolicy::affirmativeNegativeBooleanFact(
        receiverSafetyCopy(reader, window, QStringLiteral("AXModal")));
    if (minimized == SafetyFact::veto || modal == SafetyFact::veto)
        return SafetyFact::veto;
    if (minimized == SafetyFact::unavailable || modal == SafetyFact::unavailable)
        return SafetyFact::unavailable;
    return SafetyFact::clear;
}

CurrentFrontmostPasteReceiverSelectionAssessment currentFrontmostPasteReceiverSelectionAssessment(
    AccessibilityReader& reader, const AccessibilityElement& element)
{
    const AccessibilityReply reply = receiverSafetyCopy(reader, element, QStringLiteral("AXSelectedTextRange"));
    const AccessibilityRange* range = reply.succeeded() ? reply.value.get<AccessibilityRange>() : nullptr;
    if (!range || range->location < 0 || range->length < 0)
        return CurrentFrontmostPasteReceiverSelectionAssessment::unavailable;
    return range->length == 0 ? CurrentFrontmostPasteReceiverSelectionAssessment::caret
                              : CurrentFrontmostPasteReceiverSelectionAssessment::selection;
}

std::optional<TextInsertionSafetyPlan> TextInsertionSafetyPolicy::plan(
    const QString& existing, AccessibilityRange selected, const QString& inserted)
{
    // The "not found" location of a range is the largest signed value.
    if (inserted.isEmpty() || selected.location < 0 || selected.length < 0
        || selected.location == std::numeric_limits<qint64>::max() || selected.location > existing.size()
        || selected.length > existing.size() - selected.location)
        return std::nullopt;
    QString text = existing;
    text.replace(selected.location, selected.length, inserted);
    return TextInsertionSafetyPlan { text, selected.location + inserted.size() };
}

} // namespace venkal
