#pragma once

#include "platform/access/accessibility_element.h"
#include "platform/access/accessibility_value.h"

#include <QString>

#include <optional>
#include <vector>

namespace venkal {

class AccessibilityReader;

// One fact about the surroundings of a paste receiver. An unreadable fact is `unavailable`,
// never `clear`: only what the element positively shows may let a paste through.
enum class CurrentFrontmostPasteReceiverSafetyFact { clear, veto, unavailable };

struct CurrentFrontmostPasteReceiverLineageNode {
    QString role;
    std::optional<QString> subrole;
    bool isExpectedWindow = false;

    bool operator==(const CurrentFrontmostPasteReceiverLineageNode&) const = default;
};

// Why the walk up the parents stopped.
enum class CurrentFrontmostPasteReceiverLineageTermination { reachedExpectedWindow, parentUnavailable, cycle, depthLimit, attributeUnreadable };

// A spreadsheet cell lives in a table row by nature: its lineage may show them.
enum class CurrentFrontmostPasteReceiverLineageProfile { standard, spreadsheetCell };

enum class CurrentFrontmostPasteReceiverSelectionAssessment { caret, selection, unavailable };

struct CurrentFrontmostPasteReceiverOptionalRoleRead {
    enum class Kind { value, absent, unavailable } kind = Kind::unavailable;
    QString value;

    bool operator==(const CurrentFrontmostPasteReceiverOptionalRoleRead&) const = default;
};

struct CurrentFrontmostPasteReceiverLineage {
    CurrentFrontmostPasteReceiverSafetyFact fact = CurrentFrontmostPasteReceiverSafetyFact::unavailable;
    std::vector<AccessibilityElement> elements;
};

namespace CurrentFrontmostPasteReceiverLineagePolicy {
inline constexpr int maximumNodes = 64;
CurrentFrontmostPasteReceiverSafetyFact assessment(const std::vector<CurrentFrontmostPasteReceiverLineageNode>& nodes,
    CurrentFrontmostPasteReceiverLineageTermination termination, CurrentFrontmostPasteReceiverLineageProfile profile);
}

namespace CurrentFrontmostPasteReceiverAttributePolicy {
// A Boolean that vetoes when true: absent or unsupported is clear, any other failure unavailable.
CurrentFrontmostPasteReceiverSafetyFact affirmativeNegativeBooleanFact(const AccessibilityReply& reply);
}

namespace CurrentFrontmostPasteReceiverOptionalRolePolicy {
CurrentFrontmostPasteReceiverOptionalRoleRead read(const AccessibilityReply& reply);
}

// The reads behind the facts, each one budgeted message through `reader`.
CurrentFrontmostPasteReceiverLineage currentFrontmostPasteReceiverFocusedLineage(AccessibilityReader& reader,
    const AccessibilityElement& focused, const AccessibilityElement& expectedWindow, CurrentFrontmostPasteReceiverLineageProfile profile);
// Minimized and modal windows veto.
CurrentFrontmostPasteReceiverSafetyFact currentFrontmostPasteReceiverWindowStateFact(
    AccessibilityReader& reader, const AccessibilityElement& window);
CurrentFrontmostPasteReceiverSelectionAssessment currentFrontmostPasteReceiverSelectionAssessment(
    AccessibilityReader& reader, const AccessibilityElement& element);

// A full value that inserts `inserted` over `selected` of `existing`, and where the caret ends.
struct TextInsertionSafetyPlan {
    QString text;
    qint64 caretLocation = 0;

    bool operator==(const TextInsertionSafetyPlan&) const = default;
};

namespace TextInsertionSafetyPolicy {
std::optional<TextInsertionSafetyPlan> plan(const QString& existing, AccessibilityRange selected, const QString& inserted);
}

} // namespace venkal
