#pragma once

#include "insertion/focus/accessibility_reader.h"
#include "insertion/writer/correction_observation_runtime_target.h"
#include "platform/access/accessibility_value.h"

#include <functional>
#include <optional>

namespace venkal {

class ExpressionProtectionAssessor;
class FocusTargetSearch;
struct FocusedExternalTarget;
struct TextInjectorConfiguration;

// A field proven, a moment ago, to take a direct replacement of its selection: the element,
// its selection and its length then, and the identity correction learning reads it under.
struct SelectedTextAXWriteTarget {
    AccessibilityElement element;
    AccessibilityRange selectedRange;
    qint64 characterCount = 0;
    CorrectionObservationRuntimeTargetCapability runtimeTarget;

    bool operator==(const SelectedTextAXWriteTarget&) const = default;
};

// What the proof reads through: the injector's reader (its deadline and budget), its search
// (web content), the protection verdict, the fixed per-application sets and the runtime
// identity of a target.
struct SelectedTextAXWriteTargetSources {
    AccessibilityReader* reader = nullptr;
    FocusTargetSearch* search = nullptr;
    ExpressionProtectionAssessor* protection = nullptr;
    const TextInjectorConfiguration* configuration = nullptr;
    // By default `correctionObservationRuntimeCapability`.
    std::function<std::optional<CorrectionObservationRuntimeTargetCapability>(const FocusedExternalTarget&, const TargetToken&)>
        runtimeCapability;
};

// The longest selection the proof reads back; a longer one is never replaced this way.
inline constexpr qint64 selectedTextAXWriteReadLimit = 4096;

// The field as a direct selection write would find it, or nothing when any check fails: only
// a proven editable text field or area of an ordinary, non-web, non-paste-preferred
// application whose selected text is settable, whose selection lies inside its text and can be
// read back within the earlier of the reader's deadline and `budget`. The reader's deadline is
// back to what it was on return.
std::optional<SelectedTextAXWriteTarget> selectedTextAXWriteTarget(const SelectedTextAXWriteTargetSources& sources,
    const FocusedExternalTarget& target, const TargetToken& token, ExpressionFocusObservationBudget budget);

} // namespace venkal
