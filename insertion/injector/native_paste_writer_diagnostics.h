#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"
#include "insertion/writeback/target/focus_observation.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace venkal {

// The stage at which the native paste writer refused a write.
enum class NativePasteWriterRejectionPoint {
    unsupportedOperation,
    transportLease,
    cancelled,
    initialTarget,
    clipboardOwnership,
    effectPreparation,
    effectPrecondition,
    typingPreparation,
    typingPrecondition,
};
template <> struct WritebackRawValues<NativePasteWriterRejectionPoint> {
    static constexpr std::array<const char*, 9> names { "unsupported_operation", "transport_lease", "cancelled",
        "initial_target", "clipboard_ownership", "effect_preparation", "effect_precondition", "typing_preparation",
        "typing_precondition" };
};

// The state of the pasteboard snapshot taken before the result is published.
enum class NativePasteClipboardSnapshotOutcome { captured, unavailable, incomplete };
template <> struct WritebackRawValues<NativePasteClipboardSnapshotOutcome> {
    static constexpr std::array<const char*, 3> names { "captured", "unavailable", "incomplete" };
};

// Why a native paste turned into typing.
enum class NativePasteTypingFallbackReason {
    clipboardSnapshotUnavailable,
    clipboardSnapshotIncomplete,
    keyboardLayoutUnavailable,
    pasteChordUnavailable,
    clipboardPublishFailed,
};
template <> struct WritebackRawValues<NativePasteTypingFallbackReason> {
    static constexpr std::array<const char*, 5> names { "clipboard_snapshot_unavailable", "clipboard_snapshot_incomplete",
        "keyboard_layout_unavailable", "paste_chord_unavailable", "clipboard_publish_failed" };
};

// The role class of the focused element that receives a paste.
enum class NativePasteReceiverRole {
    textField,
    textArea,
    comboBox,
    webArea,
    group,
    scrollArea,
    button,
    list,
    table,
    outline,
    staticText,
    window,
    application,
    other,
    unreadable,
};
template <> struct WritebackRawValues<NativePasteReceiverRole> {
    static constexpr std::array<const char*, 15> names { "text_field", "text_area", "combo_box", "web_area", "group",
        "scroll_area", "button", "list", "table", "outline", "static_text", "window", "application", "other",
        "unreadable" };
};

inline size_t qHash(NativePasteWriterRejectionPoint value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(NativePasteClipboardSnapshotOutcome value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(NativePasteTypingFallbackReason value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }
inline size_t qHash(NativePasteReceiverRole value, size_t seed = 0) { return ::qHash(static_cast<int>(value), seed); }

// Only a role read from the frontmost process's own focus is classified; anything else (our
// own focus, another process, nothing readable) says nothing about the receiver.
NativePasteReceiverRole classifyNativePasteReceiverRole(SystemPasteFocusOwner owner, const std::optional<QString>& focusedRole);

// Where and why one native paste stopped; written by the writer, one per request, and kept
// after the writeback finishes so that the receipt can still report it.
struct NativePasteWriterDiagnostics {
    std::optional<NativePasteWriterRejectionPoint> rejectionPoint;
    std::optional<NativePasteClipboardSnapshotOutcome> clipboardSnapshot;
    std::optional<NativePasteTypingFallbackReason> typingFallbackReason;
    std::optional<qint64> pasteReceiptLatencyMilliseconds;
    std::optional<bool> eagerReaderObserved;
    std::optional<qint64> clipboardHoldMilliseconds;
    std::optional<QString> clipboardPublish;
    std::optional<qint64> clipboardCountDelta;
    std::optional<NativePasteReceiverRole> receiverRole;

    bool operator==(const NativePasteWriterDiagnostics&) const = default;
};

} // namespace venkal
