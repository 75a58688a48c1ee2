#pragma once

#include "clipboard-support/clipboard_read_reply.h"
#include "insertion/selection/pasteboard_ownership_claim.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class BoundedInputReadCoordinator;
class SystemPasteboard;

enum class PasteboardRestorationResult { restored, ownershipLost, failed };

// A copy of the clipboard's items, restorable only when complete and read at one change count.
struct PasteboardSnapshot {
    QList<ClipboardItemData> items;
    bool representationsAreComplete = false;
    std::int64_t captureStartChangeCount = 0;
    std::int64_t captureEndChangeCount = 0;

    // The selection the general pasteboard is on X.
    static constexpr char generalPasteboardName[] = "CLIPBOARD";
    // The selection a terminal's selected text is offered as.
    static constexpr char primarySelectionName[] = "PRIMARY";

    bool isRestorable() const { return representationsAreComplete && captureStartChangeCount == captureEndChangeCount; }
    // Same number of items, each with the same types and equal data (type order aside).
    bool hasSameItems(const QList<ClipboardItemData>& other) const;
    // The bounded capture of a write of ours, in process (SystemPasteboard::ownWrittenItem);
    // anything else on the clipboard reads as incomplete.
    static ClipboardReadReply captureInProcess(SystemPasteboard& pasteboard, bool includeString);
    // The reply's items, completeness and counts (its string is not carried).
    static PasteboardSnapshot fromReply(const ClipboardReadReply& reply);

    using ReadOperation = PasteboardReadOperation;
    // Runs the helper program through ClipboardReadProcess.
    static ReadOperation defaultReadOperation();
    // The same with the helper at `executablePath`, whatever path the read is given (tests and
    // tools run the one of their build).
    static ReadOperation helperReadOperation(const QString& executablePath);
    // The helper's read done on the calling thread instead, by the same code over an X
    // connection of its own to `displayName` (XcbClipboardSource); it stops when the read is
    // cancelled. The reply carries the plain-text string only when `includeString`.
    static ReadOperation inProcessReadOperation(const QByteArray& displayName, bool includeString);
    // The process-wide coordinator of the out-of-process reads ("com.venkal.clipboard-snapshot").
    static BoundedInputReadCoordinator& readCoordinator();
    // Waits (blocking, at most `bound`) until no read runs on that coordinator: a transfer its
    // reader is still finishing must not be cut by the process's exit, since some owners die of
    // a requestor window that goes under them. For the quit path. True when none runs.
    static bool waitForReadsToEnd(std::chrono::milliseconds bound);

    // The helper's read of the clipboard, with its change counts put on the pasteboard's own
    // count: none unless the helper saw no owner change and the count held around the run
    // (time-out, busy coordinator, cancelled token, no helper: none too).
    static QCoro::Task<std::optional<ClipboardReadReply>> readBounded(
        SystemPasteboard& pasteboard, double timeoutSeconds, ReadOperation read = {}, CancellationToken token = {});
    // The same, with the pasteboard's count read on the read's worker right before and right
    // after the helper's run (the worker keeps the pasteboard alive): the calling thread makes
    // no round trip to the server for it. On a busy desktop each such round trip cost the GUI
    // thread tens of milliseconds, inside a delivery's window.
    static QCoro::Task<std::optional<ClipboardReadReply>> readBounded(
        std::shared_ptr<SystemPasteboard> pasteboard, double timeoutSeconds, ReadOperation read = {}, CancellationToken token = {});
    // The helper's read of another selection (PRIMARY): none unless the helper saw no owner
    // change of it during its run. Its change counts are the helper's own.
    static QCoro::Task<std::optional<ClipboardReadReply>> readSelectionBounded(
        QString selectionName, double timeoutSeconds, ReadOperation read = {}, CancellationToken token = {});

    // Writes the snapshot back while `claim` still owns the clipboard (checked with the given
    // out-of-process observation, else in process), then reads it back.
    PasteboardRestorationResult restore(SystemPasteboard& pasteboard, const PasteboardOwnershipClaim& claim,
        const std::optional<PasteboardStringObservation>& verifiedObservation) const;
    QCoro::Task<PasteboardRestorationResult> restoreBounded(
        SystemPasteboard& pasteboard, PasteboardOwnershipClaim claim, ReadOperation read = {}) const;

    friend bool operator==(const PasteboardSnapshot&, const PasteboardSnapshot&) = default;
};

struct PasteboardStringObservation {
    std::int64_t captureStartChangeCount = 0;
    std::int64_t captureEndChangeCount = 0;
    std::optional<QString> string;
    bool representationsAreComplete = false;
    PasteboardPayloadFingerprint fingerprint;
    PasteboardSnapshot snapshot;

    // In process (our own payloads only).
    static PasteboardStringObservation capture(SystemPasteboard& pasteboard);
    // Through the helper; none when the bounded read gives nothing.
    static QCoro::Task<std::optional<PasteboardStringObservation>> captureBounded(
        SystemPasteboard& pasteboard, double timeoutSeconds, PasteboardSnapshot::ReadOperation read = {});
    static PasteboardStringObservation fromReply(const ClipboardReadReply& reply);

    // The stored snapshot is not compared.
    friend bool operator==(const PasteboardStringObservation& a, const PasteboardStringObservation& b)
    {
        return a.captureStartChangeCount == b.captureStartChangeCount && a.captureEndChangeCount == b.captureEndChangeCount
            && a.string == b.string && a.representationsAreComplete == b.representationsAreComplete && a.fingerprint == b.fingerprint;
    }
};

} // namespace venkal
