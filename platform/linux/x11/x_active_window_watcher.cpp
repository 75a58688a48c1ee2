#include "platform/linux/x11/x_active_window_watcher.h"

#include "platform/linux/x11/x_frontmost_application_lookup.h"
#include "platform/linux/x11/xcb_basics.h"

#include <QMetaObject>
#include <QPointer>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace venkal {

struct XActiveWindowWatcher::Impl {
    QByteArray displayName;
    xcb_connection_t* connection = nullptr;
    std::uint32_t activeAtom = 0;
    int wakeFd = -1;
    std::atomic<bool> stopping { false };
    std::thread thread;
    QPointer<XActiveWindowWatcher> owner;

    bool open()
    {
        const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
        if (name.isEmpty())
            return false;
        connection = xcb_connect(name.constData(), nullptr);
        if (!connection || xcb_connection_has_error(connection))
            return false;
        const std::uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        activeAtom = xcbAtom(connection, "_NET_ACTIVE_WINDOW");
        if (activeAtom == XCB_ATOM_NONE)
            return false;
        // Other clients' masks on the root stay: each client selects its own.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_generic_error_t* error
            = xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
        if (error) {
            std::free(error);
            return false;
        }
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return wakeFd >= 0;
    }

    void run()
    {
        XFrontmostApplicationLookup lookup(displayName);
        const int xFd = xcb_get_file_descriptor(connection);
        while (!stopping.load()) {
            pollfd fds[2] = { { xFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
            if (stopping.load())
                break;
            bool changed = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                    && reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == activeAtom)
                    changed = true;
                std::free(event);
            }
            if (xcb_connection_has_error(connection))
                break;
            if (!changed)
                continue;
            const std::optional<RunningApplication> application = lookup.isAvailable() ? lookup.frontmostApplication() : std::nullopt;
            const qint64 process = application ? application->processIdentifier : -1;
            QMetaObject::invokeMethod(
                owner.data(),
                [watcher = owner, process] {
                    if (watcher)
                        emit watcher->activeApplicationChanged(process);
                },
                Qt::QueuedConnection);
        }
    }

    ~Impl()
    {
        if (thread.joinable()) {
            stopping = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
            thread.join();
        }
        if (wakeFd >= 0)
            ::close(wakeFd);
        if (connection)
            xcb_disconnect(connection);
    }
};

XActiveWindowWatcher::XActiveWindowWatcher(const QByteArray& displayName, QObject* parent)
    : QObject(parent)
    , m_impl(std::make_shared<Impl>())
{
    m_impl->displayName = displayName;
    m_impl->owner = this;
    if (m_impl->open())
        m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
}

XActiveWindowWatcher::~XActiveWindowWatcher()
{
    m_impl.reset();
}

bool XActiveWindowWatcher::isAvailable() const
{
    return m_impl && m_impl->thread.joinable();
}

} // namespace venkal
