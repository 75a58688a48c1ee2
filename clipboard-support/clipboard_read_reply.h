#pragma once

#include "clipboard-support/core/clipboard_reader_protocol.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>

namespace venkal {

class ClipboardCaptureSource;
class ClipboardPasteboard;

// One pasteboard item: (type, data) pairs in the order the item lists its types.
using ClipboardItemData = QList<QPair<QString, QByteArray>>;

// The bounded read of a pasteboard: what the helper writes and the application decodes, and
// what the application's own in-process read produces.
struct ClipboardReadReply {
    QList<ClipboardItemData> items;
    // Every item and type was read and the change count held throughout.
    bool complete = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::optional<QString> string;

    // The helper's flag of a pasteboard read; the pasteboard's name follows.
    static constexpr const char (&argument)[sizeof(clipboard::kReadClipboardArgument)] = clipboard::kReadClipboardArgument;
    // The helper's file name, beside the application's executable.
    static constexpr const char (&executableName)[sizeof(clipboard::kReaderExecutableName)] = clipboard::kReaderExecutableName;
    // The most data bytes one capture keeps, over all items and types.
    static constexpr std::int64_t maximumSnapshotBytes = clipboard::kMaximumSnapshotBytes;
    static constexpr int maximumItems = clipboard::kMaximumItems;
    static constexpr int maximumReads = clipboard::kMaximumReads;
    static constexpr double captureDeadlineSeconds = clipboard::kCaptureDeadlineSeconds;

    // The bounded capture (the helper's, shared: captureClipboard); never fails: every limit and
    // disturbance shows as `complete` false. The data the source gives is kept as it is.
    static ClipboardReadReply capture(ClipboardCaptureSource& from, bool includeString);
    // The same over a pasteboard of the shared code (the X selection read in process); its data
    // is copied into the reply.
    static ClipboardReadReply capture(ClipboardPasteboard& from, bool includeString);

    // The binary property list; none when it cannot be encoded.
    std::optional<QByteArray> encoded() const;
    // A strict walk of a binary property list; none unless it is a reply.
    static std::optional<ClipboardReadReply> decode(const QByteArray& bytes);

    friend bool operator==(const ClipboardReadReply&, const ClipboardReadReply&) = default;
};

// Puts `data` under `type` in `item`: a type already there keeps its place and takes the new data.
void setClipboardItemData(ClipboardItemData& item, const QString& type, const QByteArray& data);

// Which process holds the keyboard focus, as the helper reads it.
struct FocusedApplicationReadReply {
    std::optional<std::int32_t> processID;

    static constexpr const char (&argument)[sizeof(clipboard::kReadFocusedApplicationArgument)] = clipboard::kReadFocusedApplicationArgument;

    // The reply for a process id as found: absent unless it is 1 or more and fits.
    static FocusedApplicationReadReply capture(std::optional<std::int64_t> focusedProcessID);

    std::optional<QByteArray> encoded() const;
    static std::optional<FocusedApplicationReadReply> decode(const QByteArray& bytes);

    friend bool operator==(const FocusedApplicationReadReply&, const FocusedApplicationReadReply&) = default;
};

} // namespace venkal
