#include "clipboard-support/core/xcb_selection_pasteboard.h"

#include "clipboard-support/core/clipboard_reader_protocol.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace venkal {
namespace {

struct SelectionReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T> using SelectionReplyPtr = std::unique_ptr<T, SelectionReplyFree>;

// Targets that are the protocol itself or make the owner act: never listed, never converted.
constexpr const char* kSelectionProtocolTargets[] = {
    "TARGETS", "TIMESTAMP", "MULTIPLE", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY", "SAVE_TARGETS"};

// The plain-text targets, best first; STRING is Latin-1.
constexpr const char* kSelectionPlainTextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"};

constexpr int kSelectionTreeDepthLimit = 64;

// How often the property is looked at while a late answer to a conversion is waited for.
constexpr double kSelectionAnswerLookSeconds = 0.05;

// An INCR transfer without a usable size hint starts with this much room and doubles.
constexpr std::size_t kSelectionIncrementalStartBytes = 256 * 1024;

// Room for one INCR transfer, mapped apart from the heap. On a virtual machine each fresh page
// costs a fault of tens of microseconds, more than the copy into it: a large transfer asks for
// huge pages (one fault per 2 MiB) where the system gives them on request.
class SelectionTransferBuffer {
public:
    SelectionTransferBuffer() = default;
    ~SelectionTransferBuffer()
    {
        if (m_data)
            ::munmap(m_data, m_capacity);
    }
    SelectionTransferBuffer(const SelectionTransferBuffer&) = delete;
    SelectionTransferBuffer& operator=(const SelectionTransferBuffer&) = delete;

    char* data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }

    // At least `bytes` of room, the bytes so far kept; false when no memory is left.
    bool reserve(std::size_t bytes)
    {
        if (m_data && bytes <= m_capacity)
            return true;
        const std::size_t rounded = (std::max<std::size_t>(bytes, 1) + kHugePage - 1) / kHugePage * kHugePage;
        if (!m_data) {
            // A mapping aligned on a huge page, so all of it can be backed by them.
            void* mapped = ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                return false;
            const auto start = reinterpret_cast<std::uintptr_t>(mapped);
            const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
            if (aligned > start)
                ::munmap(mapped, aligned - start);
            ::munmap(reinterpret_cast<void*>(aligned + rounded), start + kHugePage - aligned);
            m_data = reinterpret_cast<char*>(aligned);
        } else {
            void* moved = ::mremap(m_data, m_capacity, rounded, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED)
                return false;
            m_data = static_cast<char*>(moved);
        }
        m_capacity = rounded;
        ::madvise(m_data, m_capacity, MADV_HUGEPAGE);
        return true;
    }

    // The first `size` bytes, which keep the mapping alive; the buffer is empty afterwards.
    ClipboardBytes release(std::size_t size)
    {
        ClipboardBytes bytes;
        bytes.data = m_data;
        bytes.size = size;
        const std::size_t capacity = m_capacity;
        bytes.owner = std::shared_ptr<const void>(m_data, [capacity](const void* mapped) { ::munmap(const_cast<void*>(mapped), capacity); });
        m_data = nullptr;
        m_capacity = 0;
        return bytes;
    }

private:
    static constexpr std::size_t kHugePage = 2 * 1024 * 1024;
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
};

xcb_screen_t* selectionScreen(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

double selectionUptimeSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const char* selectionDisplayArgument(const std::string& displayName)
{
    return displayName.empty() ? nullptr : displayName.c_str();
}

// Atom names are Latin-1: every byte is the code point of the same value.
std::string selectionUtf8FromLatin1(const char* bytes, int length)
{
    std::string out;
    out.reserve(std::size_t(length));
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The value of a property reply, kept in the reply itself.
ClipboardBytes selectionReplyBytes(SelectionReplyPtr<xcb_get_property_reply_t> reply)
{
    ClipboardBytes bytes;
    bytes.data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    bytes.size = std::size_t(xcb_get_property_value_length(reply.get()));
    bytes.owner = std::shared_ptr<const void>(reply.release(), [](const void* block) { std::free(const_cast<void*>(block)); });
    return bytes;
}

} // namespace

struct XcbSelectionPasteboard::Atoms {
    std::uint32_t property = 0;
    std::uint32_t targets = 0;
    std::uint32_t incr = 0;
    std::vector<std::uint32_t> excluded;
};

XcbSelectionPasteboard::XcbSelectionPasteboard(const std::string& selectionName, const std::string& displayName)
    : m_atoms(std::make_unique<Atoms>())
{
    int screenNumber = 0;
    m_connection = xcb_connect(selectionDisplayArgument(displayName), &screenNumber);
    if (xcb_connection_has_error(m_connection) != 0)
        return;
    xcb_screen_t* screen = selectionScreen(m_connection, screenNumber);
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!screen || !fixes || !fixes->present)
        return;
    SelectionReplyPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
    if (!version)
        return;
    m_fixesFirstEvent = fixes->first_event;

    m_window = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    // Every atom in one batch of requests: each lone round trip is paid again while the
    // application waits for the reply.
    const auto ask = [this](const std::string& name, bool onlyIfExists) {
        return xcb_intern_atom(m_connection, onlyIfExists ? 1 : 0, std::uint16_t(name.size()), name.data());
    };
    const auto answer = [this](xcb_intern_atom_cookie_t cookie) {
        SelectionReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
        return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    };
    // An atom's name has at most 65,535 bytes: a longer one names no selection, and cutting it
    // would ask for another.
    const bool nameFits = selectionName.size() <= 0xFFFF;
    const xcb_intern_atom_cookie_t selectionCookie = ask(nameFits ? selectionName : std::string(), true);
    const xcb_intern_atom_cookie_t propertyCookie = ask("VENKAL_CLIPBOARD_READ", false);
    const xcb_intern_atom_cookie_t targetsCookie = ask("TARGETS", false);
    const xcb_intern_atom_cookie_t incrCookie = ask("INCR", false);
    std::vector<xcb_intern_atom_cookie_t> excludedCookies;
    for (const char* name : kSelectionProtocolTargets)
        excludedCookies.push_back(ask(name, false));
    m_selection = nameFits ? answer(selectionCookie) : std::uint32_t(XCB_ATOM_NONE);
    m_atoms->property = answer(propertyCookie);
    m_atoms->targets = answer(targetsCookie);
    m_atoms->incr = answer(incrCookie);
    for (const xcb_intern_atom_cookie_t cookie : excludedCookies)
        m_atoms->excluded.push_back(answer(cookie));
    if (m_selection != XCB_ATOM_NONE) {
        xcb_xfixes_select_selection_input(m_connection, m_window, m_selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    xcb_flush(m_connection);
    m_usable = m_atoms->property != XCB_ATOM_NONE && m_atoms->targets != XCB_ATOM_NONE && m_atoms->incr != XCB_ATOM_NONE;
}

XcbSelectionPasteboard::~XcbSelectionPasteboard()
{
    if (hasUnfinishedTransfer() && !m_finishAttempted)
        finishUnfinishedTransfer(selectionUptimeSeconds() + unfinishedTransferSeconds);
    if (m_connection)
        xcb_disconnect(m_connection);
}

void XcbSelectionPasteboard::countIfOwnerEvent(const void* generic)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(generic);
    if ((event->response_type & 0x7f) == m_fixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == m_selection)
            ++m_ownerChanges;
    }
}

std::int64_t XcbSelectionPasteboard::changeCount()
{
    if (!m_usable || xcb_connection_has_error(m_connection) != 0)
        return -1 - m_unknownCount++;
    // The server sends events and replies in order: after a reply, every owner change made
    // before it is queued already. A count with no reply since the previous one makes a round
    // trip of its own, so two counts in a row (the end of a read) always see the server's now.
    if (!m_repliedSinceCount) {
        SelectionReplyPtr<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        if (!sync)
            return -1 - m_unknownCount++;
    }
    m_repliedSinceCount = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        countIfOwnerEvent(event);
        std::free(event);
    }
    return m_ownerChanges;
}

