#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace venkal {

// Bytes read from a pasteboard, shared instead of copied: the X reply or transfer buffer they
// arrived in stays their storage until the reply is written, so each item's bytes are written
// once, from where they came in.
struct ClipboardBytes {
    // Keeps `data` alive; null when the bytes are borrowed from something that outlives them.
    std::shared_ptr<const void> owner;
    const char* data = nullptr;
    std::size_t size = 0;

    std::string_view view() const { return {data, size}; }
    // Bytes that own a copy of `bytes`.
    static ClipboardBytes copyOf(std::string_view bytes);
};

enum class ClipboardTextEncoding { latin1, utf8, utf16 };

// A plain-text string as the pasteboard holds it; utf16 is in the machine's byte order.
struct ClipboardText {
    ClipboardBytes bytes;
    ClipboardTextEncoding encoding = ClipboardTextEncoding::utf8;
};

// One pasteboard item: (type, data) pairs in the order the item lists its types. Type names are
// UTF-8.
using ClipboardCaptureItem = std::vector<std::pair<std::string, ClipboardBytes>>;

// A pasteboard as the bounded capture sees it: a change count, items with ordered types, the
// data of one type, and the plain-text string. The helper's X side implements it, and the
// application's in-process pasteboards reach it through an adapter, so the capture exists once.
class ClipboardPasteboard {
public:
    virtual ~ClipboardPasteboard();

    // Raised by every change of the contents; a pasteboard that cannot tell reports a different
    // value on every call (unknown counts as changed).
    virtual std::int64_t changeCount() = 0;
    // The items' types, in order; none when they cannot be listed.
    virtual std::optional<std::vector<std::vector<std::string>>> itemTypes() = 0;
    // The data of the `typeIndex`th listed type of item `item`; none when it cannot be read. Data
    // longer than `byteLimit` may be refused (none) without being read in full.
    virtual std::optional<ClipboardBytes> data(int item, int typeIndex, std::int64_t byteLimit) = 0;
    // The plain-text string, none when there is none.
    virtual std::optional<ClipboardText> plainTextString() = 0;
    // Monotonic seconds; the capture's deadline is measured on it.
    virtual double uptimeSeconds();
};

// What one bounded capture read.
struct ClipboardCapture {
    std::vector<ClipboardCaptureItem> items;
    // Every item and type was read and the change count held throughout.
    bool complete = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::optional<ClipboardText> string;
};

// The bounded capture: at most 128 items, 512 reads, 64 MiB kept and no read started after
// 0.75 s; it stops at the first change of the count. Never fails: every limit and disturbance
// shows as `complete` false. The string is read only after a calm item pass (the count held),
// finished or cut short in time by a type the owner would not give.
ClipboardCapture captureClipboard(ClipboardPasteboard& from, bool includeString);

// The focused application's process id as a reply reports it: absent unless it is 1 or more and
// fits in 32 bits.
std::optional<std::int32_t> reportedFocusedProcessID(std::optional<std::int64_t> found);

} // namespace venkal
