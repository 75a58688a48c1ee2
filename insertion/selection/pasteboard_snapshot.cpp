#include "insertion/selection/pasteboard_snapshot.h"

#include "clipboard-support/clipboard_capture_source.h"
#include "clipboard-support/xcb_clipboard_source.h"
#include "insertion/selection/bounded_input_read_coordinator.h"
#include "insertion/selection/clipboard_read_process.h"
#include "platform/input/pasteboard.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace venkal {
namespace {

constexpr double kRestoreOwnershipReadSeconds = 0.75;

// Our own write, read in process as another X client would find it; anything else on the
// clipboard cannot be listed here (the helper reads foreign payloads).
class OwnWritePasteboardSource final : public ClipboardCaptureSource {
public:
    explicit OwnWritePasteboardSource(SystemPasteboard& pasteboard) : m_pasteboard(pasteboard) { }

    std::int64_t changeCount() override { return m_pasteboard.changeCount(); }
    std::optional<QList<QStringList>> itemTypes() override
    {
        m_item = m_pasteboard.ownWrittenItem();
        if (!m_item)
            return std::nullopt;
        if (m_item->isEmpty())
            return QList<QStringList>();
        QStringList types;
        for (const auto& entry : *m_item)
            types.append(entry.first);
        return QList<QStringList>{types};
    }
    std::optional<QByteArray> data(int item, const QString& type, std::int64_t) override
    {
        if (item != 0 || !m_item)
            return std::nullopt;
        for (const auto& entry : *m_item) {
            if (entry.first == type)
                return entry.second;
        }
        return std::nullopt;
    }
    std::optional<QString> plainTextString() override
    {
        const std::optional<QList<QPair<QString, QByteArray>>> item = m_pasteboard.ownWrittenItem();
        if (!item)
            return std::nullopt;
        for (const char* type : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}) {
            for (const auto& entry : *item) {
                if (entry.first == QLatin1String(type))
                    return QString::fromUtf8(entry.second);
            }
        }
        for (const auto& entry : *item) {
            if (entry.first == QLatin1String("STRING"))
                return QString::fromLatin1(entry.second);
        }
        return std::nullopt;
    }

private:
    SystemPasteboard& m_pasteboard;
    std::optional<QList<QPair<QString, QByteArray>>> m_item;
};

ClipboardReadReply captureOwnWrite(SystemPasteboard& pasteboard, bool includeString)
{
    OwnWritePasteboardSource source(pasteboard);
    return ClipboardReadReply::capture(source, includeString);
}

// The ownership check of a restore: the verified out-of-process observation, else an
// in-process one (our own payload).
bool restoreStillOwned(SystemPasteboard& pasteboard, const PasteboardOwnershipClaim& claim,
    const std::optional<PasteboardStringObservation>& verified)
{
    if (verified) {
        return verified->representationsAreComplete && verified->captureStartChangeCount == claim.changeCount
            && verified->captureEndChangeCount == claim.changeCount && verified->fingerprint == claim.payloadFingerprint
            && pasteboard.changeCount() == claim.changeCount;
    }
    if (pasteboard.changeCount() != claim.changeCount)
        return false;
    const PasteboardStringObservation observation = PasteboardStringObservation::capture(pasteboard);
    return observation.representationsAreComplete && observation.captureStartChangeCount == claim.changeCount
        && observation.captureEndChangeCount == claim.changeCount && observation.fingerprint == claim.payloadFingerprint;
}

// The same items: same count, and per item the same types with equal data, in any order.
bool sameSnapshotItems(const QList<ClipboardItemData>& a, const QList<ClipboardItemData>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        ClipboardItemData left = a[i];
        ClipboardItemData right = b[i];
        const auto byType = [](const auto& x, const auto& y) { return x.first < y.first; };
        std::sort(left.begin(), left.end(), byType);
        std::sort(right.begin(), right.end(), byType);
        if (left != right)
            return false;
    }
    return true;
}

} // namespace

bool PasteboardSnapshot::hasSameItems(const QList<ClipboardItemData>& other) const
{
    return sameSnapshotItems(items, other);
}

ClipboardReadReply PasteboardSnapshot::captureInProcess(SystemPasteboard& pasteboard, bool includeString)
{
    return captureOwnWrite(pasteboard, includeString);
}

PasteboardSnapshot PasteboardSnapshot::fromReply(const ClipboardReadReply& reply)
{
    return PasteboardSnapshot {reply.items, reply.complete, reply.start, reply.end};
}

namespace {

std::optional<ClipboardReadReply> readThroughHelper(
    const QString& name, const QString& helper, double timeout, const CancellationToken& cancellation)
{
    return ClipboardReadProcess::read<ClipboardReadReply>({ QLatin1String(ClipboardReadReply::argument), name }, helper,
        timeout, ClipboardReadProcess::clipboardReplyByteLimit, cancellation);
}

} // namespace

PasteboardSnapshot::ReadOperation PasteboardSnapshot::defaultReadOperation()
{
    return readThroughHelper;
}