void* XcbSelectionPasteboard::waitForEvent(double deadline, std::uint8_t responseType, bool stoppable)
{
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            countIfOwnerEvent(event);
            if ((event->response_type & 0x7f) == responseType)
                return event;
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection) != 0)
            return nullptr;
        if (stoppable && stopRequested())
            return nullptr;
        const double left = deadline - selectionUptimeSeconds();
        if (left <= 0)
            return nullptr;
        // A signal ends the wait early (EINTR), the stop descriptor turning readable too: the
        // stop request is looked at again.
        pollfd descriptors[2] { { xcb_get_file_descriptor(m_connection), POLLIN, 0 },
            { stoppable ? m_stopDescriptor : -1, POLLIN, 0 } };
        ::poll(descriptors, 2, int(left * 1000) + 1);
    }
}

bool XcbSelectionPasteboard::stopRequested() const
{
    if (m_stopFlag && *m_stopFlag != 0)
        return true;
    if (m_stopDescriptor < 0)
        return false;
    pollfd descriptor { m_stopDescriptor, POLLIN, 0 };
    return ::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & POLLIN) != 0;
}

double XcbSelectionPasteboard::conversionDeadline() const
{
    const double own = selectionUptimeSeconds() + conversionDeadlineSeconds;
    return m_deadline > 0 ? std::min(own, m_deadline) : own;
}

