#pragma once

#include <QString>
#include <QUuid>

#include <cstdint>

namespace venkal {

// Names the exact place a selection was read from: current only while the same process, focused
// element, window and selected range hold, and no later lease was captured.
struct ClipboardSelectionTargetLease {
    QUuid id;
    std::int32_t processID = 0;
    friend bool operator==(const ClipboardSelectionTargetLease&, const ClipboardSelectionTargetLease&) = default;
};

// One accessibility probe of the selection: a non-blank selected text, a bare caret, or
// nothing usable.
struct SelectedTextProbeResult {
    enum class Kind { selected, noSelection, unavailable };
    Kind kind = Kind::unavailable;
    QString text;
    friend bool operator==(const SelectedTextProbeResult&, const SelectedTextProbeResult&) = default;
};

} // namespace venkal
