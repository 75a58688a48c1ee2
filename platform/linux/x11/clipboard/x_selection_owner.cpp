#include "platform/linux/x11/clipboard/x_selection_owner.h"

#include "platform/system/tasks/thread_name.h"

#include <QHash>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace venkal {

namespace {

// Targets that belong to the protocol, or make the owner act: never written as data.
constexpr const char* kOwnerProtocolTargets[] = {
    "TARGETS", "TIMESTAMP", "MULTIPLE", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY", "SAVE_TARGETS"};

// A reader that stops taking INCR chunks is dropped after this long without progress.
constexpr auto kOwnerIncrStallLimit = std::chrono::seconds(5);

std::uint64_t ownerReadUptimeNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000'000u + std::uint64_t(now.tv_nsec);
}

bool isOwnerProtocolTarget(const QString& name)
{
    return std::any_of(std::begin(kOwnerProtocolTargets), std::end(kOwnerProtocolTargets),
        [&name](const char* target) { return name == QLatin1String(target); });
}

bool isLatin1TargetName(const QString& name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

} // namespace

struct XSelectionOwner::Shared {
    struct Target {
        xcb_atom_t atom = XCB_ATOM_NONE;
        QString name;
        QByteArray data;
    };
    // One INCR transfer to one reader's property.
    struct Transfer {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray data;
        qsizetype offset = 0;
        std::chrono::steady_clock::time_point lastProgress;
    };

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;
    xcb_atom_t timestampAtom = XCB_ATOM_NONE;
    xcb_atom_t incrAtom = XCB_ATOM_NONE;
    xcb_atom_t timeProbeAtom = XCB_ATOM_NONE;
    xcb_atom_t multipleAtom = XCB_ATOM_NONE;
    xcb_atom_t managerAtom = XCB_ATOM_NONE;
    xcb_atom_t saveTargetsAtom = XCB_ATOM_NONE;
    xcb_atom_t savePropertyAtom = XCB_ATOM_NONE;
    qsizetype chunkBytes = 256 * 1024;
    int wakePipe[2] = {-1, -1};
    std::atomic<bool> stopping {false};
    std::thread events;

    // The GUI thread's atom cache (only it interns).
    QHash<QString, xcb_atom_t> atomsByName;

    mutable std::mutex mutex;
    // Guarded by `mutex`: the last take.
    bool holding = false;
    std::uint64_t generation = 0;
    std::vector<Target> targets;
    QList<PasteboardRead> reads;
    xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;

    // Guarded by `mutex`: a hand-over to the clipboard manager waiting for its answer.
    bool handOverPending = false;
    std::optional<bool> handOverSaved;
    std::condition_variable handOverAnswered;
    // When a reader last asked for something or took a chunk (steady clock, nanoseconds).
    std::atomic<std::int64_t> lastReadActivity {0};

    // The event thread's own.
    std::vector<Transfer> transfers;

    void noteReadActivity()
    {
        lastReadActivity = std::chrono::steady_clock::now().time_since_epoch().count();
    }

    ~Shared()
    {
        if (events.joinable()) {
            stopping = true;
            wake();
            events.join();
        }
        for (int fd : wakePipe) {
            if (fd >= 0)
                ::close(fd);
        }
        if (connection)
            xcb_disconnect(connection);
    }

    void wake() const
    {
        if (wakePipe[1] >= 0) {
            const char byte = 'w';
            [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
        }
    }

    xcb_atom_t intern(const QByteArray& name, bool onlyIfExists) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, onlyIfExists, std::uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_window_t currentOwner() const
    {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
        std::free(reply);
        return owner;
    }

    void run()
    {
        nameThisThread("clipboard-owner");
        const int xcbSocket = xcb_get_file_descriptor(connection);
        while (!stopping) {
            pollfd fds[2] = {{xcbSocket, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            // Events another thread's reply wait has already queued do not wake the socket: the
            // GUI thread wakes us after each of its round trips, and a slow tick covers the rest.
            ::poll(fds, 2, transfers.empty() ? 1000 : 250);
            if (fds[1].revents & POLLIN) {
                char drained[64];
                [[maybe_unused]] const ssize_t got = ::read(wakePipe[0], drained, sizeof drained);
            }
            if (stopping || xcb_connection_has_error(connection))
                break;
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                handle(event);
                std::free(event);
            }
            const auto now = std::chrono::steady_clock::now();
            std::erase_if(transfers, [now](const Transfer& transfer) { return now - transfer.lastProgress > kOwnerIncrStallLimit; });
            xcb_flush(connection);
        }
    }

    void handle(const xcb_generic_event_t* event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR: {
            const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
            // A clear queued before a later take of ours says nothing about that take.
            if (clear->selection == selection && currentOwner() != window) {
                std::lock_guard lock(mutex);
                dropTakeLocked();
            }
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            if (notify->requestor == window && notify->selection == managerAtom && notify->target == saveTargetsAtom) {
                std::lock_guard lock(mutex);
                if (handOverPending) {
                    handOverSaved = notify->property != XCB_ATOM_NONE;
                    handOverAnswered.notify_all();
                }
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == window && notify->atom == timeProbeAtom) {
                std::lock_guard lock(mutex);
                if (holding && ownedSince == XCB_CURRENT_TIME)
                    ownedSince = notify->time;
            } else if (notify->state == XCB_PROPERTY_DELETE) {
                continueTransfer(notify->window, notify->atom);
            }
            break;
        }
        default:
            break;
        }
    }

    void dropTakeLocked()
    {
        holding = false;
        targets.clear();
        reads.clear();
        ++generation;
    }

    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property)
    {
        xcb_selection_notify_event_t reply {};
        reply.response_type = XCB_SELECTION_NOTIFY;
        reply.time = request.time;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.property = property;
        xcb_send_event(connection, false, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&reply));
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        // Clients of before the current conventions name no property: the target stands for it.
        const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        if (request.selection != selection || request.owner != window) {
            notify(request, XCB_ATOM_NONE);
            return;
        }
        if (request.target == multipleAtom) {
            answerMultiple(request);
            return;
        }
        notify(request, convert(request.requestor, request.target, property) ? property : xcb_atom_t(XCB_ATOM_NONE));
    }

