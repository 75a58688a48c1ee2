#pragma once

#include "platform/input/pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <memory>

namespace venkal {

// Owns an X selection with fixed bytes per target and answers every other client's request
// with exactly those bytes, on an X connection and a thread of its own: no conversion of
// ours stands between what was written and what a reader gets, and a reader in this very
// process (Qt's clipboard on the GUI thread) is answered while the GUI thread waits for it.
// Data larger than one request goes with the INCR protocol. TARGETS lists TARGETS, TIMESTAMP
// and the written targets; MULTIPLE and the side-effect targets are refused.
class XSelectionOwner {
public:
    // `selectionName`: the selection's atom name ("CLIPBOARD"); `displayName` empty: $DISPLAY.
    explicit XSelectionOwner(const QByteArray& selectionName, const QByteArray& displayName = {});
    ~XSelectionOwner();
    XSelectionOwner(const XSelectionOwner&) = delete;
    XSelectionOwner& operator=(const XSelectionOwner&) = delete;

    bool isAvailable() const;

    // Takes the selection with `item` ((target, bytes) pairs; a repeated target keeps its first
    // bytes; the protocol targets are dropped). False when a target name is not Latin-1 or
    // empty, or the server did not make us the owner; nothing was taken then.
    bool take(const QList<QPair<QString, QByteArray>>& item);
    // Gives the selection up if it is still ours; false when it was not ours.
    bool release();
    // Leaves the selection with no owner at all, whoever holds it (ours included): what a
    // restore of an empty clipboard needs after another client copied onto it. False when it
    // had no owner already (nothing changes then) or the server kept an owner.
    bool leaveWithoutOwner();
    // Whether the selection's owner is our window and holds the last take (a round trip).
    bool ownsSelection();
    // Forgets the last take without a round trip: another owner of ours took the selection.
    void forget();
    // The reads of the last take's targets (not TARGETS or TIMESTAMP), in order; empty once it
    // was given up or lost.
    QList<PasteboardRead> reads() const;

    // What a write of `item` gives another reader: its targets in order, each once with its
    // first bytes, protocol targets dropped.
    static QList<QPair<QString, QByteArray>> targetsOf(const QList<QPair<QString, QByteArray>>& item);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace venkal
