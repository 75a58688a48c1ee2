#pragma once

#include "clipboard-support/clipboard_capture_source.h"

#include <QByteArray>

#include <deque>
#include <memory>

struct xcb_connection_t;

namespace venkal {

// An X selection (CLIPBOARD, PRIMARY, ...) read as a plain xcb client, for the helper program.
// X has one item with many targets: the owner's TARGETS list without the protocol targets
// (TARGETS, TIMESTAMP, MULTIPLE and the side-effect ones, which are never converted); an owner
// that offers nothing else holds no item. Each
// conversion goes into a property of our own window, INCR-aware, under a deadline of its own;
// an INCR transfer whose size hint passes the byte limit is given up before it starts. The
// change count is the number of XFixes owner changes seen since the source was made; without
// a display or XFixes every read of it differs (unknown counts as changed).
class XcbClipboardSource final : public ClipboardCaptureSource {
public:
    // `selectionName`: the selection's atom name; an atom that does not exist is not created
    // (that selection has no owner). `displayName` empty: $DISPLAY.
    explicit XcbClipboardSource(const QByteArray& selectionName, const QByteArray& displayName = {});
    ~XcbClipboardSource() override;
    XcbClipboardSource(const XcbClipboardSource&) = delete;
    XcbClipboardSource& operator=(const XcbClipboardSource&) = delete;

    std::int64_t changeCount() override;
    std::optional<QList<QStringList>> itemTypes() override;
    std::optional<QByteArray> data(int item, const QString& type, std::int64_t byteLimit) override;
    std::optional<QString> plainTextString() override;

    // The longest one conversion may take.
    static constexpr double conversionDeadlineSeconds = 0.75;

private:
    struct Atoms;
    std::optional<QByteArray> convert(std::uint32_t target, std::int64_t byteLimit);
    std::optional<QByteArray> readProperty(std::int64_t byteLimit, bool* isIncr, std::uint32_t* incrSizeHint);
    // An xcb_generic_event_t of that type (to be freed), or null at the deadline.
    void* waitForEvent(double deadline, std::uint8_t responseType);
    void countIfOwnerEvent(const void* event);
    std::uint32_t atomNamed(const QByteArray& name, bool onlyIfExists);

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
    std::optional<QList<std::uint32_t>> m_targets;
    QStringList m_targetNames;
    // What this listing's targets gave (the data is shared, not copied).
    QList<QPair<std::uint32_t, QByteArray>> m_readData;
};

// The process of the X client holding the keyboard focus: the focus window's client (the
// window with WM_STATE, else the top-level window), its pid from the server (X-Resource client
// ids), else its _NET_WM_PID. None when there is no focus or no pid.
std::optional<std::int64_t> xcbFocusedProcessID(const QByteArray& displayName = {});

} // namespace venkal