PasteboardSnapshot::ReadOperation PasteboardSnapshot::helperReadOperation(const QString& executablePath)
{
    return
        [executablePath](const QString& name, const QString&, double timeout, const CancellationToken& cancellation) {
            return readThroughHelper(name, executablePath, timeout, cancellation);
        };
}

PasteboardSnapshot::ReadOperation PasteboardSnapshot::inProcessReadOperation(
    const QByteArray& displayName, bool includeString)
{
    return [displayName, includeString](const QString& name, const QString&, double timeout,
               const CancellationToken& cancellation) -> std::optional<ClipboardReadReply> {
        const CancellationWakeDescriptor stop(cancellation);
        XcbClipboardSource source(name.toLatin1(), displayName, timeout, stop.descriptor());
        return ClipboardReadReply::capture(source, includeString);
    };
}

BoundedInputReadCoordinator& PasteboardSnapshot::readCoordinator()
{
    // Never destroyed: a helper run may still hold its worker when the process ends.
    static BoundedInputReadCoordinator* coordinator = new BoundedInputReadCoordinator(QStringLiteral("com.venkal.clipboard-snapshot"));
    return *coordinator;
}

bool PasteboardSnapshot::waitForReadsToEnd(std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (readCoordinator().isBusy()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

namespace {

// One helper run for the named selection through the process's read coordinator; none on a
// time-out, a busy coordinator, a cancelled token or without a helper. `waitSeconds` bounds the
// wait for the whole operation on the worker (by default the helper's own `timeoutSeconds`).
QCoro::Task<std::optional<ClipboardReadReply>> readSelectionThroughCoordinator(QString name, double timeoutSeconds,
    PasteboardSnapshot::ReadOperation read, CancellationToken token, std::optional<double> waitSeconds = std::nullopt)
{
    const std::optional<QString> helper = ClipboardReadProcess::helperExecutablePath();
    if (!helper)
        co_return std::nullopt;
    if (!read)
        read = PasteboardSnapshot::defaultReadOperation();
    const double timeout = timeoutSeconds;
    QCoro::Task<std::optional<std::optional<ClipboardReadReply>>> running
        = PasteboardSnapshot::readCoordinator().read<std::optional<ClipboardReadReply>>(
            waitSeconds.value_or(timeoutSeconds),
            [read, name, helper = *helper, timeout, token] { return read(name, helper, timeout, token); }, token);
    const std::optional<std::optional<ClipboardReadReply>> outcome = co_await running;
    if (!outcome || !*outcome || token.isCancelled())
        co_return std::nullopt;
    co_return **outcome;
}

// The helper counts owner changes from zero during its own run; the pasteboard's count before
// and after the run puts them on ours. Any change seen by either side is a change.
std::optional<ClipboardReadReply> onPasteboardCount(std::optional<ClipboardReadReply> reply, std::int64_t before, std::int64_t after)
{
    if (!reply || reply->start != reply->end || after != before)
        return std::nullopt;
    reply->start = before;
    reply->end = before;
    return reply;
}

} // namespace

QCoro::Task<std::optional<ClipboardReadReply>> PasteboardSnapshot::readBounded(
    SystemPasteboard& pasteboard, double timeoutSeconds, ReadOperation read, CancellationToken token)
{
    const std::int64_t expected = pasteboard.changeCount();
    QCoro::Task<std::optional<ClipboardReadReply>> reading =
        readSelectionThroughCoordinator(QLatin1String(generalPasteboardName), timeoutSeconds, std::move(read), token);
    std::optional<ClipboardReadReply> reply = co_await reading;
    if (!reply)
        co_return std::nullopt;
    co_return onPasteboardCount(std::move(reply), expected, pasteboard.changeCount());
}

QCoro::Task<std::optional<ClipboardReadReply>> PasteboardSnapshot::readBounded(
    std::shared_ptr<SystemPasteboard> pasteboard, double timeoutSeconds, ReadOperation read, CancellationToken token)
{
    if (!pasteboard)
        co_return std::nullopt;
    if (!read)
        read = defaultReadOperation();
    ReadOperation counted = [pasteboard, read = std::move(read)](const QString& name, const QString& helper, double timeout,
                                const CancellationToken& cancellation) {
        const std::int64_t before = pasteboard->changeCount();
        std::optional<ClipboardReadReply> reply = read(name, helper, timeout, cancellation);
        if (!reply)
            return reply;
        return onPasteboardCount(std::move(reply), before, pasteboard->changeCount());
    };
    // The counts' round trips run inside the wait for the worker: they get room of their own
    // (one took up to 170 ms on a busy desktop), so a helper that answers in its time is not
    // given up for them.
    constexpr double countsRoomSeconds = 0.25;
    QCoro::Task<std::optional<ClipboardReadReply>> reading = readSelectionThroughCoordinator(
        QLatin1String(generalPasteboardName), timeoutSeconds, std::move(counted), token, timeoutSeconds + countsRoomSeconds);
    co_return co_await reading;
}

QCoro::Task<std::optional<ClipboardReadReply>> PasteboardSnapshot::readSelectionBounded(
    QString selectionName, double timeoutSeconds, ReadOperation read, CancellationToken token)
{
    QCoro::Task<std::optional<ClipboardReadReply>> reading =
        readSelectionThroughCoordinator(selectionName, timeoutSeconds, std::move(read), token);
    std::optional<ClipboardReadReply> reply = co_await reading;
    if (!reply || reply->start != reply->end)
        co_return std::nullopt;
    co_return reply;
}

PasteboardRestorationResult PasteboardSnapshot::restore(SystemPasteboard& pasteboard, const PasteboardOwnershipClaim& claim,
    const std::optional<PasteboardStringObservation>& verifiedObservation) const
{
    if (!isRestorable())
        return PasteboardRestorationResult::failed;
    if (!restoreStillOwned(pasteboard, claim, verifiedObservation))
        return PasteboardRestorationResult::ownershipLost;
    // X holds one item with many targets: more cannot be written.
    if (items.size() > 1)
        return PasteboardRestorationResult::failed;
    if (!restoreStillOwned(pasteboard, claim, verifiedObservation))
        return PasteboardRestorationResult::ownershipLost;
    if (claim.changeCount == std::numeric_limits<std::int64_t>::max())
        return PasteboardRestorationResult::failed;
    // One write replaces the contents: one change. Nothing captured means no owner at all, not
    // an owner offering nothing (readers and clipboard managers take that for contents).
    const std::optional<std::int64_t> written = items.isEmpty() ? pasteboard.clear() : pasteboard.writeExactItem(items[0]);
    if (!written)
        return PasteboardRestorationResult::failed;
    if (pasteboard.changeCount() != claim.changeCount + 1)
        return PasteboardRestorationResult::failed;
    const PasteboardSnapshot readBack = fromReply(captureOwnWrite(pasteboard, false));
    const bool verified = readBack.representationsAreComplete && readBack.captureStartChangeCount == claim.changeCount + 1
        && readBack.captureEndChangeCount == claim.changeCount + 1 && sameSnapshotItems(readBack.items, items);
    return verified ? PasteboardRestorationResult::restored : PasteboardRestorationResult::failed;
}

QCoro::Task<PasteboardRestorationResult> PasteboardSnapshot::restoreBounded(
    SystemPasteboard& pasteboard, PasteboardOwnershipClaim claim, ReadOperation read) const
{
    if (!isRestorable() || pasteboard.changeCount() != claim.changeCount)
        co_return PasteboardRestorationResult::ownershipLost;
    const PasteboardSnapshot snapshot = *this;
    QCoro::Task<std::optional<PasteboardStringObservation>> observing =
        PasteboardStringObservation::captureBounded(pasteboard, kRestoreOwnershipReadSeconds, std::move(read));
    const std::optional<PasteboardStringObservation> observation = co_await observing;
    if (!observation || !observation->representationsAreComplete
        || observation->captureStartChangeCount != observation->captureEndChangeCount
        || observation->captureStartChangeCount != claim.changeCount || observation->fingerprint != claim.payloadFingerprint)
        co_return PasteboardRestorationResult::ownershipLost;
    co_return snapshot.restore(pasteboard, claim, observation);
}

PasteboardStringObservation PasteboardStringObservation::fromReply(const ClipboardReadReply& reply)
{
    PasteboardStringObservation observation;
    observation.captureStartChangeCount = reply.start;
    observation.captureEndChangeCount = reply.end;
    observation.string = reply.string;
    observation.representationsAreComplete = reply.complete;
    observation.fingerprint = PasteboardPayloadFingerprint(reply.items);
    observation.snapshot = PasteboardSnapshot::fromReply(reply);
    return observation;
}

PasteboardStringObservation PasteboardStringObservation::capture(SystemPasteboard& pasteboard)
{
    const std::int64_t start = pasteboard.changeCount();
    const PasteboardSnapshot snapshot = PasteboardSnapshot::fromReply(captureOwnWrite(pasteboard, false));
    std::optional<QString> string;
    if (snapshot.isRestorable()) {
        OwnWritePasteboardSource source(pasteboard);
        string = source.plainTextString();
    }
    const std::int64_t end = pasteboard.changeCount();
    PasteboardStringObservation observation;
    observation.captureStartChangeCount = start;
    observation.captureEndChangeCount = end;
    observation.string = string;
    observation.representationsAreComplete = snapshot.representationsAreComplete && snapshot.captureStartChangeCount == start
        && snapshot.captureEndChangeCount == end;
    observation.fingerprint = PasteboardPayloadFingerprint(snapshot.items);
    observation.snapshot = PasteboardSnapshot {snapshot.items, observation.representationsAreComplete, start, end};
    return observation;
}

QCoro::Task<std::optional<PasteboardStringObservation>> PasteboardStringObservation::captureBounded(
    SystemPasteboard& pasteboard, double timeoutSeconds, PasteboardSnapshot::ReadOperation read)
{
    QCoro::Task<std::optional<ClipboardReadReply>> reading = PasteboardSnapshot::readBounded(pasteboard, timeoutSeconds, std::move(read));
    const std::optional<ClipboardReadReply> reply = co_await reading;
    if (!reply)
        co_return std::nullopt;
    co_return fromReply(*reply);
}

} // namespace venkal
