#pragma once

#include "insertion/selection/clipboard_selection_target_lease.h"
#include "insertion/selection/content_action_source_representation.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "platform/session/running_application.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AXSelectionReadWorker;
class InputTransportTransactionCoordinator;
class SyntheticKeyboard;
class SystemPasteboard;
class WritingCheckNativeTarget;

// What the selection copy holds while it borrows the clipboard: the user's clipboard as it
// was, the field copied from, the sentinel parked meanwhile and what the clipboard must hold
// for the copy to still own it (first the sentinel, then the copied payload).
struct ClipboardSelectionCaptureOwnership {
    PasteboardSnapshot snapshot;
    ClipboardSelectionTargetLease targetLease;
    QString sentinel;
    PasteboardOwnershipClaim claim;
};

// Reads the user's selection in the frontmost other application: through accessibility first
// and, where the caller allows it, by having the application copy it (Ctrl+C) while the user's
// clipboard is parked and given back (a terminal's: its PRIMARY selection). GUI thread; every wait suspends, none blocks. Never
// reads this application itself (except the onboarding's self-selection switch).
class SelectedTextReader {
public:
    struct Dependencies {
        // Serializes the copy against every other synthetic-input transaction.
        std::shared_ptr<InputTransportTransactionCoordinator> transactions;
        std::shared_ptr<AXSelectionReadWorker> accessibilityWorker;
        // The workspace's frontmost application (the session's lookup).
        std::function<QCoro::Task<std::optional<RunningApplication>>()> frontmostApplication;
        std::shared_ptr<SystemPasteboard> pasteboard;
        // The helper program's read of the clipboard; empty: the helper itself.
        PasteboardSnapshot::ReadOperation helperRead;
        // The user's clipboard before a copy; empty: the helper's bounded read (0.75 s).
        std::function<QCoro::Task<std::optional<PasteboardSnapshot>>(SystemPasteboard&)> snapshotPasteboard;
        // The shortcut modifiers held now (stored masks); empty or none: nothing held.
        std::function<std::optional<std::uint64_t>()> heldModifierFlags;
        std::shared_ptr<SyntheticKeyboard> keyboard;
        // The layout's key for "c"; none: no copy can be posted.
        std::function<std::optional<std::uint16_t>()> copyKeyCode;
        // A writing-check target of the focused field; empty: none is ever captured.
        std::function<QCoro::Task<std::shared_ptr<WritingCheckNativeTarget>>()> captureWritingCheckTarget;
        // This process (0: QCoreApplication::applicationPid()).
        std::int32_t ownProcessID = 0;
    };

    static constexpr std::chrono::nanoseconds shortcutModifierSettleTimeout {650'000'000};
    static constexpr std::chrono::nanoseconds shortcutModifierPollInterval {15'000'000};
    static constexpr std::chrono::nanoseconds clipboardCopyTimeout {900'000'000};
    static constexpr std::chrono::nanoseconds clipboardCopyPollInterval {35'000'000};
    static constexpr double snapshotTimeoutSeconds = 0.75;

    explicit SelectedTextReader(Dependencies dependencies);
    ~SelectedTextReader();

    QCoro::Task<std::optional<QString>> readSelectedText(
        bool allowClipboardFallback, bool preferClipboardSelection, CancellationToken token = {});
    // `frontmost`: the frontmost application the caller has just looked up (a poll asks once per
    // turn), read instead of looking it up again; none looks it up.
    QCoro::Task<std::optional<ContentActionSourceRepresentation>> readSourceRepresentation(bool allowClipboardFallback,
        bool preferClipboardSelection, std::optional<ContentActionSourceRepresentation> preservingSelectedSource,
        bool captureWritingCheckTarget, CancellationToken token = {}, std::optional<RunningApplication> frontmost = std::nullopt);

