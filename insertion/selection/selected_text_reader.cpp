#include "insertion/selection/selected_text_reader.h"

#include "insertion/selection/ax_selection_read_worker.h"
#include "insertion/selection/cancellable_pasteboard_capture_runner.h"
#include "insertion/selection/writing_check_native_target.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/pasteboard_promise_transport.h"
#include "platform/input/pasteboard.h"
#include "platform/input/synthetic_keyboard.h"
#include "platform/system/process/environment.h"
#include "platform/system/tasks/thread_name.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <thread>

namespace venkal {

bool SelectedTextReader::allowsSelfSelection = false;
std::optional<QString> SelectedTextReader::selfSelection;

struct SelectedTextReader::Shared {
    Dependencies d;
    std::int32_t ownProcessID = 0;
};

namespace {

using ReaderShared = std::shared_ptr<SelectedTextReader::Shared>;

// The copy's result: the source and the field it came from.
struct SelectionCopyOutput {
    ContentActionSourceRepresentation source;
    ClipboardSelectionTargetLease targetLease;
};

bool selectionTextIsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

std::uint64_t selectionUptime()
{
    return InputTransportTransactionCoordinator::uptimeNanoseconds();
}

QCoro::Task<void> selectionSleep(std::chrono::nanoseconds interval)
{
    auto sleep = QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
    co_await sleep;
}

QCoro::Task<std::optional<RunningApplication>> selectionFrontmost(ReaderShared shared)
{
    if (!shared->d.frontmostApplication)
        co_return std::nullopt;
    QCoro::Task<std::optional<RunningApplication>> lookup = shared->d.frontmostApplication();
    std::optional<RunningApplication> application = co_await lookup;
    if (application && application->processIdentifier < 1)
        co_return std::nullopt;
    co_return application;
}

QCoro::Task<std::optional<std::int32_t>> selectionFrontmostPid(ReaderShared shared)
{
    QCoro::Task<std::optional<RunningApplication>> lookup = selectionFrontmost(shared);
    const std::optional<RunningApplication> application = co_await lookup;
    if (!application)
        co_return std::nullopt;
    co_return std::int32_t(application->processIdentifier);
}

// Presses the chord on a thread of its own: its 10 ms steps must not hold the GUI thread,
// which may have to answer for the clipboard meanwhile.
QCoro::Task<bool> pressChordOffThread(std::shared_ptr<SyntheticKeyboard> keyboard, PasteChord chord)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    std::thread([promise, keyboard, chord] {
        nameThisThread("copy-chord");
        const bool pressed = chord.press(*keyboard, {}).has_value();
        promise->addResult(pressed);
        promise->finish();
    }).detach();
    const bool pressed = co_await future;
    co_return pressed;
}

QCoro::Task<std::shared_ptr<WritingCheckNativeTarget>> captureWritingCheck(ReaderShared shared, bool capture)
{
    if (!capture || !shared->d.captureWritingCheckTarget)
        co_return std::shared_ptr<WritingCheckNativeTarget>();
    QCoro::Task<std::shared_ptr<WritingCheckNativeTarget>> capturing = shared->d.captureWritingCheckTarget();
    std::shared_ptr<WritingCheckNativeTarget> target = co_await capturing;
    co_return target;
}

// Whether the lease still names the focused field (SelectedTextReader::isCurrent).
using SelectionLeaseCheck = std::function<QCoro::Task<bool>(ClipboardSelectionTargetLease, std::optional<double>, CancellationToken)>;

// A terminal's selection is the PRIMARY selection it owns while text is selected in it (what a
// middle click pastes): read as it stands, with nothing pressed in the terminal, whose Ctrl+C
// would interrupt the program the user runs there. The field's lease must hold around the read.
QCoro::Task<std::optional<ContentActionSourceRepresentation>> readTerminalSelection(ReaderShared shared,
    ClipboardSelectionTargetLease lease, SelectionLeaseCheck isCurrent, CancellationToken token)
{
    QCoro::Task<std::optional<ClipboardReadReply>> reading = PasteboardSnapshot::readSelectionBounded(
        QLatin1String(PasteboardSnapshot::primarySelectionName), SelectedTextReader::snapshotTimeoutSeconds, shared->d.helperRead, token);
    const std::optional<ClipboardReadReply> reply = co_await reading;
    if (!reply || !reply->string || selectionTextIsBlank(*reply->string) || token.isCancelled())
        co_return std::nullopt;
    QCoro::Task<bool> checking = isCurrent(lease, std::nullopt, token);
    if (!co_await checking || token.isCancelled())
        co_return std::nullopt;
    std::optional<ContentActionSourceRepresentation> source = ContentActionSourceRepresentation::captured(
        reply->string, PasteboardSnapshot::fromReply(*reply), ContentActionSourceKind::selectedText, lease);
    // Read between two looks at the field's lease, with no copy that could come from elsewhere:
    // the text is the field's even where its owner's targets could not all be read.
    if (source)
        source->selectionAuthority = lease;
    co_return source;
}

} // namespace

