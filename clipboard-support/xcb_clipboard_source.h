#pragma once

#include "clipboard-support/clipboard_capture_source.h"

#include <QByteArray>

#include <memory>

namespace venkal {

class XcbSelectionPasteboard;

// The helper's X selection reader (XcbSelectionPasteboard) for the application's own
// threads: the same conversions, limits and change count, its data copied into Qt's types.
// A transfer it gave up is finished (and thrown away) when the source goes, on the reading
// thread, so that the owner serves others again before that thread reads anew.
class XcbClipboardSource final : public ClipboardCaptureSource {
public:
    // `selectionName`: the selection's atom name; an atom that does not exist is not created
    // (that selection has no owner). `displayName` empty: $DISPLAY. With `timeoutSeconds` above 0
    // no conversion runs past that time from now. `stopDescriptor` (when 0 or more): turns
    // readable when the read is given up (CancellationWakeDescriptor); the conversion running
    // then stops, and the transfer is finished, unread, when the source goes.
    explicit XcbClipboardSource(const QByteArray& selectionName, const QByteArray& displayName = {},
        double timeoutSeconds = 0, int stopDescriptor = -1);
    ~XcbClipboardSource() override;
    XcbClipboardSource(const XcbClipboardSource&) = delete;
    XcbClipboardSource& operator=(const XcbClipboardSource&) = delete;

    std::int64_t changeCount() override;
    std::optional<QList<QStringList>> itemTypes() override;
    std::optional<QByteArray> data(int item, const QString& type, std::int64_t byteLimit) override;
    std::optional<QString> plainTextString() override;

private:
    std::unique_ptr<XcbSelectionPasteboard> m_pasteboard;
    std::optional<QList<QStringList>> m_listed;
};

} // namespace venkal