std::optional<ClipboardBytes> XcbSelectionPasteboard::convert(std::uint32_t target, std::int64_t byteLimit)
{
    // The property of a transfer still running is the owner's until that transfer ends.
    if (!m_usable || m_selection == XCB_ATOM_NONE || byteLimit < 0 || hasUnfinishedTransfer())
        return std::nullopt;
    const double deadline = conversionDeadline();
    if (deadline <= selectionUptimeSeconds())
        return std::nullopt;
    xcb_delete_property(m_connection, m_window, m_atoms->property);
    xcb_convert_selection(m_connection, m_window, m_selection, target, m_atoms->property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    for (;;) {
        std::unique_ptr<xcb_generic_event_t, SelectionReplyFree> event(
            static_cast<xcb_generic_event_t*>(waitForEvent(deadline, XCB_SELECTION_NOTIFY)));
        if (!event) {
            // The owner may still answer, and with an INCR transfer that waits for us.
            m_unfinished = UnfinishedTransfer::answerPending;
            m_pendingTarget = target;
            return std::nullopt;
        }
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
        if (notify->requestor != m_window || notify->selection != m_selection || notify->target != target)
            continue;
        if (notify->property == XCB_ATOM_NONE)
            return std::nullopt;
        break;
    }
    // One request reads the whole value; a value past the limit comes back cut, with bytes
    // after it. Nothing is deleted here: deleting an INCR property asks its owner for the first
    // chunk, which must not happen before the size hint was checked.
    const std::uint32_t words = std::uint32_t(std::min<std::int64_t>(byteLimit / 4 + 1, 0x3fffffff));
    SelectionReplyPtr<xcb_get_property_reply_t> whole(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
    if (!whole)
        return std::nullopt;
    m_repliedSinceCount = true;
    if (whole->type == XCB_ATOM_NONE)
        return std::nullopt;
    if (whole->type == m_atoms->incr) {
        const std::uint32_t sizeHint = xcb_get_property_value_length(whole.get()) >= 4
            ? *static_cast<const std::uint32_t*>(xcb_get_property_value(whole.get()))
            : 0;
        return readIncremental(sizeHint, byteLimit, deadline);
    }
    const std::int64_t length = xcb_get_property_value_length(whole.get());
    if (whole->bytes_after != 0 || length > byteLimit)
        return std::nullopt;
    return selectionReplyBytes(std::move(whole));
}

std::optional<ClipboardBytes> XcbSelectionPasteboard::readIncremental(std::uint32_t sizeHint, std::int64_t byteLimit, double deadline)
{
    // From here on the owner waits for us: every way out before the last chunk leaves the
    // transfer to finishUnfinishedTransfer.
    m_unfinished = UnfinishedTransfer::incremental;
    // A size hint over the limit is given up before any chunk comes.
    if (std::int64_t(sizeHint) > byteLimit)
        return std::nullopt;
    // The chunks go straight into one buffer sized from the hint; an owner that sends more than
    // it announced makes it grow.
    SelectionTransferBuffer buffer;
    if (!buffer.reserve(sizeHint > 0 ? std::size_t(sizeHint) : kSelectionIncrementalStartBytes))
        return std::nullopt;
    std::size_t collected = 0;
    xcb_delete_property(m_connection, m_window, m_atoms->property);
    xcb_flush(m_connection);
    for (;;) {
        // A steady stream of chunks always has the next notice queued: the wait alone would
        // never look at a stop request.
        if (stopRequested())
            return std::nullopt;
        std::unique_ptr<xcb_generic_event_t, SelectionReplyFree> event(
            static_cast<xcb_generic_event_t*>(waitForEvent(deadline, XCB_PROPERTY_NOTIFY)));
        if (!event)
            return std::nullopt;
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
        if (notify->window != m_window || notify->atom != m_atoms->property || notify->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        const std::int64_t left = byteLimit - std::int64_t(collected);
        // Reading with delete asks the owner for the next chunk.
        SelectionReplyPtr<xcb_get_property_reply_t> chunk(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                std::uint32_t(std::min<std::int64_t>(left / 4 + 1, 0x3fffffff))),
            nullptr));
        if (!chunk)
            return std::nullopt;
        m_repliedSinceCount = true;
        const std::size_t length = std::size_t(xcb_get_property_value_length(chunk.get()));
        if (chunk->bytes_after != 0 || std::int64_t(length) > left)
            return std::nullopt;
        xcb_flush(m_connection);
        if (length == 0) {
            // The empty last chunk, read and deleted: the transfer is over.
            m_unfinished = UnfinishedTransfer::none;
            return buffer.release(collected);
        }
        if (collected + length > buffer.capacity()
            && !buffer.reserve(std::min<std::size_t>(std::max(buffer.capacity() * 2, collected + length), std::size_t(byteLimit))))
            return std::nullopt;
        std::memcpy(buffer.data() + collected, xcb_get_property_value(chunk.get()), length);
        collected += length;
    }
}

bool XcbSelectionPasteboard::finishUnfinishedTransfer(double deadline, bool stoppable)
{
    if (m_unfinished == UnfinishedTransfer::answerPending && finishPendingAnswer(deadline, stoppable)) {
        if (m_unfinished == UnfinishedTransfer::answerPending)
            m_unfinished = UnfinishedTransfer::none;
    }
    if (m_unfinished == UnfinishedTransfer::incremental && finishIncrementalTransfer(deadline, stoppable))
        m_unfinished = UnfinishedTransfer::none;
    // An attempt that ran to its deadline (or lost the connection) is not made again; one that
    // a stop request cut short is.
    if (!(stoppable && stopRequested()))
        m_finishAttempted = true;
    return m_unfinished == UnfinishedTransfer::none;
}

bool XcbSelectionPasteboard::finishPendingAnswer(double deadline, bool stoppable)
{
    // The answer to the conversion we stopped waiting for: a refusal or a plain value ends it;
    // an INCR notice means the owner now waits for its property to go. The owner writes the
    // property before it notifies, and a change count may have taken the notice off the queue:
    // the property is looked at between short waits.
    const double answerDeadline = std::min(deadline, selectionUptimeSeconds() + lateAnswerSeconds);
    for (;;) {
        SelectionReplyPtr<xcb_get_property_reply_t> answer(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        if (!answer)
            return false;
        if (answer->type == m_atoms->incr) {
            m_unfinished = UnfinishedTransfer::incremental;
            return true;
        }
        if (answer->type != XCB_ATOM_NONE) {
            xcb_delete_property(m_connection, m_window, m_atoms->property);
            xcb_flush(m_connection);
            return true;
        }
        const double now = selectionUptimeSeconds();
        if (now >= answerDeadline)
            return false;
        std::unique_ptr<xcb_generic_event_t, SelectionReplyFree> event(static_cast<xcb_generic_event_t*>(
            waitForEvent(std::min(answerDeadline, now + kSelectionAnswerLookSeconds), XCB_SELECTION_NOTIFY, stoppable)));
        if (!event && (xcb_connection_has_error(m_connection) != 0 || (stoppable && stopRequested())))
            return false;
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
        if (notify && notify->requestor == m_window && notify->selection == m_selection && notify->target == m_pendingTarget
            && notify->property == XCB_ATOM_NONE)
            return true;
    }
}

bool XcbSelectionPasteboard::finishIncrementalTransfer(double deadline, bool stoppable)
{
    // What the property holds now: nothing (a chunk still to come, or a stale notice), the
    // owner's INCR notice or a chunk (deleting either asks for the next), or the empty last
    // chunk. Only the length is asked for: the bytes are not wanted.
    enum class Held { nothing, more, last, failed };
    const auto held = [this] {
        SelectionReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        if (!reply)
            return Held::failed;
        if (reply->type == XCB_ATOM_NONE)
            return Held::nothing;
        return reply->type == m_atoms->incr || reply->bytes_after != 0 ? Held::more : Held::last;
    };
    // Each chunk present is deleted once; a notice of a chunk already deleted finds nothing.
    for (Held now = held();; now = held()) {
        if (now == Held::failed)
            return false;
        if (now != Held::nothing)
            xcb_delete_property(m_connection, m_window, m_atoms->property);
        xcb_flush(m_connection);
        if (now == Held::last)
            return true;
        for (;;) {
            std::unique_ptr<xcb_generic_event_t, SelectionReplyFree> event(
                static_cast<xcb_generic_event_t*>(waitForEvent(deadline, XCB_PROPERTY_NOTIFY, stoppable)));
            if (!event)
                return false;
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            if (notify->window == m_window && notify->atom == m_atoms->property && notify->state == XCB_PROPERTY_NEW_VALUE)
                break;
        }
    }
}

std::optional<std::vector<std::vector<std::string>>> XcbSelectionPasteboard::itemTypes()
{
    m_targets.reset();
    m_targetNames.clear();
    m_readData.clear();
    if (!m_usable)
        return std::nullopt;
    if (m_selection == XCB_ATOM_NONE)
        return std::vector<std::vector<std::string>>();
    SelectionReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    if (!owner)
        return std::nullopt;
    if (owner->owner == XCB_WINDOW_NONE)
        return std::vector<std::vector<std::string>>();
    const std::optional<ClipboardBytes> list = convert(m_atoms->targets, 4 * 65536);
    if (!list)
        return std::nullopt;
    std::vector<std::uint32_t> targets;
    for (std::size_t i = 0; i + 4 <= list->size; i += 4) {
        std::uint32_t atom = 0;
        std::memcpy(&atom, list->data + i, 4);
        const bool excluded = std::find(m_atoms->excluded.begin(), m_atoms->excluded.end(), atom) != m_atoms->excluded.end();
        if (atom != XCB_ATOM_NONE && !excluded && std::find(targets.begin(), targets.end(), atom) == targets.end())
            targets.push_back(atom);
    }
    // All names in one batch of requests.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (std::uint32_t atom : targets)
        cookies.push_back(xcb_get_atom_name(m_connection, atom));
    std::vector<std::string> names;
    std::vector<std::uint32_t> named;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        SelectionReplyPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookies[i], nullptr));
        if (!reply) {
            // Every cookie is answered, also after a failure: xcb keeps unclaimed replies.
            for (std::size_t rest = i + 1; rest < cookies.size(); ++rest)
                xcb_discard_reply(m_connection, cookies[rest].sequence);
            return std::nullopt;
        }
        std::string name = selectionUtf8FromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        names.push_back(std::move(name));
        named.push_back(targets[i]);
    }
    m_targets = std::move(named);
    m_targetNames = names;
    // An owner that offers nothing holds no item.
    if (names.empty())
        return std::vector<std::vector<std::string>>();
    return std::vector<std::vector<std::string>> {std::move(names)};
}

