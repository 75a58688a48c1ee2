#include "clipboard-support/core/clipboard_capture.h"

#include "clipboard-support/core/clipboard_reader_protocol.h"

#include <cstring>
#include <ctime>
#include <limits>

namespace venkal {

ClipboardBytes ClipboardBytes::copyOf(std::string_view bytes)
{
    auto storage = std::make_shared<std::string>(bytes);
    ClipboardBytes copy;
    copy.data = storage->data();
    copy.size = storage->size();
    copy.owner = std::move(storage);
    return copy;
}

ClipboardPasteboard::~ClipboardPasteboard() = default;

double ClipboardPasteboard::uptimeSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

namespace {

// A type already in the item keeps its place and takes the later data.
void putCapturedData(ClipboardCaptureItem& item, const std::string& type, ClipboardBytes data)
{
    for (auto& entry : item) {
        if (entry.first == type) {
            entry.second = std::move(data);
            return;
        }
    }
    item.emplace_back(type, std::move(data));
}

} // namespace

ClipboardCapture captureClipboard(ClipboardPasteboard& from, bool includeString)
{
    using namespace clipboard;
    ClipboardCapture reply;
    reply.start = from.changeCount();
    const std::optional<std::vector<std::vector<std::string>>> listed = from.itemTypes();
    if (!listed || listed->size() > std::size_t(kMaximumItems)) {
        reply.end = from.changeCount();
        return reply;
    }
    const double deadline = from.uptimeSeconds() + kCaptureDeadlineSeconds;
    std::int64_t bytesKept = 0;
    int pairsRead = 0;
    bool stopped = false;
    bool refused = false;
    for (std::size_t index = 0; index < listed->size() && !stopped; ++index) {
        ClipboardCaptureItem item;
        const std::vector<std::string>& types = (*listed)[index];
        for (std::size_t typeIndex = 0; typeIndex < types.size(); ++typeIndex) {
            if (pairsRead + 1 > kMaximumReads || from.uptimeSeconds() >= deadline || from.changeCount() != reply.start) {
                stopped = true;
                break;
            }
            const std::int64_t budget = kMaximumSnapshotBytes - bytesKept;
            std::optional<ClipboardBytes> data = from.data(int(index), int(typeIndex), budget);
            // Data that exactly fills the budget is kept.
            if (!data || std::int64_t(data->size) > budget) {
                stopped = true;
                refused = !data;
                break;
            }
            bytesKept += std::int64_t(data->size);
            ++pairsRead;
            putCapturedData(item, types[typeIndex], std::move(*data));
        }
        reply.items.push_back(std::move(item));
    }
    if (stopped) {
        // An owner that lists a type it will not give (xterm's USER) still has its text read:
        // the capture stays incomplete, never restored, but the selection can be read.
        if (refused && includeString && from.changeCount() == reply.start && from.uptimeSeconds() < deadline)
            reply.string = from.plainTextString();
        reply.end = from.changeCount();
        return reply;
    }
    const std::int64_t afterItems = from.changeCount();
    if (afterItems == reply.start && includeString)
        reply.string = from.plainTextString();
    reply.end = from.changeCount();
    reply.complete = afterItems == reply.start && reply.end == reply.start;
    return reply;
}

std::optional<std::int32_t> reportedFocusedProcessID(std::optional<std::int64_t> found)
{
    if (!found || *found < 1 || *found > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(*found);
}

} // namespace venkal
