#pragma once

#include "clipboard-support/clipboard_read_reply.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace venkal {

class SystemPasteboard;
struct PasteboardSnapshot;

// The SHA-256 of a payload's canonical form: item count; per item its index and its (type,
// data) pairs sorted by type, each length-prefixed (64-bit big-endian). The type order inside
// an item does not matter; the item order does.
struct PasteboardPayloadFingerprint {
    QByteArray digest;

    PasteboardPayloadFingerprint() = default;
    explicit PasteboardPayloadFingerprint(const QList<ClipboardItemData>& items);
    friend bool operator==(const PasteboardPayloadFingerprint&, const PasteboardPayloadFingerprint&) = default;
};

// One look at the clipboard: change counts around it, its plain-text string, its items.
struct PasteboardStringObservation;
class CancellationToken;

// (pasteboard name, helper path, time-out, the read's cancellation) -> the helper's reply.
// The cancellation is the waiter's token: a read given up should stop its work.
using PasteboardReadOperation = std::function<std::optional<ClipboardReadReply>(
    const QString&, const QString&, double, const CancellationToken&)>;

// Proof of what the clipboard must hold for it to still be the one we wrote or caused: the
// change count and the payload's fingerprint at it.
struct PasteboardOwnershipClaim {
    std::int64_t changeCount = 0;
    PasteboardPayloadFingerprint payloadFingerprint;

    // In process: only for payloads of our own writing.
    bool stillOwns(SystemPasteboard& pasteboard) const;
    // Out of process, through the helper, within `timeoutSeconds`.
    // `read`: the helper's read; empty for the default.
    QCoro::Task<bool> stillOwnsBounded(
        SystemPasteboard& pasteboard, double timeoutSeconds, PasteboardReadOperation read = {}) const;

    friend bool operator==(const PasteboardOwnershipClaim&, const PasteboardOwnershipClaim&) = default;
};

} // namespace venkal