    // MULTIPLE: the requestor's property lists (target, property) pairs, each converted as a
    // single request would be; a pair that cannot be gets None for its property. Clipboard
    // managers save a clipboard this way.
    void answerMultiple(const xcb_selection_request_event_t& request)
    {
        if (request.property == XCB_ATOM_NONE) {
            notify(request, XCB_ATOM_NONE);
            return;
        }
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, request.requestor, request.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
            nullptr);
        if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE) {
            std::free(reply);
            notify(request, XCB_ATOM_NONE);
            return;
        }
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        std::vector<xcb_atom_t> pairs(values, values + xcb_get_property_value_length(reply) / 4);
        const xcb_atom_t type = reply->type;
        std::free(reply);
        pairs.resize(pairs.size() - pairs.size() % 2);
        bool refusedAny = false;
        for (std::size_t index = 0; index < pairs.size(); index += 2) {
            const xcb_atom_t target = pairs[index];
            xcb_atom_t& pairProperty = pairs[index + 1];
            if (pairProperty != XCB_ATOM_NONE
                && (target == multipleAtom || !convert(request.requestor, target, pairProperty))) {
                pairProperty = XCB_ATOM_NONE;
                refusedAny = true;
            }
        }
        if (refusedAny)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property, type, 32,
                std::uint32_t(pairs.size()), pairs.data());
        notify(request, request.property);
    }

    // Puts the target into the requestor's property (or starts its INCR transfer); false when
    // we hold no such target.
    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
    {
        std::unique_lock lock(mutex);
        if (!holding)
            return false;
        noteReadActivity();
        if (target == targetsAtom) {
            std::vector<xcb_atom_t> listed {targetsAtom, timestampAtom};
            for (const Target& written : targets)
                listed.push_back(written.atom);
            lock.unlock();
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                std::uint32_t(listed.size()), listed.data());
            return true;
        }
        if (target == timestampAtom) {
            const xcb_timestamp_t since = ownedSince;
            lock.unlock();
            if (since == XCB_CURRENT_TIME)
                return false;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &since);
            return true;
        }
        const auto found = std::find_if(targets.begin(), targets.end(), [&](const Target& written) { return written.atom == target; });
        if (found == targets.end())
            return false;
        const QByteArray data = found->data;
        reads.append(PasteboardRead {found->name, ownerReadUptimeNanoseconds()});
        lock.unlock();
        if (data.size() <= chunkBytes) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                std::uint32_t(data.size()), data.constData());
            return true;
        }
        // Too large for one request: the reader deletes the INCR property, then each chunk.
        const std::uint32_t sizeHint = std::uint32_t(std::min<qsizetype>(data.size(), 0xFFFFFFFF));
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &mask);
        std::erase_if(transfers, [&](const Transfer& transfer) { return transfer.requestor == requestor && transfer.property == property; });
        transfers.push_back(Transfer {requestor, property, target, data, 0, std::chrono::steady_clock::now()});
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, incrAtom, 32, 1, &sizeHint);
        return true;
    }

    void continueTransfer(xcb_window_t requestor, xcb_atom_t property)
    {
        const auto found = std::find_if(transfers.begin(), transfers.end(),
            [&](const Transfer& transfer) { return transfer.requestor == requestor && transfer.property == property; });
        if (found == transfers.end())
            return;
        const qsizetype length = std::min(chunkBytes, found->data.size() - found->offset);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, found->type, 8, std::uint32_t(length),
            found->data.constData() + found->offset);
        found->offset += length;
        found->lastProgress = std::chrono::steady_clock::now();
        noteReadActivity();
        // The empty chunk ends the transfer.
        if (length == 0) {
            transfers.erase(found);
            const bool moreToThatReader = std::any_of(
                transfers.begin(), transfers.end(), [requestor](const Transfer& transfer) { return transfer.requestor == requestor; });
            if (!moreToThatReader) {
                const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
                xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &none);
            }
        }
    }
};