SelectedTextReader::SelectedTextReader(Dependencies dependencies)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->ownProcessID = dependencies.ownProcessID > 0 ? dependencies.ownProcessID : std::int32_t(QCoreApplication::applicationPid());
    if (!dependencies.transactions)
        dependencies.transactions = InputTransportTransactionCoordinator::shared();
    if (!dependencies.snapshotPasteboard) {
        PasteboardSnapshot::ReadOperation read = dependencies.helperRead;
        dependencies.snapshotPasteboard = [read](SystemPasteboard& pasteboard) -> QCoro::Task<std::optional<PasteboardSnapshot>> {
            QCoro::Task<std::optional<ClipboardReadReply>> reading = PasteboardSnapshot::readBounded(pasteboard, snapshotTimeoutSeconds, read);
            const std::optional<ClipboardReadReply> reply = co_await reading;
            if (!reply)
                co_return std::nullopt;
            co_return PasteboardSnapshot::fromReply(*reply);
        };
    }
    m_shared->d = std::move(dependencies);
}

SelectedTextReader::~SelectedTextReader() = default;

QCoro::Task<std::optional<SelectedTextProbeResult>> SelectedTextReader::readUsingAccessibilityProbe(
    bool preserveRawText, CancellationToken token, std::optional<std::int32_t> processID)
{
    const ReaderShared shared = m_shared;
    if (token.isCancelled() || !shared->d.accessibilityWorker)
        co_return std::nullopt;
    std::optional<std::int32_t> pid = processID;
    if (!pid) {
        QCoro::Task<std::optional<std::int32_t>> before = selectionFrontmostPid(shared);
        pid = co_await before;
    }
    if (!pid || *pid == shared->ownProcessID)
        co_return std::nullopt;
    const std::shared_ptr<AXSelectionReadWorker> worker = shared->d.accessibilityWorker;
    QCoro::Task<std::optional<std::optional<SelectedTextProbeResult>>> probing = worker->probe(*pid, preserveRawText);
    const std::optional<std::optional<SelectedTextProbeResult>> probed = co_await probing;
    if (token.isCancelled())
        co_return std::nullopt;
    QCoro::Task<std::optional<std::int32_t>> after = selectionFrontmostPid(shared);
    const std::optional<std::int32_t> still = co_await after;
    if (still != pid || !probed)
        co_return std::nullopt;
    co_return *probed;
}

