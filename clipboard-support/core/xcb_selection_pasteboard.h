#pragma once

#include "clipboard-support/core/clipboard_capture.h"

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

    // The longest one conversion may take.
    static constexpr double conversionDeadlineSeconds = 0.75;

private:
    struct Atoms;
    std::optional<ClipboardBytes> convert(std::uint32_t target, std::int64_t byteLimit);
    std::optional<ClipboardBytes> readIncremental(std::uint32_t sizeHint, std::int64_t byteLimit, double deadline);
    // An xcb_generic_event_t of that type (to be freed), or null at the deadline.
    void* waitForEvent(double deadline, std::uint8_t responseType);
    void countIfOwnerEvent(const void* event);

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

// The process of the X client holding the keyboard focus: the focus window's client (the
// window with WM_STATE, else the top-level window), its pid from the server (X-Resource client
// ids), else its _NET_WM_PID. None when there is no focus or no pid. `displayName` empty: $DISPLAY.
std::optional<std::int64_t> xcbFocusedProcessID(const std::string& displayName = {});

} // namespace venkal