XSelectionOwner::XSelectionOwner(const QByteArray& selectionName, const QByteArray& displayName)
    : m_shared(std::make_shared<Shared>())
    , m_selectionName(selectionName)
    , m_displayName(displayName)
{
}

// The connection, the window and the thread come with the first use: a program that never
// writes the clipboard has neither, and its start-up waits for no round trip of ours.
bool XSelectionOwner::started() const
{
    std::call_once(m_start, [this] {
        start();
        m_begun = true;
    });
    return m_shared->events.joinable();
}

void XSelectionOwner::start() const
{
    Shared& shared = *m_shared;
    const QByteArray& selectionName = m_selectionName;
    const QByteArray& displayName = m_displayName;
    int screenNumber = 0;
    shared.connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(shared.connection))
        return;
    const xcb_setup_t* setup = xcb_get_setup(shared.connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    shared.window = xcb_generate_id(shared.connection);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(shared.connection, XCB_COPY_FROM_PARENT, shared.window, screens.data->root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    shared.selection = shared.intern(selectionName, false);
    shared.targetsAtom = shared.intern("TARGETS", false);
    shared.timestampAtom = shared.intern("TIMESTAMP", false);
    shared.incrAtom = shared.intern("INCR", false);
    shared.timeProbeAtom = shared.intern("VENKAL_SELECTION_OWNER_TIME", false);
    shared.multipleAtom = shared.intern("MULTIPLE", false);
    shared.managerAtom = shared.intern("CLIPBOARD_MANAGER", false);
    shared.saveTargetsAtom = shared.intern("SAVE_TARGETS", false);
    shared.savePropertyAtom = shared.intern("VENKAL_SAVE_TARGETS", false);
    // Room for the request's own header; BIG-REQUESTS lengths are in four-byte units too.
    const std::uint64_t maximumRequestBytes = std::uint64_t(xcb_get_maximum_request_length(shared.connection)) * 4;
    shared.chunkBytes = qsizetype(std::clamp<std::uint64_t>(maximumRequestBytes > 1024 ? maximumRequestBytes - 1024 : 0, 4096, 4u << 20));
    if (shared.selection == XCB_ATOM_NONE || shared.targetsAtom == XCB_ATOM_NONE || ::pipe2(shared.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    xcb_flush(shared.connection);
    shared.events = std::thread([&shared] { shared.run(); });
}

XSelectionOwner::~XSelectionOwner() = default;

bool XSelectionOwner::isAvailable() const
{
    return started();
}

QList<QPair<QString, QByteArray>> XSelectionOwner::targetsOf(const QList<QPair<QString, QByteArray>>& item)
{
    QList<QPair<QString, QByteArray>> written;
    for (const auto& entry : item) {
        if (isOwnerProtocolTarget(entry.first))
            continue;
        if (std::none_of(written.begin(), written.end(), [&entry](const auto& kept) { return kept.first == entry.first; }))
            written.append(entry);
    }
    return written;
}

bool XSelectionOwner::take(const QList<QPair<QString, QByteArray>>& item)
{
    if (!isAvailable())
        return false;
    Shared& shared = *m_shared;
    const QList<QPair<QString, QByteArray>> written = targetsOf(item);
    if (!std::all_of(written.begin(), written.end(), [](const auto& entry) { return isLatin1TargetName(entry.first); }))
        return false;
    // One batch of atom look-ups for the names not seen before.
    std::vector<std::pair<QString, xcb_intern_atom_cookie_t>> asked;
    for (const auto& entry : written) {
        if (!shared.atomsByName.contains(entry.first)) {
            const QByteArray name = entry.first.toLatin1();
            asked.emplace_back(entry.first, xcb_intern_atom(shared.connection, 0, std::uint16_t(name.size()), name.constData()));
        }
    }
    for (const auto& [name, cookie] : asked) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(shared.connection, cookie, nullptr);
        if (reply && reply->atom != XCB_ATOM_NONE)
            shared.atomsByName.insert(name, reply->atom);
        std::free(reply);
    }
    std::vector<Shared::Target> targets;
    for (const auto& [name, data] : written) {
        const xcb_atom_t atom = shared.atomsByName.value(name, XCB_ATOM_NONE);
        if (atom == XCB_ATOM_NONE) {
            shared.wake();
            return false;
        }
        targets.push_back(Shared::Target {atom, name, data});
    }
    {
        std::lock_guard lock(shared.mutex);
        shared.dropTakeLocked();
        shared.targets = std::move(targets);
        shared.holding = true;
        shared.ownedSince = XCB_CURRENT_TIME;
    }
    xcb_set_selection_owner(shared.connection, shared.window, shared.selection, XCB_CURRENT_TIME);
    // The event this append makes carries a server time at or just after the take.
    xcb_change_property(shared.connection, XCB_PROP_MODE_APPEND, shared.window, shared.timeProbeAtom, XCB_ATOM_STRING, 8, 0, nullptr);
    const bool owned = shared.currentOwner() == shared.window;
    if (!owned) {
        std::lock_guard lock(shared.mutex);
        shared.dropTakeLocked();
    }
    shared.wake();
    return owned;
}

bool XSelectionOwner::release()
{
    if (!m_begun || !isAvailable())
        return false;
    Shared& shared = *m_shared;
    bool held = false;
    {
        std::lock_guard lock(shared.mutex);
        held = shared.holding;
        shared.dropTakeLocked();
    }
    bool ours = false;
    if (held && shared.currentOwner() == shared.window) {
        xcb_set_selection_owner(shared.connection, XCB_NONE, shared.selection, XCB_CURRENT_TIME);
        ours = shared.currentOwner() == XCB_NONE;
    }
    shared.wake();
    return ours;
}

bool XSelectionOwner::leaveWithoutOwner()
{
    if (!isAvailable())
        return false;
    Shared& shared = *m_shared;
    {
        std::lock_guard lock(shared.mutex);
        shared.dropTakeLocked();
    }
    bool emptied = false;
    // Setting no owner on a selection that has none would still count as a change for every
    // watcher: only an owned selection is emptied.
    if (shared.currentOwner() != XCB_NONE) {
        xcb_set_selection_owner(shared.connection, XCB_NONE, shared.selection, XCB_CURRENT_TIME);
        emptied = shared.currentOwner() == XCB_NONE;
    }
    shared.wake();
    return emptied;
}

bool XSelectionOwner::ownsSelection()
{
    if (!m_begun || !isAvailable())
        return false;
    Shared& shared = *m_shared;
    {
        std::lock_guard lock(shared.mutex);
        if (!shared.holding)
            return false;
    }
    const bool owner = shared.currentOwner() == shared.window;
    shared.wake();
    std::lock_guard lock(shared.mutex);
    return owner && shared.holding;
}

void XSelectionOwner::forget()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->dropTakeLocked();
}

QList<PasteboardRead> XSelectionOwner::reads() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->holding ? m_shared->reads : QList<PasteboardRead> {};
}

