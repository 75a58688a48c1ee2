#pragma once

#include "insertion/writeback/identity/protection_assessment.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

namespace venkal {

// Where a piece of target evidence came from.
enum class TargetEvidenceSource { axFocus, axHitTest, compatibility };
template <> struct WritebackRawValues<TargetEvidenceSource> {
    static constexpr std::array<const char*, 3> names { "ax_focus", "ax_hit_test", "compatibility" };
};

enum class TargetSurfaceKind {
    textField,
    textArea,
    contentEditable,
    // addressable only as the receiver of a system paste in the frontmost window
    currentFrontmostPasteReceiver,
    // a composer qualified only weakly (a compatibility subject and the last interaction)
    weakComposer,
    spreadsheetCell,
    // the frame around inputs: a window, application or grouping element
    shell,
    nonInput,
};
template <> struct WritebackRawValues<TargetSurfaceKind> {
    static constexpr std::array<const char*, 8> names { "text_field", "text_area", "contenteditable",
        "current_frontmost_paste_receiver", "weak_composer", "spreadsheet_cell", "shell", "non_input" };
};

enum class EditableState { confirmed, contradicted, unknown };
template <> struct WritebackRawValues<EditableState> {
    static constexpr std::array<const char*, 3> names { "confirmed", "contradicted", "unknown" };
};

// How a write into the surface can later be observed.
enum class ExpectedDeltaCapability { boundedRange, valueOrRange, notificationOnly, cellValue, none };
template <> struct WritebackRawValues<ExpectedDeltaCapability> {
    static constexpr std::array<const char*, 5> names { "bounded_range", "value_or_range", "notification_only",
        "cell_value", "none" };
};

enum class WriteChannel { axSelectedText, axValue, nativePaste, keyboardTyping, axCellValue };
template <> struct WritebackRawValues<WriteChannel> {
    static constexpr std::array<const char*, 5> names { "ax_selected_text", "ax_value", "native_paste",
        "keyboard_typing", "ax_cell_value" };
};

enum class TargetDisqualifier {
    venkalOwned,
    bareWindow,
    shellControl,
    nonInput,
    staleProvider,
    processMismatch,
    windowMismatch,
    surfaceMismatch,
    supersededInteraction,
    adapterRevalidationRequired,
    effectLedgerUnavailable,
};
template <> struct WritebackRawValues<TargetDisqualifier> {
    static constexpr std::array<const char*, 11> names { "venkal_owned", "bare_window", "shell_control", "non_input",
        "stale_provider", "process_mismatch", "window_mismatch", "surface_mismatch", "superseded_interaction",
        "adapter_revalidation_required", "effect_ledger_unavailable" };
};

// A sign, found while observing, that the focus picture is not coherent.
enum class FocusContradiction { differentProcess, differentWindow, differentSurface, shellFocus, staleProvider, protectedPurpose };
template <> struct WritebackRawValues<FocusContradiction> {
    static constexpr std::array<const char*, 6> names { "different_process", "different_window", "different_surface",
        "shell_focus", "stale_provider", "protected_purpose" };
};

enum class SpreadsheetFormulaState { absent, present, unknown };
template <> struct WritebackRawValues<SpreadsheetFormulaState> {
    static constexpr std::array<const char*, 3> names { "absent", "present", "unknown" };
};

// The kind of the user's last interaction anchor (stored as the case name).
enum class WritebackInteractionKind { mouseDown, keyDown };

inline size_t qHash(WriteChannel value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(TargetDisqualifier value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(FocusContradiction value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }

// Where the evidence is on screen; every rectangle in one screen coordinate space.
struct TargetGeometryEvidence {
    std::optional<QRectF> surfaceFrame;
    std::optional<QRectF> windowFrame;
    std::optional<QPointF> interactionLocation;
    std::optional<WritebackInteractionKind> interactionKind;

    bool operator==(const TargetGeometryEvidence&) const = default;
};

// What a weak qualification was granted to.
struct WeakQualificationSubject {
    std::optional<QString> bundleIdentifier;
    std::optional<QString> normalizedHost;
    std::optional<QString> productVersion;
    std::optional<QString> browserFamily;
    std::optional<QString> adapterID;

    bool operator==(const WeakQualificationSubject&) const = default;
};

// What is known about a spreadsheet cell that would be written; travels to the classifier.
struct SpreadsheetCellSafetyEvidence {
    bool isSelected = false;
    std::optional<int> selectedCellCount;
    std::optional<int> rowSpan;
    std::optional<int> columnSpan;
    bool isEnabled = false;
    bool isValueSettable = false;
    bool isEmpty = false;
    SpreadsheetFormulaState formulaState = SpreadsheetFormulaState::unknown;

    bool operator==(const SpreadsheetCellSafetyEvidence&) const = default;
};

// One candidate place to write, with everything the observer knows about it.
struct TargetEvidence {
    TargetEvidenceSource source = TargetEvidenceSource::axFocus;
    WritebackProcessIdentity processIdentity;
    WritebackWindowToken windowToken;
    WritebackSurfaceToken surfaceToken;
    TargetSurfaceKind surfaceKind = TargetSurfaceKind::nonInput;
    EditableState editableState = EditableState::unknown;
    ExpectedDeltaCapability expectedDeltaCapability = ExpectedDeltaCapability::none;
    QSet<WriteChannel> acceptedWriteChannels;
    ProtectionAssessment protectionAssessment = ProtectionAssessment::unknown;
    // Present for weakly qualified composers.
    std::optional<quint64> interactionEpoch;
    QSet<TargetDisqualifier> disqualifiers;
    std::optional<QString> adapterID;
    std::optional<TargetGeometryEvidence> geometryEvidence;
    std::optional<WeakQualificationSubject> qualificationSubject;
    std::optional<SpreadsheetCellSafetyEvidence> spreadsheetCellSafety;

    // Confirmed editable, ordinary protection (no weaker), no disqualifier, an input kind.
    bool isCurrentEditableTargetCandidate() const;
    // A bare paste receiver of the focused element, exactly as the paste-receiver lookup
    // reports one: anything more specific about it means it is something else.
    bool isCurrentFrontmostPasteReceiverCandidate() const;

    bool operator==(const TargetEvidence&) const = default;
};

} // namespace venkal