QCoro::Task<std::optional<QString>> SelectedTextReader::readSelectedText(
    bool allowClipboardFallback, bool preferClipboardSelection, CancellationToken token)
{
    const ReaderShared shared = m_shared;
    if (token.isCancelled())
        co_return std::nullopt;
    if (allowsSelfSelection)
        co_return suppliedSelectionSnapshot();
    QCoro::Task<std::optional<std::int32_t>> lookup = selectionFrontmostPid(shared);
    const std::optional<std::int32_t> pid = co_await lookup;
    if (token.isCancelled() || !pid || *pid == shared->ownProcessID)
        co_return std::nullopt;
    if (preferClipboardSelection) {
        if (!allowClipboardFallback)
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> copying = readUsingClipboardFallback(*pid, token);
        co_return co_await copying;
    }
    // The selection as read, its spaces and line breaks included: the features hand it on so.
    QCoro::Task<std::optional<SelectedTextProbeResult>> probing = readUsingAccessibilityProbe(true, token);
    const std::optional<SelectedTextProbeResult> probe = co_await probing;
    // No answer that can be trusted: no copy either (the user may have moved on).
    if (!probe)
        co_return std::nullopt;
    if (probe->kind == SelectedTextProbeResult::Kind::selected)
        co_return probe->text;
    if (!allowClipboardFallback)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> copying = readUsingClipboardFallback(*pid, token);
    co_return co_await copying;
}

QCoro::Task<std::optional<ContentActionSourceRepresentation>> SelectedTextReader::readSourceRepresentation(bool allowClipboardFallback,
    bool preferClipboardSelection, std::optional<ContentActionSourceRepresentation> preserved, bool captureWritingCheckTarget,
    CancellationToken token, std::optional<RunningApplication> frontmost)
{
    const ReaderShared shared = m_shared;
    if (token.isCancelled())
        co_return std::nullopt;
    if (allowsSelfSelection) {
        const std::optional<QString> supplied = suppliedSelectionSnapshot();
        if (supplied && !selectionTextIsBlank(*supplied))
            co_return ContentActionSourceRepresentation::fromText(*supplied);
        co_return std::nullopt;
    }

    // Runs while the selection is read below; joined before anything is returned.
    QCoro::Task<std::shared_ptr<WritingCheckNativeTarget>> writingCheck = captureWritingCheck(shared, captureWritingCheckTarget);

    std::optional<ContentActionSourceRepresentation> fresh;
    if (!token.isCancelled()) {
        std::optional<std::int32_t> pid;
        if (frontmost && frontmost->processIdentifier > 0) {
            pid = std::int32_t(frontmost->processIdentifier);
        } else {
            QCoro::Task<std::optional<std::int32_t>> lookup = selectionFrontmostPid(shared);
            pid = co_await lookup;
        }
        if (pid && *pid != shared->ownProcessID && !token.isCancelled()) {
            bool copy = false;
            if (preferClipboardSelection) {
                copy = allowClipboardFallback;
            } else {
                QCoro::Task<std::optional<SelectedTextProbeResult>> probing = readUsingAccessibilityProbe(true, token, pid);
                const std::optional<SelectedTextProbeResult> probe = co_await probing;
                if (probe && probe->kind == SelectedTextProbeResult::Kind::selected) {
                    if (!selectionTextIsBlank(probe->text))
                        fresh = ContentActionSourceRepresentation::fromText(probe->text);
                } else if (probe) {
                    copy = allowClipboardFallback;
                }
            }
            if (copy) {
                QCoro::Task<std::optional<ContentActionSourceRepresentation>> copying = readSourceUsingClipboardFallback(*pid, token);
                fresh = co_await copying;
            }
        }
    }

    std::shared_ptr<WritingCheckNativeTarget> attached;
    if (captureWritingCheckTarget) {
        const std::shared_ptr<WritingCheckNativeTarget> captured = co_await writingCheck;
        if (token.isCancelled()) {
            if (captured)
                captured->invalidate();
            co_return std::nullopt;
        }
        if (fresh && captured && captured->isValid() && !token.isCancelled()) {
            QCoro::Task<bool> matching = captured->matchesCapture(fresh->rawText);
            if (co_await matching)
                attached = captured;
        }
    } else {
        co_await writingCheck;
        if (token.isCancelled())
            co_return std::nullopt;
        // Exactly the same code units: a text that only normalizes alike is another text.
        if (fresh && preserved && preserved->rawText == fresh->rawText)
            attached = preserved->writingCheckTarget;
    }
    std::optional<ContentActionSourceRepresentation> result = fresh;
    if (result)
        result->writingCheckTarget = attached;

    const bool keepsFormattedSource = !allowClipboardFallback && preserved
        && preserved->sourceKind == ContentActionSourceKind::selectedText && preserved->formatAvailability();
    if (!keepsFormattedSource)
        co_return result;
    if (result && result->rawText == preserved->rawText && preserved->selectionAuthority) {
        QCoro::Task<bool> checking = isCurrent(*preserved->selectionAuthority, std::nullopt, token);
        if (co_await checking) {
            ContentActionSourceRepresentation kept = *preserved;
            kept.sourceKind = ContentActionSourceKind::selectedText;
            kept.writingCheckTarget = result->writingCheckTarget;
            co_return kept;
        }
    }
    if (token.isCancelled())
        co_return std::nullopt;
    if (!result)
        co_return ContentActionSourceRepresentation::fromText(preserved->rawText);
    co_return result;
}

