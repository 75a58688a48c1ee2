#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QHashFunctions>
#include <QSet>
#include <QString>

#include <optional>

namespace venkal {

enum class InputCapabilityClass {
    selectedTextAXQualified,
    pasteReadable,
    pasteOpaque,
    systemPasteObservable,
    strongAXText,
    observableAXPasteText,
    targetBoundNativePasteText,
    currentFrontmostPasteReceiver,
    interactionBoundWeakText,
    strongSpreadsheetCell,
    ineligible,
};
template <> struct WritebackRawValues<InputCapabilityClass> {
    static constexpr std::array<const char*, 11> names { "selected_text_ax_qualified", "paste_readable", "paste_opaque",
        "system_paste_observable", "strong_ax_text", "observable_ax_paste_text", "target_bound_native_paste_text",
        "current_frontmost_paste_receiver", "interaction_bound_weak_text", "strong_spreadsheet_cell", "ineligible" };
};

enum class WriteStrategy { axSelectedText, axValue, nativePaste, keyboardTyping, axCellValue };
template <> struct WritebackRawValues<WriteStrategy> {
    static constexpr std::array<const char*, 5> names { "ax_selected_text", "ax_value", "native_paste",
        "keyboard_typing", "ax_cell_value" };
};

enum class ConfirmationPolicy { strongExpectedDelta, qualifiedSoft, none };
template <> struct WritebackRawValues<ConfirmationPolicy> {
    static constexpr std::array<const char*, 3> names { "strong_expected_delta", "qualified_soft", "none" };
};

// What the target must still show when the write is committed.
enum class CommitEvidenceRequirement { sameProcess, sameWindow, sameSurface, ordinaryProtection, noKnownProtectedSignal, sameInteractionEpoch };
template <> struct WritebackRawValues<CommitEvidenceRequirement> {
    static constexpr std::array<const char*, 6> names { "same_process", "same_window", "same_surface",
        "ordinary_protection", "no_known_protected_signal", "same_interaction_epoch" };
};

inline size_t qHash(CommitEvidenceRequirement value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(WriteStrategy value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }

struct WeakQualificationMetadata {
    std::optional<QString> qualificationID;
    bool isEnabled = false;

    bool operator==(const WeakQualificationMetadata&) const = default;
};

// The classifier's verdict for one resolved target: how to write it and how to confirm.
// The class is ineligible, or the strategy absent, when the target cannot be written.
struct CapabilityDescriptor {
    InputCapabilityClass capabilityClass = InputCapabilityClass::ineligible;
    std::optional<WriteStrategy> writeStrategy;
    ConfirmationPolicy confirmationPolicy = ConfirmationPolicy::none;
    QSet<CommitEvidenceRequirement> requiredCommitEvidence;
    WeakQualificationMetadata weakQualification;

    bool isWritable() const { return capabilityClass != InputCapabilityClass::ineligible && writeStrategy.has_value(); }

    bool operator==(const CapabilityDescriptor&) const = default;
};

} // namespace venkal