std::optional<ClipboardBytes> XcbSelectionPasteboard::data(int item, int typeIndex, std::int64_t byteLimit)
{
    if (item != 0 || !m_targets || typeIndex < 0 || std::size_t(typeIndex) >= m_targets->size())
        return std::nullopt;
    const std::uint32_t atom = (*m_targets)[std::size_t(typeIndex)];
    std::optional<ClipboardBytes> bytes = convert(atom, byteLimit);
    if (bytes)
        m_readData.emplace_back(atom, *bytes);
    return bytes;
}

std::optional<ClipboardText> XcbSelectionPasteboard::plainTextString()
{
    if (!m_targets && !itemTypes())
        return std::nullopt;
    for (const char* name : kSelectionPlainTextTargets) {
        const auto found = std::find(m_targetNames.begin(), m_targetNames.end(), name);
        if (found == m_targetNames.end())
            continue;
        const std::uint32_t atom = (*m_targets)[std::size_t(found - m_targetNames.begin())];
        // The items were read a moment ago at the same change count: no second conversion.
        const auto read = std::find_if(m_readData.begin(), m_readData.end(), [atom](const auto& entry) { return entry.first == atom; });
        std::optional<ClipboardBytes> bytes = read != m_readData.end() ? std::optional<ClipboardBytes>(read->second)
                                                                       : convert(atom, clipboard::kMaximumSnapshotBytes);
        if (!bytes)
            return std::nullopt;
        return ClipboardText {std::move(*bytes), std::strcmp(name, "STRING") == 0 ? ClipboardTextEncoding::latin1 : ClipboardTextEncoding::utf8};
    }
    return std::nullopt;
}