QCoro::Task<std::optional<ClipboardSelectionTargetLease>> SelectedTextReader::captureClipboardSelectionTargetLease(CancellationToken token)
{
    const ReaderShared shared = m_shared;
    if (token.isCancelled() || !shared->d.accessibilityWorker)
        co_return std::nullopt;
    QCoro::Task<std::optional<std::int32_t>> before = selectionFrontmostPid(shared);
    const std::optional<std::int32_t> pid = co_await before;
    if (!pid || *pid == shared->ownProcessID)
        co_return std::nullopt;
    const std::shared_ptr<AXSelectionReadWorker> worker = shared->d.accessibilityWorker;
    QCoro::Task<std::optional<ClipboardSelectionTargetLease>> capturing = worker->captureTarget(*pid);
    const std::optional<ClipboardSelectionTargetLease> lease = co_await capturing;
    if (token.isCancelled())
        co_return std::nullopt;
    QCoro::Task<std::optional<std::int32_t>> after = selectionFrontmostPid(shared);
    if (co_await after != pid)
        co_return std::nullopt;
    co_return lease;
}

QCoro::Task<bool> SelectedTextReader::isCurrent(ClipboardSelectionTargetLease lease, std::optional<double> timeoutSeconds, CancellationToken token)
{
    const ReaderShared shared = m_shared;
    if (token.isCancelled() || !shared->d.accessibilityWorker)
        co_return false;
    QCoro::Task<std::optional<std::int32_t>> before = selectionFrontmostPid(shared);
    if (co_await before != std::optional<std::int32_t>(lease.processID))
        co_return false;
    const std::shared_ptr<AXSelectionReadWorker> worker = shared->d.accessibilityWorker;
    QCoro::Task<bool> checking = worker->isCurrent(lease, timeoutSeconds);
    const bool current = co_await checking;
    if (!current || token.isCancelled())
        co_return false;
    QCoro::Task<std::optional<std::int32_t>> after = selectionFrontmostPid(shared);
    co_return co_await after == std::optional<std::int32_t>(lease.processID);
}

QCoro::Task<bool> SelectedTextReader::postCopyShortcut(std::int32_t processID, CancellationToken token)
{
    const ReaderShared shared = m_shared;
    const std::shared_ptr<SyntheticKeyboard> keyboard = shared->d.keyboard;
    const std::optional<std::uint16_t> key = shared->d.copyKeyCode ? shared->d.copyKeyCode() : std::nullopt;
    if (!keyboard || !key)
        co_return false;
    QCoro::Task<std::optional<RunningApplication>> lookup = selectionFrontmost(shared);
    const std::optional<RunningApplication> frontmost = co_await lookup;
    if (!frontmost || frontmost->processIdentifier != processID || token.isCancelled()
        || TerminalClipboardChordPolicy::isTerminal(frontmost->bundleIdentifier))
        co_return false;
    const std::optional<PasteChord> chord = PasteChord::make(*keyboard, *key, false);
    if (!chord)
        co_return false;
    QCoro::Task<bool> pressing = pressChordOffThread(keyboard, *chord);
    co_return co_await pressing;
}

