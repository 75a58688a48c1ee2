#include "smart-actions/flow/smart_actions_key_monitor.h"

#include "app/shortcuts/hotkey_center.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace venkal {

namespace {

// The stored key codes of the grabs and the Option (Alt) modifier bit.
constexpr quint32 returnCode = 36;
constexpr quint32 keypadEnterCode = 76;
constexpr quint32 escapeCode = 53;
constexpr quint32 leftCode = 123;
constexpr quint32 rightCode = 124;
constexpr quint32 downCode = 125;
constexpr quint32 upCode = 126;
constexpr quint32 optionModifier = 2048;

} // namespace

SmartActionsKeyMonitor::SmartActionsKeyMonitor(Handler handler)
    : m_handler(std::move(handler))
{
}

// The grabs end only through `remove`: a monitor outliving its shortcut center (the hub being
// taken down) must not call into it. The filter goes with the object itself.
SmartActionsKeyMonitor::~SmartActionsKeyMonitor() = default;

std::shared_ptr<SmartActionsKeyMonitor> SmartActionsKeyMonitor::submitSet(HotkeyCenter* hotkeys, Handler handler)
{
    std::shared_ptr<SmartActionsKeyMonitor> monitor(new SmartActionsKeyMonitor(std::move(handler)));
    monitor->m_hotkeys = hotkeys;
    if (!hotkeys)
        return monitor;
    const struct {
        quint32 code;
        quint32 modifiers;
        Key key;
    } keys[] = {
        { returnCode, 0, Key::returnKey },
        { keypadEnterCode, 0, Key::keypadEnter },
        { escapeCode, 0, Key::escape },
        { leftCode, 0, Key::left },
        { rightCode, 0, Key::right },
        { upCode, 0, Key::up },
        { downCode, 0, Key::down },
        { upCode, optionModifier, Key::optionUp },
        { downCode, optionModifier, Key::optionDown },
    };
    std::weak_ptr<SmartActionsKeyMonitor> weak = monitor;
    for (const auto& entry : keys) {
        const Key key = entry.key;
        // A key the desktop refuses (another client holds it) is simply not part of the set.
        if (const std::optional<quint32> id = hotkeys->registerTransientHotkey(entry.code, entry.modifiers, [weak, key] {
                if (const std::shared_ptr<SmartActionsKeyMonitor> strong = weak.lock())
                    strong->m_handler(key);
            }))
            monitor->m_grabs << *id;
    }
    return monitor;
}

std::shared_ptr<SmartActionsKeyMonitor> SmartActionsKeyMonitor::panelSet(Handler handler)
{
    std::shared_ptr<SmartActionsKeyMonitor> monitor(new SmartActionsKeyMonitor(std::move(handler)));
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(monitor.get());
        monitor->m_filtering = true;
    }
    return monitor;
}

void SmartActionsKeyMonitor::remove()
{
    if (m_hotkeys) {
        for (const quint32 id : std::exchange(m_grabs, {}))
            m_hotkeys->removeTransientHotkey(id);
    }
    if (m_filtering) {
        m_filtering = false;
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }
}

bool SmartActionsKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched || !watched->isWindowType())
        return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers chord
        = press->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (chord != Qt::AltModifier || press->isAutoRepeat())
        return false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    if (press->key() == Qt::Key_Down)
        return m_handler(Key::optionDown);
    if (press->key() == Qt::Key_Up)
        return m_handler(Key::optionUp);
    return false;
}

} // namespace venkal

#include "moc_smart_actions_key_monitor.cpp"
