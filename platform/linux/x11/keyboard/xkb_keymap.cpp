#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "platform/system/tasks/thread_name.h"

#include "platform/linux/x11/events/x_display_shared.h"
#include "platform/linux/x11/events/xcb_basics.h"
#include "platform/linux/x11/prepared_for_display.h"

#include <QLoggingCategory>

#include <xcb/xcb.h>
#include "platform/linux/x11/keyboard/xcb_xkb.h"
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcXkbKeymap, "venkal.desktop.keymap")

// Every XKB event starts so; `xkbType` tells which one it is.
struct XkbAnyEvent {
    std::uint8_t response_type;
    std::uint8_t xkbType;
    std::uint16_t sequence;
    xcb_timestamp_t time;
    std::uint8_t deviceID;
};

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct KeymapStateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using KeymapHandle = std::unique_ptr<xkb_keymap, KeymapDeleter>;
using KeymapStateHandle = std::unique_ptr<xkb_state, KeymapStateDeleter>;

// The real modifiers the keymap sets while the first key giving `keysym` (at level 0) is down,
// or locks when it is pressed: what an X client sees in an event's state for that modifier.
std::uint32_t realMaskOfModifierKey(xkb_keymap* keymap, xkb_keysym_t keysym)
{
    const xkb_keycode_t first = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, keycode);
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms);
            if (std::find(syms, syms + std::max(count, 0), keysym) == syms + std::max(count, 0))
                continue;
            KeymapStateHandle state(xkb_state_new(keymap));
            if (!state)
                return 0;
            if (layout > 0)
                xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
            xkb_state_update_key(state.get(), keycode, XKB_KEY_DOWN);
            const xkb_mod_mask_t mods = xkb_state_serialize_mods(
                state.get(), xkb_state_component(XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LATCHED | XKB_STATE_MODS_LOCKED));
            // The first eight modifiers of a keymap read from the server are the real ones.
            return mods & 0xffu;
        }
    }
    return 0;
}

} // namespace

struct XkbKeymap::Impl {
    struct Snapshot {
        std::shared_ptr<xkb_keymap> keymap;
        std::uint32_t group = 0;
        std::uint64_t generation = 0;
        ModifierMasks masks;
    };

    XkbKeymap* owner = nullptr;
    QByteArray displayName;
    xcb_connection_t* connection = nullptr;
    xkb_context* context = nullptr;
    std::int32_t deviceId = -1;
    std::uint8_t firstXkbEvent = 0;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stopping { false };

    mutable std::mutex lock;
    std::shared_ptr<const Snapshot> snapshot;
    QString reason;

    std::condition_variable syncChanged;
    std::uint64_t syncRequested = 0;
    std::uint64_t syncCompleted = 0;
    bool lost = false;
    bool opened = false;

    // The display's keymap read ahead by prepare() and not taken yet, or a new one opened here.
    static std::shared_ptr<Impl> preparedOrOpened(const QByteArray& displayName);
    static std::shared_ptr<Impl> opening(const QByteArray& displayName);
    bool open();
    bool loadKeymap(bool announce);
    void applyGroup(std::uint32_t group);
    void run();
    void wake() const;
    bool drainEvents(XcbEventWait& events);
    std::shared_ptr<const Snapshot> current() const
    {
        std::lock_guard guard(lock);
        return snapshot;
    }
    ~Impl();
};

std::shared_ptr<XkbKeymap::Impl> XkbKeymap::Impl::opening(const QByteArray& displayName)
{
    auto impl = std::make_shared<Impl>();
    impl->displayName = displayName;
    impl->opened = impl->open();
    return impl;
}

std::shared_ptr<XkbKeymap::Impl> XkbKeymap::Impl::preparedOrOpened(const QByteArray& displayName)
{
    return PreparedForDisplay<Impl>::takeOr(displayName, [&displayName] { return opening(displayName); });
}

bool XkbKeymap::Impl::open()
{
    if (displayName.isEmpty()) {
        reason = QStringLiteral("no X display (DISPLAY is not set)");
        return false;
    }
    connection = xcb_connect(displayName.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        reason = QStringLiteral("cannot connect to the X display %1").arg(QString::fromLocal8Bit(displayName));
        return false;
    }
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstXkbEvent, nullptr)) {
        reason = QStringLiteral("the X server has no usable XKB extension");
        return false;
    }
    deviceId = xkb_x11_get_core_keyboard_device_id(connection);
    if (deviceId < 0) {
        reason = QStringLiteral("the X server names no core keyboard");
        return false;
    }
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context) {
        reason = QStringLiteral("cannot make an xkbcommon context");
        return false;
    }

    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY
        | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
        | XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS
        | XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // Only group changes: a modifier press must not look like a new keymap.
    const std::uint16_t groupParts = XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE
        | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details {};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = groupParts;
    details.stateDetails = groupParts;
    xcb_generic_error_t* error = xcb_request_check(connection,
        xcb_xkb_select_events_aux_checked(
            connection, xcb_xkb_device_spec_t(deviceId), events, 0, 0, mapParts, mapParts, &details));
    if (error) {
        reason = QStringLiteral("the X server refused the XKB event selection (error %1)").arg(error->error_code);
        std::free(error);
        return false;
    }
    if (!loadKeymap(false))
        return false;
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        reason = QStringLiteral("cannot make the keymap's wake-up descriptor");
        return false;
    }
    return true;
}

