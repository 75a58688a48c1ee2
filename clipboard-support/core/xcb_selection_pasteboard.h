#pragma once

#include "clipboard-support/core/clipboard_capture.h"

#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace venkal {

// An X selection (CLIPBOARD, PRIMARY, ...) read as a plain xcb client: the helper program's
// pasteboard, free of Qt. X has one item with many targets: the owner's TARGETS list without the
// protocol targets (TARGETS, TIMESTAMP, MULTIPLE and the side-effect ones, which are never
// converted); an owner that offers nothing else holds no item. Each conversion goes into a
// property of our own window, INCR-aware, under a deadline of its own; an INCR transfer whose
// size hint passes the byte limit is given up before it starts. The data stays in the X reply it
// came in (or, for INCR, in one buffer sized from the hint). The change count is the number of
// XFixes owner changes seen since the pasteboard was made; without a display or XFixes every
// read of it differs (unknown counts as changed).
//
// An owner that began an INCR transfer serves nobody else until its requestor has taken the
// last chunk (xclip drops every other request meanwhile), and a requestor window that goes
// away under it kills some owners (xclip dies of the BadWindow). So a transfer this reader
// gives up (a limit, a deadline, a stop request) is not left where it stands: the rest of it is
// taken and thrown away (finishUnfinishedTransfer) before the reader lets go of its window,
// so that the owner serves the next reader as soon as this one is done.
class XcbSelectionPasteboard final : public ClipboardPasteboard {
public:
    // `selectionName`: the selection's atom name; an atom that does not exist is not created
    // (that selection has no owner). `displayName` empty: $DISPLAY.
    explicit XcbSelectionPasteboard(const std::string& selectionName, const std::string& displayName = {});
    ~XcbSelectionPasteboard() override;
    XcbSelectionPasteboard(const XcbSelectionPasteboard&) = delete;
    XcbSelectionPasteboard& operator=(const XcbSelectionPasteboard&) = delete;

    std::int64_t changeCount() override;
    // Target names are Latin-1 on the wire; they are listed as UTF-8.
    std::optional<std::vector<std::vector<std::string>>> itemTypes() override;
    std::optional<ClipboardBytes> data(int item, int typeIndex, std::int64_t byteLimit) override;
    // UTF8_STRING, else text/plain;charset=utf-8, else STRING (Latin-1), under the conversion
    // deadline and the capture's byte cap: an INCR transfer can otherwise stream forever.
    std::optional<ClipboardText> plainTextString() override;

    // No conversion runs past this instant (monotonic seconds): one that would is given up.
    void setDeadline(double uptimeSeconds) { m_deadline = uptimeSeconds; }
    // A flag (set by a signal handler) that gives up the conversion waiting for the owner.
    void setStopFlag(const volatile std::sig_atomic_t* flag) { m_stopFlag = flag; }
    // The same from another thread: a descriptor that turns readable, and stays so, when the
    // read is to stop (it wakes a wait for the owner). It must outlive every stoppable wait.
    void setStopDescriptor(int descriptor) { m_stopDescriptor = descriptor; }

    // A conversion was given up while its owner may still be sending: every later conversion
    // is refused until the transfer is finished.
    bool hasUnfinishedTransfer() const { return m_unfinished != UnfinishedTransfer::none; }
    // Takes the rest of a given-up transfer without keeping it, so that its owner ends the
    // transfer and serves others again: waits for a late answer to the conversion (at most
    // lateAnswerSeconds), then deletes every chunk until the owner's empty last one. True when
    // nothing is left unfinished; false at the deadline, when the connection fails or (when
    // `stoppable`) on a stop request. Blocks. The destructor runs it (not stoppable, bounded by
    // unfinishedTransferSeconds) for a transfer still unfinished.
    bool finishUnfinishedTransfer(double deadlineUptimeSeconds, bool stoppable = false);

    // The longest one conversion may take.
    static constexpr double conversionDeadlineSeconds = 0.75;
    // How long an unfinished transfer may take to finish after its conversion was given up.
    static constexpr double unfinishedTransferSeconds = 20.0;
    // How long an owner that has not answered a conversion yet is waited for before then.
    static constexpr double lateAnswerSeconds = 2.0;

private:
    struct Atoms;
    // What a given-up conversion left behind: an answer still to come, or an INCR transfer
    // whose owner waits for the property to be deleted.
    enum class UnfinishedTransfer { none, answerPending, incremental };
    std::optional<ClipboardBytes> convert(std::uint32_t target, std::int64_t byteLimit);
    std::optional<ClipboardBytes> readIncremental(std::uint32_t sizeHint, std::int64_t byteLimit, double deadline);
    // An xcb_generic_event_t of that type (to be freed), or null at the deadline, on a stop
    // request (when `stoppable`) or a connection error.
    void* waitForEvent(double deadline, std::uint8_t responseType, bool stoppable = true);
    void countIfOwnerEvent(const void* event);
    double conversionDeadline() const;
    bool finishPendingAnswer(double deadline, bool stoppable);
    bool finishIncrementalTransfer(double deadline, bool stoppable);
    bool stopRequested() const;

    std::uint32_t m_pendingTarget = 0;
    UnfinishedTransfer m_unfinished = UnfinishedTransfer::none;
    bool m_finishAttempted = false;
    double m_deadline = 0;
    const volatile std::sig_atomic_t* m_stopFlag = nullptr;
    int m_stopDescriptor = -1;

    xcb_connection_t* m_connection = nullptr;
    bool m_usable = false;
    std::uint32_t m_window = 0;
    std::uint32_t m_selection = 0;
    std::uint8_t m_fixesFirstEvent = 0;
    std::int64_t m_ownerChanges = 0;
    std::int64_t m_unknownCount = 0;
    // A reply came since the last change count: the events before it are queued already.
    bool m_repliedSinceCount = false;
    std::unique_ptr<Atoms> m_atoms;
    std::optional<std::vector<std::uint32_t>> m_targets;
    std::vector<std::string> m_targetNames;
    // What this listing's targets gave (shared, not copied).
    std::vector<std::pair<std::uint32_t, ClipboardBytes>> m_readData;
};

// The X client holding the keyboard focus: the focus window's client window (the one with
// WM_STATE; without a window manager, the top-level window), and its process from the server
// (X-Resource client ids), else its _NET_WM_PID. None when there is no focus, or when the focus
// is on the window manager's own window (no client has it). `displayName` empty: $DISPLAY.
struct XcbFocusedClient {
    std::uint32_t window = 0;
    std::optional<std::int64_t> processID;
};
std::optional<XcbFocusedClient> xcbFocusedClient(const std::string& displayName = {});
// Its process; none without a focused client or a known process.
std::optional<std::int64_t> xcbFocusedProcessID(const std::string& displayName = {});

} // namespace venkal
