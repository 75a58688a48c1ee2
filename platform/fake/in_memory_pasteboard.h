#pragma once

#include "platform/input/pasteboard.h"

#include <QHash>

#include <atomic>
#include <thread>

namespace venkal {

// A clipboard in memory with the desktop's counting rule: every change of owner raises the
// change count by one. A test plays the other applications: it reads, copies, or makes the
// count unavailable.
class InMemoryPasteboard final : public SystemPasteboard {
public:
    ~InMemoryPasteboard() override;

    std::int64_t changeCount() override;
    std::int64_t arrivedChangeCount() override;
    std::optional<std::int64_t> declareTypes(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner) override;
    std::optional<std::int64_t> writeItem(const QList<QPair<QString, QByteArray>>& item) override;
    std::optional<std::int64_t> clear() override;
    bool ownsContents() override { return m_ours; }
    QList<PasteboardRead> readsOfOwnContents() const override { return m_ours ? m_reads : QList<PasteboardRead>{}; }
    std::optional<QList<QPair<QString, QByteArray>>> ownWrittenItem() override;
    void prepareForWrites() override { ++m_preparedForWrites; }
    // How often the writes' connections were asked to be made ready.
    int preparedForWrites() const { return m_preparedForWrites; }

    // Another application reads `mimeType`: the owner's data for a declaration of ours, the
    // copied bytes otherwise; empty when the type is not there.
    QByteArray readAsOtherApplication(const QString& mimeType, std::uint64_t uptimeNanoseconds = 0);
    // Another application copies `item`: ours is replaced (its owner hears of it).
    void copyAsOtherApplication(const QList<QPair<QString, QByteArray>>& item);
    // The (type, data) pairs on the clipboard now, as another application reads them (a
    // declaration's data is asked of its owner, and counts as a read).
    QList<QPair<QString, QByteArray>> itemAsOtherApplication();
    // The types on the clipboard now, in order.
    QStringList types() const { return m_types; }
    // Writes of ours fail while refused (another client holds the clipboard with a later time).
    void setRefuseWrites(bool refuse) { m_refuseWrites = refuse; }
    // The change count as the desktop reports it, for the unavailable and overflow cases.
    void setChangeCount(std::int64_t count) { m_changeCount = count; m_arrivedCount = count; }
    // While held, another application's copy reaches the count, and our last owner, only
    // through a round trip (changeCount()), as notices still on their way do; our own writes
    // arrive at once.
    void setHoldArrivals(bool hold) { m_holdArrivals = hold; }
    // Round trips made for the count (calls of changeCount()), from any thread.
    int changeCountRoundTrips() const { return m_roundTrips.load(); }
    // Those of them made on the thread that made this pasteboard (a test's GUI thread).
    int changeCountRoundTripsOnItsOwnThread() const { return m_ownThreadRoundTrips.load(); }

private:
    // The last owner hears of the change now, or (`toldAtOnce` false) at the next round trip.
    void replaceContents(bool toldAtOnce = true);

    // Read by a clipboard read's worker while the test's thread copies (the reads that count on
    // their worker).
    std::atomic<std::int64_t> m_changeCount = 0;
    std::atomic<std::int64_t> m_arrivedCount = 0;
    bool m_holdArrivals = false;
    std::atomic<int> m_roundTrips = 0;
    std::atomic<int> m_ownThreadRoundTrips = 0;
    std::thread::id m_ownThread = std::this_thread::get_id();
    QStringList m_types;
    QHash<QString, QByteArray> m_data;
    std::shared_ptr<PasteboardOwner> m_owner;
    // Replaced by a copy whose notice is held: told at the next round trip.
    std::shared_ptr<PasteboardOwner> m_untoldOwner;
    QList<PasteboardRead> m_reads;
    bool m_ours = false;
    // Emptied by clear() and unchanged since: reads find no item.
    bool m_clearedByUs = false;
    bool m_refuseWrites = false;
    int m_preparedForWrites = 0;
};

} // namespace venkal
