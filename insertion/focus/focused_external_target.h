#pragma once

#include "insertion/focus/external_focus_snapshot.h"
#include "platform/access/accessibility_element.h"

#include <optional>

namespace venkal {

// How a target was found: a proven editable element, the focused element used without proof,
// the window (written by window-level paste or typing), or whatever takes a paste in the
// frontmost application when the write happens.
enum class ExternalTargetMode { editableCandidate, focusedFallback, windowFallback, currentFrontmostPasteReceiver };

QString rawText(ExternalTargetMode mode);

// The resolved target of one capture: the elements to write into and to read back, and the
// record of the field taken with them.
struct FocusedExternalTarget {
    std::optional<qint32> appPID;
    std::optional<QString> appBundleIdentifier;
    std::optional<QString> appName;
    AccessibilityElement appElement;
    // Where the search started: the focused element, or the focused window when there was none.
    AccessibilityElement focusedElement;
    std::optional<AccessibilityElement> windowElement;
    AccessibilityElement editableElement;
    AccessibilityElement verificationElement;
    ExternalTargetMode targetMode = ExternalTargetMode::editableCandidate;
    ExternalFocusSnapshot snapshot;

    bool operator==(const FocusedExternalTarget&) const = default;

    FocusedExternalTarget withEditabilityConfirmation(bool confirmed) const
    {
        FocusedExternalTarget copy = *this;
        copy.snapshot.editabilityConfirmed = confirmed;
        return copy;
    }
    FocusedExternalTarget withInteractionAnchorQualification(bool qualified) const
    {
        FocusedExternalTarget copy = *this;
        copy.snapshot.interactionAnchorQualified = qualified;
        return copy;
    }
};

// The proof that a field takes a direct value write: the field, the element read back, and
// its value and selection when the proof was taken.
struct DirectWriteTarget {
    AccessibilityElement element;
    AccessibilityElement verificationElement;
    QString currentValue;
    AccessibilityRange selectedRange;

    bool operator==(const DirectWriteTarget&) const = default;
};

} // namespace venkal