bool XkbKeymap::Impl::loadKeymap(bool announce)
{
    KeymapHandle keymap(xkb_x11_keymap_new_from_device(context, connection, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS));
    KeymapStateHandle state(keymap ? xkb_x11_state_new_from_device(keymap.get(), connection, deviceId) : nullptr);
    if (!keymap || !state) {
        std::lock_guard guard(lock);
        reason = QStringLiteral("cannot read the core keyboard's keymap");
        qCWarning(lcXkbKeymap).noquote() << reason;
        return false;
    }
    auto next = std::make_shared<Snapshot>();
    next->group = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    next->masks.shift = XCB_MOD_MASK_SHIFT;
    next->masks.lock = XCB_MOD_MASK_LOCK;
    next->masks.control = XCB_MOD_MASK_CONTROL;
    next->masks.alt = realMaskOfModifierKey(keymap.get(), XKB_KEY_Alt_L);
    next->masks.super = realMaskOfModifierKey(keymap.get(), XKB_KEY_Super_L);
    next->masks.numLock = realMaskOfModifierKey(keymap.get(), XKB_KEY_Num_Lock);
    next->masks.altGr = realMaskOfModifierKey(keymap.get(), XKB_KEY_ISO_Level3_Shift);
    next->keymap = std::shared_ptr<xkb_keymap>(keymap.release(), KeymapDeleter {});
    {
        std::lock_guard guard(lock);
        next->generation = snapshot ? snapshot->generation + 1 : 1;
        snapshot = std::move(next);
    }
    if (announce)
        emit owner->changed();
    return true;
}

void XkbKeymap::Impl::applyGroup(std::uint32_t group)
{
    {
        std::lock_guard guard(lock);
        if (!snapshot || snapshot->group == group)
            return;
        auto next = std::make_shared<Snapshot>(*snapshot);
        next->group = group;
        next->generation = snapshot->generation + 1;
        snapshot = std::move(next);
    }
    emit owner->changed();
}

void XkbKeymap::Impl::wake() const
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
}

// Applies the queued events; a burst of map events (setxkbmap sends several) reloads once.
bool XkbKeymap::Impl::drainEvents(XcbEventWait& events)
{
    bool reload = false;
    std::optional<std::uint32_t> group;
    while (const XcbReply<xcb_generic_event_t> event = events.next()) {
        if ((event->response_type & 0x7f) == firstXkbEvent) {
            const auto* any = reinterpret_cast<const XkbAnyEvent*>(event.get());
            if (std::int32_t(any->deviceID) == deviceId || any->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
                if (any->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || any->xkbType == XCB_XKB_MAP_NOTIFY)
                    reload = true;
                else if (any->xkbType == XCB_XKB_STATE_NOTIFY)
                    group = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event.get())->group;
            }
        }
    }
    if (reload)
        return loadKeymap(true);
    if (group)
        applyGroup(*group);
    return true;
}

void XkbKeymap::Impl::run()
{
    nameThisThread("xkb-keymap");
    // Reloading the map takes round trips: what the server tells meanwhile is queued, and
    // only the wait's look at the queue finds it.
    XcbEventWait events(connection, wakeFd);
    while (!stopping.load()) {
        if (!events.wait())
            break;
        {
            // Non-blocking: nothing to read when the wait ended for an event.
            std::uint64_t value = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd, &value, sizeof value);
        }
        if (stopping.load())
            break;
        std::uint64_t wanted = 0;
        {
            std::lock_guard guard(lock);
            wanted = syncRequested;
        }
        drainEvents(events);
        if (wanted > syncCompleted) {
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            drainEvents(events);
        }
        std::lock_guard guard(lock);
        if (xcb_connection_has_error(connection)) {
            qCWarning(lcXkbKeymap) << "lost the X connection of the keymap";
            lost = true;
            syncChanged.notify_all();
            break;
        }
        syncCompleted = std::max(syncCompleted, wanted);
        syncChanged.notify_all();
    }
}

XkbKeymap::Impl::~Impl()
{
    if (thread.joinable()) {
        stopping = true;
        wake();
        thread.join();
    }
    if (wakeFd >= 0)
        ::close(wakeFd);
    snapshot.reset();
    if (context)
        xkb_context_unref(context);
    if (connection)
        xcb_disconnect(connection);
}

XkbKeymap::XkbKeymap(const QByteArray& displayName, QObject* parent)
    : QObject(parent)
    , m_impl(Impl::preparedOrOpened(displayName.isEmpty() ? qgetenv("DISPLAY") : displayName))
{
    m_impl->owner = this;
    if (!m_impl->opened) {
        qCWarning(lcXkbKeymap).noquote() << "keymap unavailable:" << m_impl->reason;
        std::lock_guard guard(m_impl->lock);
        m_impl->snapshot.reset();
        return;
    }
    Impl* impl = m_impl.get();
    m_threadStart = AfterFirstWindow([impl] { impl->thread = std::thread([impl] { impl->run(); }); });
}