std::optional<XcbFocusedClient> xcbFocusedClient(const std::string& displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(selectionDisplayArgument(displayName), &screenNumber);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(connection, xcb_disconnect);
    if (xcb_connection_has_error(connection) != 0)
        return std::nullopt;
    xcb_screen_t* screen = selectionScreen(connection, screenNumber);
    if (!screen)
        return std::nullopt;
    const auto intern = [connection](const char* name) {
        SelectionReplyPtr<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    };
    const std::uint32_t wmState = intern("WM_STATE");
    const std::uint32_t netWmPid = intern("_NET_WM_PID");
    const std::uint32_t wmCheck = intern("_NET_SUPPORTING_WM_CHECK");
    SelectionReplyPtr<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == screen->root)
        return std::nullopt;
    const auto windowProperty = [&](std::uint32_t window, std::uint32_t property, std::uint32_t type) -> std::optional<std::uint32_t> {
        if (property == XCB_ATOM_NONE)
            return std::nullopt;
        SelectionReplyPtr<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return std::nullopt;
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    };
    const auto hasWmState = [&](std::uint32_t window) {
        if (wmState == XCB_ATOM_NONE)
            return false;
        SelectionReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        return reply && reply->type != XCB_ATOM_NONE;
    };
    // The server knows which process made a window; a window's own _NET_WM_PID can claim any.
    const xcb_query_extension_reply_t* resource = xcb_get_extension_data(connection, &xcb_res_id);
    bool resourceUsable = false;
    if (resource && resource->present) {
        SelectionReplyPtr<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
        resourceUsable = version && (version->server_major > 1 || version->server_minor >= 2);
    }
    const auto processOf = [&](std::uint32_t window) -> std::optional<std::int64_t> {
        if (resourceUsable) {
            const xcb_res_client_id_spec_t spec {window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            SelectionReplyPtr<xcb_res_query_client_ids_reply_t> ids(
                xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr));
            if (ids) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0
                        && xcb_res_client_id_value_value_length(it.data) >= 1)
                        return std::int64_t(*xcb_res_client_id_value_value(it.data));
                }
            }
        }
        if (const std::optional<std::uint32_t> pid = windowProperty(window, netWmPid, XCB_ATOM_CARDINAL))
            return std::int64_t(*pid);
        return std::nullopt;
    };
    // The client: the focus window or the ancestor with WM_STATE; else the top-level window.
    std::uint32_t window = focus->focus;
    std::uint32_t client = XCB_WINDOW_NONE;
    bool managed = false;
    for (int depth = 0; depth < kSelectionTreeDepthLimit; ++depth) {
        if (hasWmState(window)) {
            client = window;
            managed = true;
            break;
        }
        SelectionReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == screen->root || tree->parent == XCB_WINDOW_NONE) {
            client = window;
            break;
        }
        window = tree->parent;
    }
    if (client == XCB_WINDOW_NONE)
        return std::nullopt;
    std::optional<std::int64_t> pid = processOf(client);
    // A top-level window nobody manages is a client on a desktop without a window manager; under
    // one it may be the manager's own: openbox gives the focus to its supporting window (the
    // root's _NET_SUPPORTING_WM_CHECK) when no client has it. No client has the focus then.
    if (!managed) {
        const std::optional<std::uint32_t> checkWindow = windowProperty(screen->root, wmCheck, XCB_ATOM_WINDOW);
        // The check window names itself while its manager runs (a stale one is a left-over).
        if (checkWindow && windowProperty(*checkWindow, wmCheck, XCB_ATOM_WINDOW) == checkWindow
            && (client == *checkWindow || (pid && processOf(*checkWindow) == pid)))
            return std::nullopt;
    }
    return XcbFocusedClient {client, pid};
}

std::optional<std::int64_t> xcbFocusedProcessID(const std::string& displayName)
{
    const std::optional<XcbFocusedClient> client = xcbFocusedClient(displayName);
    return client ? client->processID : std::nullopt;
}

} // namespace venkal
