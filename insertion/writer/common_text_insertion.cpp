#include "insertion/writer/common_text_insertion.h"

#include "insertion/injector/current_frontmost_paste_receiver_safety.h"
#include "insertion/writeback/outcome/delivery_receipt.h"
#include "platform/system/files/plain_stored_text.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace venkal {

namespace {

// How much of the snippet's start the field kept, when it reads as the planned text with the
// snippet cut short: the same text before and after it, and between them a proper start of the
// snippet. None for any other reading (the field as it was counts as nothing kept, not a cut).
std::optional<qsizetype> keptStart(const TextInsertionSafetyPlan& expected, const QString& snippet, const QString& value)
{
    const qsizetype end = qsizetype(expected.caretLocation);
    if (end < snippet.size() || end > expected.text.size())
        return std::nullopt;
    const QString head = expected.text.left(end - snippet.size());
    const QString tail = expected.text.mid(end);
    if (value.size() < head.size() + tail.size() || !value.startsWith(head) || !value.endsWith(tail))
        return std::nullopt;
    const QString middle = value.mid(head.size(), value.size() - head.size() - tail.size());
    if (middle.isEmpty() || middle.size() >= snippet.size() || !snippet.startsWith(middle))
        return std::nullopt;
    return middle.size();
}

} // namespace

CommonTextInserter::CommonTextInserter(std::shared_ptr<CommonTextReader> reader) : m_reader(std::move(reader)) { }

QCoro::Task<std::optional<CommonTextObservation>> CommonTextInserter::observe()
{
    const std::shared_ptr<CommonTextReader> reader = m_reader;
    auto admitting = reader->captureCommonTextReadAdmission();
    const std::optional<CommonTextReadAdmission> admission = co_await std::move(admitting);
    auto reading = reader->readCommonTextObservation(admission);
    co_return co_await std::move(reading);
}

QCoro::Task<CommonTextInsertionAttempt> CommonTextInserter::insertCommonText(
    QString text, std::optional<CommonTextSourceBinding> binding, Deliver deliver)
{
    using Attempt = CommonTextInsertionAttempt;
    const QString trimmed = PlainStoredText::cleaned(text).trimmed();
    if (trimmed.isEmpty())
        co_return Attempt { Attempt::Kind::emptyText, ManualCopyReason::noFocusedEditableElement };
    // The field as it is right before the write: the one the palette was bound to, and what
    // it must read once the snippet stands in place of its selection.
    std::optional<TextInsertionSafetyPlan> expected;
    if (binding) {
        auto observing = observe();
        const std::optional<CommonTextObservation> before = co_await std::move(observing);
        if (!before)
            co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::noFocusedEditableElement };
        if (before->binding != *binding)
            co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::inputTargetChanged };
        expected = TextInsertionSafetyPolicy::plan(before->direct.currentValue, before->direct.selectedRange, trimmed);
        if (!expected)
            co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::noFocusedEditableElement };
    }
    auto delivering = deliver(trimmed);
    const DeliveryReceipt receipt = co_await std::move(delivering);
    if (receipt.partialWrite)
        co_return Attempt { Attempt::Kind::partial, ManualCopyReason::insertionNotConfirmed, receipt.partialWrite };
    switch (receipt.outcome.kind) {
    case DeliveryOutcome::Kind::insertedStrong:
    case DeliveryOutcome::Kind::insertedSoft:
        co_return Attempt { Attempt::Kind::inserted, ManualCopyReason::noFocusedEditableElement };
    case DeliveryOutcome::Kind::manualCopyReady:
        if (receipt.outcome.reason == DeliveryTargetRejection::terminalLineBreak)
            co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::terminalLineBreak };
        co_return Attempt { Attempt::Kind::fallback, ManualCopyReason::writeFailed };
    case DeliveryOutcome::Kind::canceledIgnored:
        co_return Attempt { Attempt::Kind::canceled, ManualCopyReason::noFocusedEditableElement };
    case DeliveryOutcome::Kind::outcomeUnknown:
        co_return Attempt { Attempt::Kind::unconfirmed, ManualCopyReason::insertionNotConfirmed };
    case DeliveryOutcome::Kind::writeUnverified:
        break;
    }
    if (!expected)
        co_return Attempt { Attempt::Kind::sentUnverified, ManualCopyReason::insertionNotConfirmed };
    // A field may cut what it is given (a line edit's length limit) and still take the paste:
    // only the field read back with the whole snippet in place counts. Keys and pastes reach
    // it after they were sent, so it is read until it shows that or the wait is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readBackMilliseconds);
    std::optional<qsizetype> kept;
    while (true) {
        auto observing = observe();
        const std::optional<CommonTextObservation> after = co_await std::move(observing);
        if (after && after->binding == *binding) {
            if (after->direct.currentValue == expected->text)
                co_return Attempt { Attempt::Kind::inserted, ManualCopyReason::noFocusedEditableElement };
            kept = keptStart(*expected, trimmed, after->direct.currentValue);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(readBackPollMilliseconds));
        co_await std::move(pause);
    }
    // What the field shows at the end of the wait: the text around the snippet as it was and
    // only the snippet's start between them is a cut, said as such with how much it kept.
    if (kept)
        co_return Attempt { Attempt::Kind::partial, ManualCopyReason::insertionNotConfirmed,
            DeliveryPartialWrite { DeliveryPartialWrite::Cause::fieldKept, *kept, trimmed.size() } };
    co_return Attempt { Attempt::Kind::unconfirmed, ManualCopyReason::insertionNotConfirmed };
}

} // namespace venkal
