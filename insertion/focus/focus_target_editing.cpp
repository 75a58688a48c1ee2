// Editability signals and text context: the judgements made on one element.
#include "insertion/focus/focus_target_search.h"

#include <QRegularExpression>

#include <algorithm>

namespace venkal {
namespace {

const QString kEditingAXValue = QStringLiteral("AXValue");
const QString kEditingAXRole = QStringLiteral("AXRole");
const QString kEditingAXParent = QStringLiteral("AXParent");
const QString kEditingInsertionLine = QStringLiteral("AXInsertionPointLineNumber");
const QString kEditingSelectedText = QStringLiteral("AXSelectedText");

const char16_t kEditingZeroWidth[] = { 0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF };

QString editingWithoutZeroWidth(QString text)
{
    for (const char16_t scalar : kEditingZeroWidth)
        text.remove(QChar(scalar));
    return text;
}

bool editingHasZeroWidth(const QString& text)
{
    for (const char16_t scalar : kEditingZeroWidth) {
        if (text.contains(QChar(scalar)))
            return true;
    }
    return false;
}

} // namespace

FocusTargetSearch::FocusTargetSearch(
    AccessibilityReader& reader, const TextInjectorConfiguration& configuration, FocusWorkspace& workspace)
    : m_reader(reader), m_configuration(configuration), m_workspace(workspace)
{ }

bool FocusTargetSearch::budgetExhausted() const
{
    return m_reader.activeAccessibilityReadBudget && m_reader.activeAccessibilityReadBudget->exhausted;
}

std::optional<QString> FocusTargetSearch::role(const AccessibilityElement& element)
{
    return m_reader.stringAttribute(kEditingAXRole, element);
}

std::optional<QString> FocusTargetSearch::subrole(const AccessibilityElement& element)
{
    return m_reader.stringAttribute(QStringLiteral("AXSubrole"), element);
}

bool FocusTargetSearch::canCopy(const QString& attribute, const AccessibilityElement& element)
{
    return m_reader
        .withExpressionFocusObservationTimeout([&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.copyAttributeValue(element, attribute, timeout);
        })
        .succeeded();
}

bool FocusTargetSearch::isSettable(const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = m_reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.isAttributeSettable(element, attribute, timeout);
        });
    const bool* settable = reply.succeeded() ? reply.value.get<bool>() : nullptr;
    return settable && *settable;
}

AccessibilityParentRead FocusTargetSearch::parentRead(const AccessibilityElement& element)
{
    const AccessibilityReply reply = m_reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.copyAttributeValue(element, kEditingAXParent, timeout);
        });
    if (reply.status == AccessibilityStatus::noValue || reply.status == AccessibilityStatus::attributeUnsupported)
        return { AccessibilityParentRead::Kind::noParent, {} };
    const auto* parent = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
    if (!parent)
        return { AccessibilityParentRead::Kind::unavailable, {} };
    if (parent->isNull())
        return { AccessibilityParentRead::Kind::noParent, {} };
    return { AccessibilityParentRead::Kind::parent, *parent };
}

std::vector<AccessibilityElement> FocusTargetSearch::elementLineage(const AccessibilityElement& element, int maxDepth)
{
    std::vector<AccessibilityElement> lineage { element };
    for (int level = 0; level < maxDepth; ++level) {
        const AccessibilityParentRead read = parentRead(lineage.back());
        if (read.kind == AccessibilityParentRead::Kind::noParent)
            break;
        const bool cycle = read.kind == AccessibilityParentRead::Kind::parent
            && std::find(lineage.begin(), lineage.end(), read.element) != lineage.end();
        if (read.kind == AccessibilityParentRead::Kind::unavailable || cycle) {
            m_reader.exhaustReadBudget();
            return {};
        }
        lineage.push_back(read.element);
    }
    return lineage;
}

std::vector<AccessibilityElement> FocusTargetSearch::childElements(const AccessibilityElement& element, qint64 maximumCount)
{
    return m_reader.childElements(element, maximumCount);
}

