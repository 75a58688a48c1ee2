#pragma once

#include "insertion/focus/external_focus_snapshot.h"

#include <QDateTime>

#include <variant>

namespace venkal {

// The selection a voice command captured when it started, to be replaced by its result only
// while it is still the same selection of the same field.
struct VoiceSelectionReplacementIntent {
    // A selection as a numeric range, or as an opaque marker-range signature.
    using Lease = std::variant<AccessibilityRange, QString>;

    QDateTime capturedAt;
    ExternalFocusSnapshot sourceSnapshot;
    Lease lease;
    std::optional<QString> selectedTextDigest;

    bool operator==(const VoiceSelectionReplacementIntent&) const = default;

    // SHA-256 of the UTF-8 text in lowercase hexadecimal; absent for absent text.
    static std::optional<QString> selectionDigest(const std::optional<QString>& text);
};

} // namespace venkal
