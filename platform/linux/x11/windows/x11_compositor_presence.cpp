#include "platform/linux/x11/windows/x11_compositor_presence.h"

#include "platform/linux/x11/events/xcb_basics.h"
#include "platform/system/tasks/thread_name.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <atomic>
#include <cstdlib>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcCompositorPresence, "venkal.desktop.compositor")

}  // namespace

struct X11CompositorPresence::Watch {
    QByteArray displayName;
    // Alive while the thread runs: the owner's destructor joins it first.
    X11CompositorPresence* owner = nullptr;
    int wakeFd = -1;
    std::atomic<bool> stopping { false };
    std::thread thread;

    void run();
    void post(bool compositing);
    void wake() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }
};

void X11CompositorPresence::Watch::post(bool compositing)
{
    // The owner lives on the GUI thread; a queued call to it is dropped once it is gone.
    X11CompositorPresence* target = owner;
    QMetaObject::invokeMethod(target, [target, compositing] { target->apply(compositing); }, Qt::QueuedConnection);
}

void X11CompositorPresence::Watch::run()
{
    nameThisThread("compositor");
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    const auto giveUp = [&](const char* why) {
        qCInfo(lcCompositorPresence) << "no compositor watch:" << why;
        if (connection)
            xcb_disconnect(connection);
        post(false);
    };
    if (!connection || xcb_connection_has_error(connection))
        return giveUp("the display cannot be opened");
    const std::optional<std::uint32_t> root = xcbScreenRoot(connection, screenNumber);
    const QByteArray selectionName = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const xcb_atom_t selection = xcbAtom(connection, selectionName.constData());
    if (!root || selection == XCB_ATOM_NONE)
        return giveUp("no such screen");
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    bool follows = false;
    if (extension && extension->present) {
        XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(connection,
            xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
        if (version && version->major_version >= 1) {
            // Selected before the owner is read: a change after the read is never missed.
            xcb_xfixes_select_selection_input(connection, *root, selection,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            follows = true;
        }
    }
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    bool compositing = owner && owner->owner != XCB_WINDOW_NONE;
    post(compositing);
    if (!follows) {
        qCInfo(lcCompositorPresence) << "the display has no XFixes: compositor changes are not followed";
        xcb_disconnect(connection);
        return;
    }
    // A change read off the socket with the owner's reply is queued already.
    XcbEventWait events(connection, wakeFd);
    const std::uint8_t firstEvent = extension->first_event;
    while (!stopping.load()) {
        if (!events.wait())
            break;
        if (stopping.load())
            break;
        bool changed = false;
        while (const XcbReply<xcb_generic_event_t> event = events.next()) {
            if ((event->response_type & 0x7F) == firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get());
                const bool now = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
                    && notify->owner != XCB_WINDOW_NONE;
                if (now != compositing) {
                    compositing = now;
                    changed = true;
                }
            }
        }
        if (changed)
            post(compositing);
        if (xcb_connection_has_error(connection)) {
            qCInfo(lcCompositorPresence) << "lost the X connection of the compositor watch";
            break;
        }
    }
    xcb_disconnect(connection);
}

X11CompositorPresence::X11CompositorPresence(const QByteArray& displayName, QObject* parent)
    : CompositorPresence(parent)
    , m_watch(std::make_shared<Watch>())
{
    m_watch->displayName = displayName;
    m_watch->owner = this;
    m_watch->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_watch->wakeFd < 0) {
        qCWarning(lcCompositorPresence) << "cannot make the compositor watch's wake-up descriptor";
        m_answered = true;
        return;
    }
    m_watch->thread = std::thread([watch = m_watch] { watch->run(); });
}

X11CompositorPresence::~X11CompositorPresence()
{
    m_watch->stopping.store(true);
    if (m_watch->thread.joinable()) {
        m_watch->wake();
        m_watch->thread.join();
    }
    if (m_watch->wakeFd >= 0)
        ::close(m_watch->wakeFd);
}

void X11CompositorPresence::apply(bool compositing)
{
    m_answered = true;
    if (m_compositing == compositing)
        return;
    m_compositing = compositing;
    emit compositingChanged(compositing);
}

}  // namespace venkal

#include "moc_x11_compositor_presence.cpp"
