#include "dictation/pipeline/opaque_text_pasteboard_copy.h"

#include "platform/input/pasteboard.h"

#include <QLoggingCategory>

#include <limits>

Q_LOGGING_CATEGORY(lcOpaqueTextCopy, "venkal.pipeline.copy")

namespace venkal {

namespace {

std::optional<std::int64_t> writeOpaquePlainText(SystemPasteboard& pasteboard, const QByteArray& utf8)
{
    return pasteboard.writeItem({ { QLatin1String(OpaqueTextPasteboardCopy::plainTextType), utf8 } });
}

} // namespace

QCoro::Task<bool> OpaqueTextPasteboardCopy::copy(std::shared_ptr<SystemPasteboard> pasteboard, QString text)
{
    QCoro::Task<bool> copying = copy(std::move(pasteboard), std::move(text), Options {});
    co_return co_await std::move(copying);
}

QCoro::Task<bool> OpaqueTextPasteboardCopy::copy(std::shared_ptr<SystemPasteboard> pasteboard, QString text, Options options)
{
    if (text.isEmpty() || !pasteboard)
        co_return false;
    const QByteArray utf8 = text.toUtf8();
    const std::int64_t remembered = pasteboard->changeCount();

    QCoro::Task<std::optional<ClipboardReadReply>> reading = PasteboardSnapshot::readBounded(
        *pasteboard, options.snapshotTimeoutSeconds, options.read, options.cancellation);
    const std::optional<ClipboardReadReply> reply = co_await reading;
    const std::optional<PasteboardSnapshot> snapshot = reply ? std::optional(PasteboardSnapshot::fromReply(*reply)) : std::nullopt;

    if (options.cancellation.isCancelled() || (options.authorize && !options.authorize()))
        co_return false;
    // Someone copied while we looked: their content wins.
    if (pasteboard->changeCount() != remembered) {
        qCInfo(lcOpaqueTextCopy) << "the clipboard changed while it was read; nothing written";
        co_return false;
    }

    if (!snapshot || !snapshot->isRestorable()) {
        // Nothing could be kept to put back: the text replaces whatever is there.
        const bool written = writeOpaquePlainText(*pasteboard, utf8).has_value();
        qCInfo(lcOpaqueTextCopy) << "copied without a snapshot:" << written;
        co_return written;
    }
    if (pasteboard->changeCount() != snapshot->captureEndChangeCount
        || snapshot->captureStartChangeCount == std::numeric_limits<std::int64_t>::max())
        co_return false;
    const std::int64_t ours = snapshot->captureStartChangeCount + 1;

    // One write replaces the whole content on X (no separate clear, which would be a change
    // of its own): exactly one change, ours.
    const bool written = writeOpaquePlainText(*pasteboard, utf8).has_value();
    const PasteboardStringObservation observation = PasteboardStringObservation::capture(*pasteboard);
    const bool owned = observation.representationsAreComplete
        && observation.captureStartChangeCount == observation.captureEndChangeCount && observation.captureStartChangeCount == ours;
    if (!owned) {
        // Someone else's content, or nothing we can prove is ours: left as it is.
        qCInfo(lcOpaqueTextCopy) << "the written clipboard is not provably ours; left untouched";
        co_return false;
    }
    if (written && observation.string && observation.string->toUtf8() == utf8)
        co_return true;
    const PasteboardOwnershipClaim claim { ours, observation.fingerprint };
    const PasteboardRestorationResult restored = snapshot->restore(*pasteboard, claim, std::nullopt);
    qCWarning(lcOpaqueTextCopy) << "the copy read back differently; earlier content restored:"
                                << (restored == PasteboardRestorationResult::restored);
    co_return false;
}

} // namespace venkal