QCoro::Task<std::optional<QString>> SelectedTextReader::readUsingClipboardFallback(std::int32_t expectedProcessID, CancellationToken token)
{
    QCoro::Task<std::optional<ContentActionSourceRepresentation>> copying = readSourceUsingClipboardFallback(expectedProcessID, token);
    const std::optional<ContentActionSourceRepresentation> source = co_await copying;
    if (!source)
        co_return std::nullopt;
    co_return source->rawText;
}

QCoro::Task<std::optional<ContentActionSourceRepresentation>> SelectedTextReader::readSourceUsingClipboardFallback(
    std::int32_t expectedProcessID, CancellationToken token)
{
    const ReaderShared shared = m_shared;
    if (!shared->d.pasteboard || !shared->d.transactions)
        co_return std::nullopt;
    QCoro::Task<std::optional<RunningApplication>> lookup = selectionFrontmost(shared);
    const std::optional<RunningApplication> frontmost = co_await lookup;
    if (!frontmost || frontmost->processIdentifier != expectedProcessID)
        co_return std::nullopt;
    QCoro::Task<std::optional<ClipboardSelectionTargetLease>> leasing = captureClipboardSelectionTargetLease(token);
    const std::optional<ClipboardSelectionTargetLease> lease = co_await leasing;
    if (!lease || lease->processID != expectedProcessID)
        co_return std::nullopt;

    // The steps hold the reader's state, never the reader: it may go while a restore runs.
    const std::shared_ptr<SystemPasteboard> pasteboard = shared->d.pasteboard;
    const ClipboardSelectionTargetLease targetLease = *lease;
    const auto current = [shared](ClipboardSelectionTargetLease l, std::optional<double> timeout, CancellationToken t) {
        SelectedTextReader reader(shared);
        return reader.isCurrent(l, timeout, t);
    };
    if (TerminalClipboardChordPolicy::isTerminal(frontmost->bundleIdentifier)) {
        QCoro::Task<std::optional<ContentActionSourceRepresentation>> reading = readTerminalSelection(shared, targetLease, current, token);
        co_return co_await reading;
    }

    CancellablePasteboardCaptureSteps<ClipboardSelectionCaptureOwnership, SelectionCopyOutput> steps;
    steps.beginTemporaryOwnership = [shared, pasteboard, targetLease, current](
                                        CancellationToken t) -> QCoro::Task<std::optional<ClipboardSelectionCaptureOwnership>> {
        if (t.isCancelled())
            co_return std::nullopt;
        QCoro::Task<bool> first = current(targetLease, std::nullopt, t);
        if (!co_await first)
            co_return std::nullopt;
        QCoro::Task<std::optional<PasteboardSnapshot>> reading = shared->d.snapshotPasteboard(*pasteboard);
        std::optional<PasteboardSnapshot> snapshot = co_await reading;
        if (!snapshot || !snapshot->isRestorable())
            co_return std::nullopt;
        QCoro::Task<bool> second = current(targetLease, std::nullopt, t);
        if (!co_await second)
            co_return std::nullopt;
        const QString sentinel = makeSelectionSentinel();
        if (t.isCancelled())
            co_return std::nullopt;
        const std::int64_t before = snapshot->captureStartChangeCount;
        if (pasteboard->changeCount() != before || before == std::numeric_limits<std::int64_t>::max())
            co_return std::nullopt;
        const std::int64_t expected = before + 1;
        // Marked as the paste's own content is, so no clipboard history keeps the placeholder.
        QList<QPair<QString, QByteArray>> sentinelItem { { QStringLiteral("text/plain"), sentinel.toUtf8() } };
        sentinelItem.append(PasteboardPromiseTransport::clipboardHistoryMarks());
        const bool written = pasteboard->writeItem(sentinelItem).has_value();
        const PasteboardStringObservation observation = PasteboardStringObservation::capture(*pasteboard);
        if (!observation.representationsAreComplete || observation.captureStartChangeCount != expected
            || observation.captureEndChangeCount != expected)
            co_return std::nullopt;
        const PasteboardOwnershipClaim claim { expected, observation.fingerprint };
        snapshot->representationsAreComplete = true;
        snapshot->captureEndChangeCount = before;
        if (written && observation.string == sentinel)
            co_return ClipboardSelectionCaptureOwnership { *snapshot, targetLease, sentinel, claim };
        snapshot->restore(*pasteboard, claim, std::nullopt);
        co_return std::nullopt;
    };
    steps.waitForEffectReadiness = [shared](CancellationToken t) -> QCoro::Task<bool> {
        if (t.isCancelled())
            co_return false;
        const std::uint64_t deadline = selectionUptime() + std::uint64_t(shortcutModifierSettleTimeout.count());
        while (selectionUptime() < deadline) {
            if (t.isCancelled())
                co_return false;
            const std::optional<std::uint64_t> flags = shared->d.heldModifierFlags ? shared->d.heldModifierFlags() : std::nullopt;
            if (!flags || (*flags & 0x1E0000) == 0)
                co_return true;
            QCoro::Task<void> polling = selectionSleep(shortcutModifierPollInterval);
            co_await polling;
            if (t.isCancelled())
                co_return false;
        }
        // Still held: the copy goes anyway, as the user most likely holds them for another reason.
        co_return true;
    };
    steps.issueEffect = [shared, pasteboard, current](ClipboardSelectionCaptureOwnership held, CancellationToken t) -> QCoro::Task<bool> {
        if (t.isCancelled())
            co_return false;
        QCoro::Task<bool> checking = current(held.targetLease, std::nullopt, t);
        if (!co_await checking)
            co_return false;
        if (!held.claim.stillOwns(*pasteboard) || t.isCancelled())
            co_return false;
        SelectedTextReader reader(shared);
        QCoro::Task<bool> posting = reader.postCopyShortcut(held.targetLease.processID, t);
        co_return co_await posting;
    };
    // The wait for the target's copy: the clipboard must move from the sentinel to exactly one
    // new payload, seen twice out of process, while the field stays the one copied from.
    steps.settleEffectResult = [shared, pasteboard, current](ClipboardSelectionCaptureOwnership held)
        -> QCoro::Task<std::optional<std::pair<SelectionCopyOutput, ClipboardSelectionCaptureOwnership>>> {
        const PasteboardSnapshot::ReadOperation read = shared->d.helperRead;
        const PasteboardOwnershipClaim sentinelClaim = held.claim;
        const std::uint64_t deadline = selectionUptime() + std::uint64_t(clipboardCopyTimeout.count());
        const auto remaining = [deadline] {
            const std::uint64_t now = selectionUptime();
            return now >= deadline ? 0.0 : double(deadline - now) / 1e9;
        };
        while (true) {
            if (selectionUptime() > deadline)
                co_return std::nullopt;
            if (pasteboard->changeCount() == sentinelClaim.changeCount) {
                QCoro::Task<void> polling = selectionSleep(clipboardCopyPollInterval);
                co_await polling;
                continue;
            }
            QCoro::Task<std::optional<ClipboardReadReply>> reading = PasteboardSnapshot::readBounded(*pasteboard, remaining(), read);
            const std::optional<ClipboardReadReply> reply = co_await reading;
            if (!reply)
                co_return std::nullopt;
            const PasteboardStringObservation observation = PasteboardStringObservation::fromReply(*reply);
            if (!observation.representationsAreComplete || observation.captureStartChangeCount != observation.captureEndChangeCount)
                co_return std::nullopt;
            if (observation.captureStartChangeCount == sentinelClaim.changeCount) {
                if (observation.fingerprint != sentinelClaim.payloadFingerprint)
                    co_return std::nullopt;
                QCoro::Task<void> polling = selectionSleep(clipboardCopyPollInterval);
                co_await polling;
                continue;
            }
            QCoro::Task<bool> first = current(held.targetLease, remaining(), {});
            if (!co_await first)
                co_return std::nullopt;
            // Exactly one change: the target's copy. Two mean someone else wrote as well.
            if (sentinelClaim.changeCount == std::numeric_limits<std::int64_t>::max()
                || observation.captureStartChangeCount != sentinelClaim.changeCount + 1)
                co_return std::nullopt;
            const PasteboardOwnershipClaim copied { observation.captureStartChangeCount, observation.fingerprint };
            QCoro::Task<bool> owning = copied.stillOwnsBounded(*pasteboard, remaining(), read);
            if (!co_await owning)
                co_return std::nullopt;
            QCoro::Task<bool> second = current(held.targetLease, remaining(), {});
            if (!co_await second || pasteboard->changeCount() != copied.changeCount)
                co_return std::nullopt;
            const std::optional<QString> text = normalizedClipboardSelection(observation.string, held.sentinel);
            if (!text)
                co_return std::nullopt;
            std::optional<ContentActionSourceRepresentation> source = ContentActionSourceRepresentation::captured(
                text, observation.snapshot, ContentActionSourceKind::selectedText, held.targetLease);
            if (!source)
                co_return std::nullopt;
            ClipboardSelectionCaptureOwnership next = held;
            next.claim = copied;
            co_return std::make_pair(SelectionCopyOutput { std::move(*source), held.targetLease }, std::move(next));
        }
    };
    steps.restoreIfStillOwned = [shared, pasteboard](ClipboardSelectionCaptureOwnership held) -> QCoro::Task<void> {
        QCoro::Task<PasteboardRestorationResult> restoring = held.snapshot.restoreBounded(*pasteboard, held.claim, shared->d.helperRead);
        co_await restoring;
    };

    QCoro::Task<std::optional<SelectionCopyOutput>> running = CancellablePasteboardCaptureRunner::run<ClipboardSelectionCaptureOwnership, SelectionCopyOutput>(
        shared->d.transactions, QUuid::createUuid(), std::move(steps), token);
    const std::optional<SelectionCopyOutput> output = co_await running;
    if (!output)
        co_return std::nullopt;
    QCoro::Task<bool> checking = current(output->targetLease, std::nullopt, token);
    if (!co_await checking || token.isCancelled())
        co_return std::nullopt;
    co_return output->source;
}

