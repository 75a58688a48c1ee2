#pragma once

#include "insertion/selection/pasteboard_snapshot.h"
#include "platform/input/pasteboard.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class SyntheticKeyboard;

// Whether the target read the promised text after the paste chord.
enum class PasteReceiptState { received, notObserved, unavailable };
QString pasteReceiptStateRawValue(PasteReceiptState state);

enum class PasteboardPublishOutcome { published, publishedCountSkipped, snapshotStale, unavailable, ownershipLostAfterPublish };
QString pasteboardPublishOutcomeRawValue(PasteboardPublishOutcome outcome);

// The owner of a promised text: it makes the text only when someone reads a text type, and
// counts each such read (before arming: early reads; after: receipts). Markers and other
// types answer empty data and are no receipts. GUI thread.
class PasteboardPasteReceiptProvider final : public PasteboardOwner, public std::enable_shared_from_this<PasteboardPasteReceiptProvider> {
public:
    using Clock = std::function<std::uint64_t()>;
    explicit PasteboardPasteReceiptProvider(QString text, Clock clock = {});

    QByteArray dataForType(const QString& mimeType) override;
    void pasteboardChangedOwner() override;

    const QString text;
    const Clock clock;
    std::optional<std::uint64_t> armedAtUptimeNanoseconds;
    QList<std::uint64_t> receiptUptimes;
    int preArmReadCount = 0;
    bool ownershipLost = false;

    // Providers still answering for a promise; each leaves on release().
    static int liveCount();
    static bool isLive(const PasteboardPasteReceiptProvider* provider);
    void enterLive();
    void release();
};

struct PasteboardPromiseOwnership {
    std::int64_t changeCount = 0;
    std::shared_ptr<PasteboardPasteReceiptProvider> provider;
    PasteboardSnapshot replacedSnapshot;
};

struct PasteboardPromisePublication {
    enum class Kind { published, publishedCountSkipped, snapshotStale, unavailable };
    Kind kind = Kind::unavailable;
    std::optional<PasteboardPromiseOwnership> ownership;
    std::int64_t countDelta = 0;
};

// Puts a result on the clipboard as a promise and gives the user's clipboard back afterwards,
// only while the promise is still ours.
class PasteboardPromiseTransport {
public:
    PasteboardPromiseTransport() = delete;

    // The types a promise declares: the plain text (Qt offers it as UTF8_STRING, STRING and
    // TEXT too), then the markers clipboard managers read, the concealed one also as KDE's.
    static QStringList promiseTypes();
    static bool isTextType(const QString& type);
    // The markers alone, with the data each one carries: whatever Venkal puts on the
    // clipboard for a moment of its own (a promise, a placeholder) carries them, so clipboard
    // histories neither keep nor show it.
    static QList<QPair<QString, QByteArray>> clipboardHistoryMarks();

    static PasteboardPromisePublication publish(const QString& text, SystemPasteboard& pasteboard, const PasteboardSnapshot& replacing);
    static std::optional<PasteboardPromiseOwnership> republishIfMaterialized(
        const PasteboardPromiseOwnership& ownership, const QString& text, SystemPasteboard& pasteboard);
    static PasteboardRestorationResult restore(
        const PasteboardSnapshot& snapshot, SystemPasteboard& pasteboard, const PasteboardPromiseOwnership& ownership);
};

// The paste chord: Control (with Shift for terminals) around the layout's paste key, 10 ms
// apart. Every key that went down comes up on every path.
struct PasteChord {
    std::vector<std::uint16_t> heldKeyCodes;
    std::uint16_t pasteKeyCode = 0;

    static std::optional<PasteChord> make(SyntheticKeyboard& keyboard, std::uint16_t pasteKeyCode, bool terminal);
    // Presses it on the calling thread, `beforePasteKeyDown` just before the paste key goes
    // down; the uptime (CLOCK_MONOTONIC ns) after the last release, none when an event failed.
    std::optional<std::uint64_t> press(SyntheticKeyboard& keyboard, const std::function<void()>& beforePasteKeyDown) const;
};

} // namespace venkal
