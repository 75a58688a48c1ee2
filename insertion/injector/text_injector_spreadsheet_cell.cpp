#include "insertion/injector/text_injector.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace venkal {
namespace {

std::optional<int> spreadsheetSpan(const std::optional<AccessibilityRange>& range)
{
    if (!range || range->length < 0 || range->length > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(range->length);
}

} // namespace

std::optional<SpreadsheetCellSafetyEvidence> TextInjector::spreadsheetCellSafetyEvidence(const FocusedExternalTarget& target)
{
    const std::optional<QString> bundle = target.appBundleIdentifier ? target.appBundleIdentifier : target.snapshot.appBundleIdentifier;
    if (bundle != m_configuration.excelBundleIdentifier || m_configuration.excelBundleIdentifier.isEmpty())
        return std::nullopt;
    AccessibilityReader& reader = *m_reader;
    const AccessibilityElement& cell = target.editableElement;
    if (reader.stringAttribute(QStringLiteral("AXRole"), cell) != QStringLiteral("AXCell"))
        return std::nullopt;

    SpreadsheetCellSafetyEvidence evidence;
    bool containsCell = false;
    for (const AccessibilityElement& element : m_search->elementLineage(cell, 8)) {
        const std::optional<std::vector<AccessibilityElement>> selected
            = reader.uiElementArrayAttribute(QStringLiteral("AXSelectedCells"), element, 384);
        if (!selected)
            continue;
        evidence.selectedCellCount = int(selected->size());
        containsCell = std::find(selected->cbegin(), selected->cend(), cell) != selected->cend();
        break;
    }
    const std::optional<QString> value = reader.stringAttribute(QStringLiteral("AXValue"), cell);
    evidence.isSelected = containsCell || reader.boolAttribute(QStringLiteral("AXSelected"), cell).value_or(false);
    evidence.rowSpan = spreadsheetSpan(reader.rangeAttribute(QStringLiteral("AXRowIndexRange"), cell));
    evidence.columnSpan = spreadsheetSpan(reader.rangeAttribute(QStringLiteral("AXColumnIndexRange"), cell));
    evidence.isEnabled = reader.boolAttribute(QStringLiteral("AXEnabled"), cell).value_or(false);
    const AccessibilityReply settable = reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) { return client.isAttributeSettable(cell, QStringLiteral("AXValue"), timeout); });
    evidence.isValueSettable = settable.succeeded() && settable.value.get<bool>() && *settable.value.get<bool>();
    evidence.isEmpty = value && value->isEmpty();

    // Formula: unknown unless every attribute that names one was read and held none.
    evidence.formulaState = SpreadsheetFormulaState::unknown;
    const AccessibilityReply names = reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) { return client.copyAttributeNames(cell, timeout); });
    const AccessibilityValue::List* list = names.succeeded() ? names.value.get<AccessibilityValue::List>() : nullptr;
    if (!list)
        return evidence;
    QStringList formulaAttributes;
    for (const AccessibilityValue& name : *list) {
        if (const QString* text = name.get<QString>(); text && QLocale().toLower(*text).contains(QLatin1String("formula")))
            formulaAttributes << *text;
    }
    if (formulaAttributes.isEmpty())
        return evidence;
    for (const QString& attribute : formulaAttributes) {
        const AccessibilityReply reply = reader.withExpressionFocusObservationTimeout(
            [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) { return client.copyAttributeValue(cell, attribute, timeout); });
        if (!reply.succeeded())
            return evidence;
        if (const QString* text = reply.value.get<QString>(); text && !text->trimmed().isEmpty()) {
            evidence.formulaState = SpreadsheetFormulaState::present;
            return evidence;
        }
        if (const qint64* number = reply.value.get<qint64>(); number && *number != 0) {
            evidence.formulaState = SpreadsheetFormulaState::present;
            return evidence;
        }
        if (const bool* flag = reply.value.get<bool>(); flag && *flag) {
            evidence.formulaState = SpreadsheetFormulaState::present;
            return evidence;
        }
    }
    evidence.formulaState = SpreadsheetFormulaState::absent;
    return evidence;
}

} // namespace venkal