XSelectionOwner::HandOver XSelectionOwner::handToClipboardManager(
    std::chrono::milliseconds limit, std::chrono::milliseconds idleLimit)
{
    if (!ownsSelection())
        return HandOver::notHolding;
    Shared& shared = *m_shared;
    xcb_get_selection_owner_reply_t* manager =
        xcb_get_selection_owner_reply(shared.connection, xcb_get_selection_owner(shared.connection, shared.managerAtom), nullptr);
    const bool managed = manager && manager->owner != XCB_NONE;
    std::free(manager);
    if (!managed || shared.saveTargetsAtom == XCB_ATOM_NONE || shared.savePropertyAtom == XCB_ATOM_NONE) {
        shared.wake();
        return HandOver::noManager;
    }

    xcb_timestamp_t since = XCB_CURRENT_TIME;
    {
        std::lock_guard lock(shared.mutex);
        shared.handOverPending = true;
        shared.handOverSaved.reset();
        since = shared.ownedSince;
    }
    shared.noteReadActivity();
    // No list of targets in the property: the manager saves every target we offer.
    xcb_delete_property(shared.connection, shared.window, shared.savePropertyAtom);
    xcb_convert_selection(
        shared.connection, shared.window, shared.managerAtom, shared.saveTargetsAtom, shared.savePropertyAtom, since);
    xcb_flush(shared.connection);
    shared.wake();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + limit;
    std::unique_lock lock(shared.mutex);
    while (!shared.handOverSaved) {
        const Clock::time_point idleEnd
            = Clock::time_point(Clock::duration(shared.lastReadActivity.load())) + idleLimit;
        const Clock::time_point end = std::min(giveUp, idleEnd);
        if (Clock::now() >= end)
            break;
        shared.handOverAnswered.wait_until(lock, end);
    }
    shared.handOverPending = false;
    if (!shared.handOverSaved)
        return HandOver::timedOut;
    return *shared.handOverSaved ? HandOver::saved : HandOver::refused;
}

} // namespace venkal