std::shared_ptr<XkbKeymap> XkbKeymap::shared(const QByteArray& displayName)
{
    return sharedPerDisplay<XkbKeymap>(displayName);
}

void XkbKeymap::prepare(const QByteArray& displayName)
{
    std::promise<std::shared_ptr<Impl>> read = PreparedForDisplay<Impl>::expect(displayName);
    read.set_value(Impl::opening(PreparedForDisplay<Impl>::displayOf(displayName)));
}

XkbKeymap::~XkbKeymap()
{
    // The thread emits through the owner: it stops before the QObject part goes.
    m_threadStart.cancel();
    m_impl.reset();
}

bool XkbKeymap::isAvailable() const
{
    return m_impl->current() != nullptr;
}

QString XkbKeymap::unavailableReason() const
{
    std::lock_guard guard(m_impl->lock);
    return m_impl->snapshot ? QString() : m_impl->reason;
}

std::shared_ptr<xkb_keymap> XkbKeymap::compiled(std::uint64_t& generation, std::uint32_t& group) const
{
    const auto snapshot = m_impl->current();
    generation = snapshot ? snapshot->generation : 0;
    group = snapshot ? snapshot->group : 0;
    return snapshot ? snapshot->keymap : nullptr;
}

std::uint64_t XkbKeymap::generation() const
{
    const auto snapshot = m_impl->current();
    return snapshot ? snapshot->generation : 0;
}

std::uint32_t XkbKeymap::currentGroup() const
{
    const auto snapshot = m_impl->current();
    return snapshot ? snapshot->group : 0;
}

std::uint32_t XkbKeymap::groupCount() const
{
    const auto snapshot = m_impl->current();
    return snapshot ? xkb_keymap_num_layouts(snapshot->keymap.get()) : 0;
}

QString XkbKeymap::groupName(std::uint32_t group) const
{
    const auto snapshot = m_impl->current();
    if (!snapshot)
        return {};
    const char* name = xkb_keymap_layout_get_name(snapshot->keymap.get(), group);
    return name ? QString::fromUtf8(name) : QString();
}

std::optional<XkbKeymap::KeyLevel> XkbKeymap::keyForKeysym(std::uint32_t keysym, std::uint32_t group) const
{
    const auto snapshot = m_impl->current();
    if (!snapshot || keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    xkb_keymap* keymap = snapshot->keymap.get();
    if (group >= xkb_keymap_num_layouts(keymap))
        return std::nullopt;
    const xkb_keycode_t first = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
        // A key with fewer groups than the keymap brings the group into its range as the
        // server does when the key is pressed (modifiers and the like have one group).
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, keycode, group);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, group, level, &syms);
            if (count <= 0 || std::find(syms, syms + count, keysym) == syms + count)
                continue;
            xkb_mod_mask_t masks[8] {};
            const std::size_t maskCount = xkb_keymap_key_get_mods_for_level(keymap, keycode, group, level, masks, 8);
            if (maskCount == 0 && level > 0)
                continue; // a level no modifier combination reaches
            // The fewest modifiers that reach the level.
            xkb_mod_mask_t best = maskCount ? masks[0] : 0;
            for (std::size_t i = 1; i < maskCount; ++i) {
                if (__builtin_popcount(masks[i]) < __builtin_popcount(best))
                    best = masks[i];
            }
            return KeyLevel { keycode, level, best & 0xffu };
        }
    }
    return std::nullopt;
}

std::vector<std::uint32_t> XkbKeymap::keysymsAt(std::uint32_t keycode, std::uint32_t group, std::uint32_t level) const
{
    const auto snapshot = m_impl->current();
    if (!snapshot)
        return {};
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(snapshot->keymap.get(), keycode, group, level, &syms);
    return count > 0 ? std::vector<std::uint32_t>(syms, syms + count) : std::vector<std::uint32_t> {};
}

std::uint32_t XkbKeymap::minKeycode() const
{
    const auto snapshot = m_impl->current();
    return snapshot ? xkb_keymap_min_keycode(snapshot->keymap.get()) : 0;
}

std::uint32_t XkbKeymap::maxKeycode() const
{
    const auto snapshot = m_impl->current();
    return snapshot ? xkb_keymap_max_keycode(snapshot->keymap.get()) : 0;
}

XkbKeymap::ModifierMasks XkbKeymap::modifierMasks() const
{
    const auto snapshot = m_impl->current();
    return snapshot ? snapshot->masks : ModifierMasks {};
}

bool XkbKeymap::sync(std::chrono::milliseconds timeout)
{
    m_threadStart.startNow();
    if (!m_impl->thread.joinable())
        return false;
    std::unique_lock guard(m_impl->lock);
    const std::uint64_t ticket = ++m_impl->syncRequested;
    m_impl->wake();
    return m_impl->syncChanged.wait_for(guard, timeout, [&] { return m_impl->syncCompleted >= ticket || m_impl->lost; })
        && m_impl->syncCompleted >= ticket;
}

} // namespace venkal

#include "moc_xkb_keymap.cpp"