bool FocusTargetSearch::editingSignals(const AccessibilityElement& element, bool valueFirst)
{
    const bool settable = isSettable(kEditingAXValue, element);
    const std::optional<bool> editable = m_reader.boolAttribute(QStringLiteral("AXEditable"), element);
    const bool selection = hasAnyTextSelectionSignals(element);
    bool line = false;
    bool value = false;
    if (valueFirst) {
        value = canCopy(kEditingAXValue, element);
        line = canCopy(kEditingInsertionLine, element);
    } else {
        line = canCopy(kEditingInsertionLine, element);
        value = canCopy(kEditingAXValue, element);
    }
    if (settable || editable.value_or(false))
        return true;
    return (selection && value) || line;
}

bool FocusTargetSearch::hasDirectEditingSignals(const AccessibilityElement& element)
{
    return editingSignals(element, false);
}

bool FocusTargetSearch::hasWebEditingSignals(const AccessibilityElement& element)
{
    return editingSignals(element, true);
}

std::optional<QString> FocusTargetSearch::editableInputRole(const AccessibilityElement& element)
{
    const std::vector<AccessibilityElement> lineage = elementLineage(element, 3);
    for (std::size_t index = 0; index < lineage.size(); ++index) {
        const QString nodeRole = role(lineage[index]).value_or(QString());
        if (isStrongTextInputRole(nodeRole) && hasDirectEditingSignals(lineage[index]))
            return nodeRole;
        if (index <= 1 && nodeRole == QLatin1String("AXWebArea") && hasWebEditingSignals(lineage[index]))
            return nodeRole;
    }
    return std::nullopt;
}

std::optional<QString> FocusTargetSearch::strictEditableInputRole(const AccessibilityElement& element)
{
    for (const AccessibilityElement& node : elementLineage(element, 3)) {
        const QString nodeRole = role(node).value_or(QString());
        if ((isStrongTextInputRole(nodeRole) || m_configuration.knownNonStandardEditorRoles.contains(nodeRole))
            && hasDirectEditingSignals(node))
            return nodeRole;
    }
    return std::nullopt;
}

std::optional<AccessibilityElement> FocusTargetSearch::findEditableChildWithinBudget(
    const AccessibilityElement& element, int maxDepth)
{
    const std::vector<AccessibilityElement> children = childElements(element, 384);
    if (children.empty())
        return std::nullopt;
    for (const AccessibilityElement& child : children) {
        const QString childRole = role(child).value_or(QString());
        if (isStrongTextInputRole(childRole) && hasDirectEditingSignals(child))
            return child;
        if (childRole == QLatin1String("AXWebArea") && hasWebEditingSignals(child))
            return child;
        if (m_configuration.knownNonStandardEditorRoles.contains(childRole) && hasDirectEditingSignals(child))
            return child;
    }
    if (maxDepth > 1) {
        for (const AccessibilityElement& child : children) {
            const auto found = m_reader.withAccessibilityReadBudget(
                [&] { return findEditableChildWithinBudget(child, maxDepth - 1); });
            if (found)
                return *found;
        }
    }
    return std::nullopt;
}

TextSelectionObservation FocusTargetSearch::selectionObservation(const AccessibilityElement& element)
{
    const auto ranges = m_reader.rangeArrayAttribute(QStringLiteral("AXSelectedTextRanges"), element);
    const auto range = m_reader.rangeAttribute(QStringLiteral("AXSelectedTextRange"), element);
    const auto marker = m_reader.textMarkerRangeSignatureAttribute(QStringLiteral("AXSelectedTextMarkerRange"), element);
    const bool selectedTextCopies = canCopy(kEditingSelectedText, element);
    const auto selectedText = m_reader.stringAttribute(kEditingSelectedText, element);

    TextSelectionObservation observation;
    observation.hasSelectedTextAttribute = selectedTextCopies;
    observation.selectedTextValue = selectedText;
    if (ranges && !ranges->empty()) {
        observation.primaryRange = ranges->front();
        observation.allRanges = *ranges;
        observation.signalKind = ranges->size() == 1 ? TextSelectionSignalKind::singleRange : TextSelectionSignalKind::multipleRanges;
    } else if (range) {
        observation.primaryRange = *range;
        observation.allRanges = std::vector<AccessibilityRange> { *range };
        observation.signalKind = TextSelectionSignalKind::singleRange;
    } else {
        observation.textMarkerRangeSignature = marker;
        observation.signalKind = marker ? TextSelectionSignalKind::textMarkerRange
            : selectedTextCopies        ? TextSelectionSignalKind::selectedTextOnly
                                        : TextSelectionSignalKind::none;
    }
    return observation;
}