bool SelectedTextReader::shouldUseClipboardFallback(
    bool requested, const std::optional<QString>& frontmostBundleIdentifier, const std::optional<QString>& currentBundleIdentifier)
{
    if (!requested)
        return false;
    const QString frontmost = frontmostBundleIdentifier.value_or(QString()).trimmed().toLower();
    const QString current = currentBundleIdentifier.value_or(QString()).trimmed().toLower();
    if (frontmost.isEmpty() || current.isEmpty())
        return true;
    return frontmost != current;
}

bool SelectedTextReader::prefersClipboardSelection(const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName)
{
    if (bundleIdentifier && bundleIdentifier->toLower() == QStringLiteral("md.obsidian"))
        return true;
    return appName && appName->trimmed().toLower() == QStringLiteral("obsidian");
}

std::optional<QString> SelectedTextReader::suppliedSelectionSnapshot()
{
    logSelfSelection([] {
        qsizetype length = -1;
        if (selfSelection) {
            const QString trimmed = selfSelection->trimmed();
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
            length = 0;
            while (graphemes.toNextBoundary() > 0)
                ++length;
        }
        return QStringLiteral("read: allowed=%1 suppliedLength=%2")
            .arg(allowsSelfSelection ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(length);
    });
    if (allowsSelfSelection && selfSelection && !selectionTextIsBlank(*selfSelection))
        return selfSelection;
    return std::nullopt;
}

bool SelectedTextReader::hasSuppliedSelfSelection()
{
    return allowsSelfSelection && selfSelection && !selectionTextIsBlank(*selfSelection);
}

void SelectedTextReader::logSelfSelection(const std::function<QString()>& message)
{
    if (Environment::value(QStringLiteral("VENKAL_INTERNAL_TEST_MODE")) != QStringLiteral("1"))
        return;
    const QByteArray line = QStringLiteral("[venkal.selection] %1\n").arg(message()).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

QString SelectedTextReader::makeSelectionSentinel()
{
    return QStringLiteral("VENKAL_SELECTION_SENTINEL_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> SelectedTextReader::normalizedClipboardSelection(const std::optional<QString>& text, const QString& sentinel)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed == sentinel)
        return std::nullopt;
    return text;
}

namespace {

// Terminals by the application identifiers this desktop uses (desktop-file ids, else WM_CLASS),
// lower-cased, each with the chord that pastes the clipboard into it. Terminals keep Ctrl+C and
// Ctrl+V for the programs they run: most paste with Ctrl+Shift+V, while xterm's bindings paste
// only the primary selection (and its Ctrl+Shift+V reaches the program as a control character).
std::optional<TerminalClipboardChordPolicy::PasteChord> terminalPasteChord(const std::optional<QString>& bundleIdentifier)
{
    if (!bundleIdentifier)
        return std::nullopt;
    using Chord = TerminalClipboardChordPolicy::PasteChord;
    static const std::pair<QLatin1String, Chord> terminals[] = {
        { QLatin1String("org.gnome.terminal"), Chord::controlShift }, { QLatin1String("gnome-terminal"), Chord::controlShift },
        { QLatin1String("org.gnome.console"), Chord::controlShift }, { QLatin1String("kgx"), Chord::controlShift },
        { QLatin1String("org.kde.konsole"), Chord::controlShift }, { QLatin1String("konsole"), Chord::controlShift },
        { QLatin1String("xfce4-terminal"), Chord::controlShift }, { QLatin1String("org.xfce.terminal"), Chord::controlShift },
        { QLatin1String("com.gexperts.tilix"), Chord::controlShift }, { QLatin1String("tilix"), Chord::controlShift },
        { QLatin1String("kitty"), Chord::controlShift }, { QLatin1String("alacritty"), Chord::controlShift },
        { QLatin1String("org.wezfurlong.wezterm"), Chord::controlShift }, { QLatin1String("terminator"), Chord::controlShift },
        { QLatin1String("lxterminal"), Chord::controlShift }, { QLatin1String("mate-terminal"), Chord::controlShift },
        { QLatin1String("qterminal"), Chord::controlShift }, { QLatin1String("io.elementary.terminal"), Chord::controlShift },
        { QLatin1String("com.raggesilver.blackbox"), Chord::controlShift }, { QLatin1String("foot"), Chord::controlShift },
        // xterm by its WM_CLASS class and Debian's desktop-file ids.
        { QLatin1String("xterm"), Chord::none }, { QLatin1String("uxterm"), Chord::none },
        { QLatin1String("debian-xterm"), Chord::none }, { QLatin1String("debian-uxterm"), Chord::none },
    };
    const QString identifier = bundleIdentifier->trimmed().toLower();
    for (const auto& [terminal, chord] : terminals) {
        if (identifier == terminal)
            return chord;
    }
    return std::nullopt;
}

} // namespace

bool TerminalClipboardChordPolicy::isTerminal(const std::optional<QString>& bundleIdentifier)
{
    return terminalPasteChord(bundleIdentifier).has_value();
}

TerminalClipboardChordPolicy::PasteChord TerminalClipboardChordPolicy::pasteChord(const std::optional<QString>& bundleIdentifier)
{
    return terminalPasteChord(bundleIdentifier).value_or(PasteChord::control);
}

}  // namespace venkal