    // The accessibility probe of the frontmost other application; none when it could not be
    // trusted (time-out, busy, focus moved, frontmost changed, cancelled). `processID`: the
    // frontmost process just looked up by the caller; none looks it up. The frontmost process is
    // always asked again after the probe: an answer from an application left meanwhile is none.
    QCoro::Task<std::optional<SelectedTextProbeResult>> readUsingAccessibilityProbe(
        bool preserveRawText, CancellationToken token = {}, std::optional<std::int32_t> processID = std::nullopt);

    // The Ctrl+C copy of the selection in `expectedProcessID`, which must be frontmost; a
    // terminal's is read from the PRIMARY selection instead, without a key or a clipboard change.
    QCoro::Task<std::optional<ContentActionSourceRepresentation>> readSourceUsingClipboardFallback(
        std::int32_t expectedProcessID, CancellationToken token = {});
    QCoro::Task<std::optional<QString>> readUsingClipboardFallback(std::int32_t expectedProcessID, CancellationToken token = {});

    QCoro::Task<std::optional<ClipboardSelectionTargetLease>> captureClipboardSelectionTargetLease(CancellationToken token = {});
    QCoro::Task<bool> isCurrent(ClipboardSelectionTargetLease lease, std::optional<double> timeoutSeconds = std::nullopt,
        CancellationToken token = {});
    // Control + the layout's "c", posted only while `processID` is still frontmost and is no
    // terminal. X cannot post to one process: the frontmost check is the last thing before the
    // keys go. Every key that went down comes up.
    QCoro::Task<bool> postCopyShortcut(std::int32_t processID, CancellationToken token = {});

    // The features' two flags. A fallback that would copy from this very application (its own
    // identifier, letter case and surrounding space aside) is refused.
    static bool shouldUseClipboardFallback(
        bool requested, const std::optional<QString>& frontmostBundleIdentifier, const std::optional<QString>& currentBundleIdentifier);
    // Applications whose accessible selection is not the user's: Obsidian.
    static bool prefersClipboardSelection(const std::optional<QString>& bundleIdentifier, const std::optional<QString>& appName);

    // The onboarding demo's text, handed over instead of reading another application.
    static bool allowsSelfSelection;
    static std::optional<QString> selfSelection;
    static std::optional<QString> suppliedSelectionSnapshot();
    static bool hasSuppliedSelfSelection();

    // The selection diagnostics line: written to standard error as "[venkal.selection] " +
    // message only when VENKAL_INTERNAL_TEST_MODE is exactly "1" (the information
    // dictionary's switch is deliberately not consulted). The message is built only then.
    static void logSelfSelection(const std::function<QString()>& message);

    // "VENKAL_SELECTION_SENTINEL_" and a fresh upper-case UUID: parked on the clipboard while
    // the target copies, so its copy is told from what was there.
    static QString makeSelectionSentinel();
    // The copied text as it was copied; none when absent, blank or the sentinel itself.
    static std::optional<QString> normalizedClipboardSelection(const std::optional<QString>& text, const QString& sentinel);

    struct Shared;

private:
    // A second handle on the same state: the copy's steps use it, so that they never need
    // the reader itself (each operation takes the state before its first wait).
    explicit SelectedTextReader(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) { }

    std::shared_ptr<Shared> m_shared;
};

// Terminals, by the application identifiers this desktop uses (desktop-file ids, else
// WM_CLASS), case and surrounding space aside: the one list the paste and the selection's copy
// consult.
struct TerminalClipboardChordPolicy {
    // A terminal keeps Ctrl+C (xterm Ctrl+Shift+C too) for the program it runs, as an
    // interrupt: no copy chord is ever pressed there, its selection is read from PRIMARY.
    static bool isTerminal(const std::optional<QString>& bundleIdentifier);

    // The chord that pastes the clipboard into an application: Ctrl+V, Ctrl+Shift+V (most
    // terminals), or none where the default bindings paste nothing from the clipboard
    // (xterm's paste the primary selection, and its Ctrl+V is a control character for the
    // program it runs): a text for such an application is typed.
    enum class PasteChord { control, controlShift, none };
    static PasteChord pasteChord(const std::optional<QString>& bundleIdentifier);
};

}  // namespace venkal