TextContextSnapshot FocusTargetSearch::textContextSnapshot(const AccessibilityElement& element)
{
    const TextSelectionObservation observation = selectionObservation(element);
    TextContextSnapshot context;
    context.insertionPointLine = m_reader.intAttribute(kEditingInsertionLine, element);
    context.selectedRanges = observation.allRanges;
    context.textMarkerRangeSignature = observation.textMarkerRangeSignature;
    context.selectionSignalKind = observation.signalKind;
    context.selectedRange = observation.primaryRange;

    std::optional<QString> value;
    if (observation.primaryRange)
        value = m_reader.stringAttribute(kEditingAXValue, element);
    if (observation.primaryRange && value) {
        const qint64 anchorLength = m_configuration.textAnchorLength;
        const qint64 length = value->size();
        const qint64 limited = std::min(observation.primaryRange->location, length);
        const qint64 start = std::max<qint64>(0, limited);
        const qint64 prefixStart = limited >= anchorLength ? start - anchorLength : 0;
        const qint64 prefixLength = start - prefixStart;
        const qint64 selectionLength = std::max<qint64>(0, std::min(observation.primaryRange->length, length - start));
        const qint64 end = std::min(start + selectionLength, length);
        const qint64 suffixLength = std::min(length - end, anchorLength);
        if (prefixLength > 0)
            context.prefixAnchor = value->mid(prefixStart, prefixLength);
        if (suffixLength > 0)
            context.suffixAnchor = value->mid(end, suffixLength);
        if (selectionLength > 0)
            context.selectedTextAnchor = value->mid(start, selectionLength);
        context.selectedRange = AccessibilityRange { start, selectionLength };
    } else if (observation.selectedTextValue && !observation.selectedTextValue->isEmpty()) {
        context.selectedTextAnchor = observation.selectedTextValue;
    }
    return context;
}

bool FocusTargetSearch::hasAnyTextSelectionSignals(const AccessibilityElement& element)
{
    const TextSelectionObservation observation = selectionObservation(element);
    if (observation.primaryRange || (observation.allRanges && !observation.allRanges->empty())
        || observation.textMarkerRangeSignature || observation.hasSelectedTextAttribute)
        return true;
    return canCopy(kEditingInsertionLine, element);
}

std::optional<QString> FocusTargetSearch::normalizedPlaceholderComparable(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QString comparable = editingWithoutZeroWidth(*text);
    comparable.replace(whiteSpace, QStringLiteral(" "));
    comparable = comparable.trimmed();
    if (comparable.isEmpty())
        return std::nullopt;
    return comparable;
}

bool FocusTargetSearch::looksLikePlaceholderOnlyValue(
    const QString& value, const std::vector<std::optional<QString>>& candidates, AccessibilityRange selected)
{
    if (selected.length != 0 || selected.location < 0 || selected.location > value.size())
        return false;
    const std::optional<QString> comparable = normalizedPlaceholderComparable(value);
    if (!comparable)
        return false;
    return std::any_of(candidates.begin(), candidates.end(), [&](const std::optional<QString>& candidate) {
        const std::optional<QString> other = normalizedPlaceholderComparable(candidate);
        return other && *other == *comparable;
    });
}

bool FocusTargetSearch::looksLikePlaceholderBackedValue(
    const QString& value, AccessibilityRange selected, const AccessibilityElement& element)
{
    std::vector<std::optional<QString>> candidates;
    for (const char* attribute : { "AXPlaceholderValue", "AXPlaceholder", "AXDescription", "AXTitle" })
        candidates.push_back(m_reader.stringAttribute(QString::fromLatin1(attribute), element));
    return looksLikePlaceholderOnlyValue(value, candidates, selected);
}

bool FocusTargetSearch::looksLikeDecorativeShellValue(const QString& value, AccessibilityRange selected)
{
    if (editingHasZeroWidth(value))
        return true;
    if (!value.contains(QLatin1Char('\n')))
        return false;
    const QStringList lines = value.split(QLatin1Char('\n'));
    const auto nonEmpty = std::count_if(lines.begin(), lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
    if (nonEmpty != 1)
        return false;
    const qint64 firstLineLength = lines.front().trimmed().size();
    return selected.length == 0 && selected.location <= firstLineLength;
}

} // namespace venkal
