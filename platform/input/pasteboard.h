#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace venkal {

// Gives the data of a declaration of ours when some application reads it, and hears when the
// clipboard passes to another owner. Called on the GUI thread.
class PasteboardOwner {
public:
    virtual ~PasteboardOwner();
    // One read of `mimeType` by some application (this one included).
    virtual QByteArray dataForType(const QString& mimeType) = 0;
    // Another owner took the clipboard over, or a later write of ours replaced this
    // declaration. Called once; no read reaches the owner after it.
    virtual void pasteboardChangedOwner() = 0;
};

// One read of what we put on the clipboard.
struct PasteboardRead {
    QString mimeType;
    // CLOCK_MONOTONIC, nanoseconds.
    std::uint64_t uptimeNanoseconds = 0;

    friend bool operator==(const PasteboardRead&, const PasteboardRead&) = default;
};

// The desktop's clipboard (CLIPBOARD on X11) with a change count: every change of owner,
// ours included, raises it by one, so a write of ours raises it by exactly one when nobody
// else wrote in between. Writes belong to the GUI thread; the change count may be read from
// any thread.
class SystemPasteboard {
public:
    // The change count of a clipboard whose changes cannot be observed: callers treat it as
    // "unavailable", never as a count that can advance.
    static constexpr std::int64_t kUnavailableChangeCount = std::numeric_limits<std::int64_t>::max();

    virtual ~SystemPasteboard();

    // Owner changes seen so far, after a round trip that makes every change made before this
    // call visible. kUnavailableChangeCount when changes cannot be observed.
    virtual std::int64_t changeCount() = 0;

    // Owner changes whose notices have already reached us, without a round trip: never ahead of
    // changeCount(), behind it by the changes still on their way. For a loop that looks again
    // and again, where a round trip at each look would keep the GUI thread waiting on the
    // server; whatever such a loop concludes from an unchanged count it confirms with
    // changeCount() first. By default the count after a round trip.
    virtual std::int64_t arrivedChangeCount() { return changeCount(); }

    // Takes the clipboard with `mimeTypes` whose data `owner` gives on each read (the data is
    // never produced unless someone reads it). Returns the change count right after, or none
    // when the clipboard could not be taken (the owner is then never called).
    virtual std::optional<std::int64_t> declareTypes(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner) = 0;

    // Takes the clipboard with the given (type, data) pairs, in that order, as one item.
    // Returns the change count right after, or none when the clipboard could not be taken.
    // "text/plain" stands for plain text in every form the desktop knows (on X, also
    // UTF8_STRING, STRING and TEXT where the item gives none of them).
    virtual std::optional<std::int64_t> writeItem(const QList<QPair<QString, QByteArray>>& item) = 0;

    // Like writeItem, but a reader finds exactly the given types with their bytes and nothing
    // made from them: what a restore of another owner's contents needs to read back equal.
    virtual std::optional<std::int64_t> writeExactItem(const QList<QPair<QString, QByteArray>>& item) { return writeItem(item); }

    // Empties the clipboard, so that it holds nothing: gives it up while it is ours, or takes it
    // from whoever holds it now (a restore of an empty clipboard after a copy we asked for).
    // Returns the change count right after, or none when it held nothing already or did not
    // happen.
    virtual std::optional<std::int64_t> clear() = 0;

    // Whether what we last declared or wrote is still on the clipboard.
    virtual bool ownsContents() = 0;

    // The reads of what we last declared or wrote, in order; empty once another owner took
    // over.
    virtual QList<PasteboardRead> readsOfOwnContents() const = 0;

    // What another application reading the clipboard finds, while the contents are a write of
    // ours (writeItem): the targets it lists, in order, with their data, exactly as that reader
    // sees them (no reads are made or recorded); no pairs while the clipboard is still as our
    // clear() left it. None for a declaration (its data is made only on a read) or when the
    // clipboard is not ours.
    virtual std::optional<QList<QPair<QString, QByteArray>>> ownWrittenItem() = 0;

    // Makes what a write needs ready before the first one (a connection, a thread), so that a
    // write inside a delivery's window pays for none of it. Where the writes are made ready
    // (a recording's start), never on a path the window waits for.
    virtual void prepareForWrites() { }
};

} // namespace venkal
