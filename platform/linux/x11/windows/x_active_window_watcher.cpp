#include "platform/linux/x11/windows/x_active_window_watcher.h"

#include "platform/linux/x11/events/x_display_shared.h"
#include "platform/system/tasks/thread_name.h"

#include "platform/linux/x11/windows/x_frontmost_application_lookup.h"
#include "platform/linux/x11/events/xcb_basics.h"

#include <QMetaObject>
#include <QPointer>

#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace venkal {

namespace {

// More managed windows than any desktop shows; the list is read in one request.
constexpr std::uint32_t kWatchedClientsMaximum = 4096;

} // namespace

struct XActiveWindowWatcher::Impl {
    // What is known of one managed window.
    struct Client {
        qint64 processId = -1;
        bool hidden = false;
    };

    QByteArray displayName;
    xcb_connection_t* connection = nullptr;
    std::uint32_t root = 0;
    std::uint32_t activeAtom = 0;
    std::uint32_t currentDesktopAtom = 0;
    std::uint32_t clientListAtom = 0;
    std::uint32_t pidAtom = 0;
    std::uint32_t stateAtom = 0;
    std::uint32_t hiddenAtom = 0;
    std::map<std::uint32_t, Client> clients;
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
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        activeAtom = xcbAtom(connection, "_NET_ACTIVE_WINDOW");
        if (activeAtom == XCB_ATOM_NONE)
            return false;
        currentDesktopAtom = xcbAtom(connection, "_NET_CURRENT_DESKTOP");
        clientListAtom = xcbAtom(connection, "_NET_CLIENT_LIST");
        pidAtom = xcbAtom(connection, "_NET_WM_PID");
        stateAtom = xcbAtom(connection, "_NET_WM_STATE");
        hiddenAtom = xcbAtom(connection, "_NET_WM_STATE_HIDDEN");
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

    template <class Emit> void post(Emit emitting)
    {
        QMetaObject::invokeMethod(
            owner.data(),
            [watcher = owner, emitting] {
                if (watcher)
                    emitting(watcher.data());
            },
            Qt::QueuedConnection);
    }

    std::vector<std::uint32_t> words(std::uint32_t window, std::uint32_t atom, std::uint32_t type, std::uint32_t count)
    {
        if (atom == XCB_ATOM_NONE)
            return {};
        XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom, type, 0, count), nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }

    bool isHidden(std::uint32_t window)
    {
        const std::vector<std::uint32_t> states = words(window, stateAtom, XCB_ATOM_ATOM, 64);
        return hiddenAtom != XCB_ATOM_NONE && std::find(states.begin(), states.end(), hiddenAtom) != states.end();
    }

    // Every managed window of the process is hidden (and it has one).
    bool allHidden(qint64 processId) const
    {
        bool any = false;
        for (const auto& [window, client] : clients) {
            if (client.processId != processId)
                continue;
            if (!client.hidden)
                return false;
            any = true;
        }
        return any;
    }

    bool hasClient(qint64 processId) const
    {
        return std::any_of(clients.begin(), clients.end(), [processId](const auto& item) { return item.second.processId == processId; });
    }

    // Reads the client list again: new windows are watched for their state; a process whose
    // last window left the list is told (`announce`; not for the first reading).
    void readClients(bool announce)
    {
        const std::vector<std::uint32_t> listed = words(root, clientListAtom, XCB_ATOM_WINDOW, kWatchedClientsMaximum);
        const std::set<std::uint32_t> now(listed.begin(), listed.end());
        std::set<qint64> left;
        for (auto it = clients.begin(); it != clients.end();) {
            if (now.count(it->first)) {
                ++it;
                continue;
            }
            left.insert(it->second.processId);
            it = clients.erase(it);
        }
        std::vector<std::uint32_t> added;
        for (const std::uint32_t window : listed) {
            if (!clients.count(window))
                added.push_back(window);
        }
        // Unchecked: a window destroyed meanwhile answers with an error event that the loop drops.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        for (const std::uint32_t window : added)
            xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
        for (const std::uint32_t window : added) {
            const std::vector<std::uint32_t> pid = words(window, pidAtom, XCB_ATOM_CARDINAL, 1);
            clients[window] = Client { pid.empty() ? -1 : qint64(pid.front()), isHidden(window) };
        }
        if (!announce)
            return;
        for (const qint64 process : left) {
            if (process > 0 && !hasClient(process))
                post([process](XActiveWindowWatcher* watcher) { emit watcher->applicationBecameUnavailable(process); });
        }
    }

    void readState(std::uint32_t window)
    {
        const auto found = clients.find(window);
        if (found == clients.end())
            return;
        const qint64 process = found->second.processId;
        const bool wasHidden = allHidden(process);
        found->second.hidden = isHidden(window);
        if (process > 0 && !wasHidden && allHidden(process))
            post([process](XActiveWindowWatcher* watcher) { emit watcher->applicationBecameUnavailable(process); });
    }

    void run()
    {
        nameThisThread("active-window");
        XFrontmostApplicationLookup lookup(displayName);
        // The readings below are round trips on this connection: a switch told meanwhile is
        // queued, and only the wait's look at the queue finds it.
        XcbEventWait events(connection, wakeFd);
        readClients(false);
        while (!stopping.load()) {
            if (!events.wait())
                break;
            if (stopping.load())
                break;
            bool changed = false;
            bool desktopChanged = false;
            bool clientsChanged = false;
            std::set<std::uint32_t> statesChanged;
            while (const XcbReply<xcb_generic_event_t> event = events.next()) {
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                    if (notify->window == root) {
                        changed = changed || notify->atom == activeAtom;
                        desktopChanged = desktopChanged || (notify->atom == currentDesktopAtom && currentDesktopAtom != XCB_ATOM_NONE);
                        clientsChanged = clientsChanged || (notify->atom == clientListAtom && clientListAtom != XCB_ATOM_NONE);
                    } else if (notify->atom == stateAtom && stateAtom != XCB_ATOM_NONE) {
                        statesChanged.insert(notify->window);
                    }
                }
            }
            if (xcb_connection_has_error(connection))
                break;
            if (clientsChanged)
                readClients(true);
            for (const std::uint32_t window : statesChanged)
                readState(window);
            // After the windows' notices: what the window manager did before a switch is told first.
            if (desktopChanged) {
                const std::vector<std::uint32_t> desktop = words(root, currentDesktopAtom, XCB_ATOM_CARDINAL, 1);
                const qint64 number = desktop.empty() ? -1 : qint64(desktop.front());
                post([number](XActiveWindowWatcher* watcher) { emit watcher->currentDesktopChanged(number); });
            }
            if (!changed)
                continue;
            const std::optional<RunningApplication> application = lookup.isAvailable() ? lookup.frontmostApplication() : std::nullopt;
            const qint64 process = application ? application->processIdentifier : -1;
            post([process](XActiveWindowWatcher* watcher) { emit watcher->activeApplicationChanged(process); });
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

std::shared_ptr<XActiveWindowWatcher> XActiveWindowWatcher::shared(const QByteArray& displayName)
{
    return sharedPerDisplay<XActiveWindowWatcher>(displayName);
}

bool XActiveWindowWatcher::isAvailable() const
{
    return m_impl && m_impl->thread.joinable();
}

} // namespace venkal

#include "moc_x_active_window_watcher.cpp"
