#include "tests/support/fakes/fake_hotkey_center.h"

#include <utility>

namespace venkal::testing {

void FakeHotkeyCenter::clearAll(bool preservingModifierGestureMonitors)
{
    calls.append(QStringLiteral("clearAll(%1)").arg(preservingModifierGestureMonitors ? "true" : "false"));
    m_registrations.clear();
    if (!preservingModifierGestureMonitors)
        m_monitorsInstalled = false;
}

void FakeHotkeyCenter::rebuildModifierGestureMonitors()
{
    calls.append(QStringLiteral("rebuildModifierGestureMonitors"));
    m_monitorsInstalled = false;
}

Result<quint32, HotkeyRegistrationFailure> FakeHotkeyCenter::registerHotkey(
    const Hotkey& hotkey, std::function<bool()> activatesOnSingleModifierTap, std::function<void()> action)
{
    calls.append(QStringLiteral("register ") + hotkey.displayString());
    if (hotkey.validationIssue())
        return Unexpected { HotkeyRegistrationFailure::unsafeShortcut() };
    if (const auto failure = m_scriptedFailures.constFind(hotkey); failure != m_scriptedFailures.constEnd())
        return Unexpected { *failure };
    if (hotkey.isDoubleTap() || hotkey.isModifierOnly())
        m_monitorsInstalled = true;
    const quint32 identifier = m_nextIdentifier++;
    m_registrations.append({ identifier, hotkey, std::move(activatesOnSingleModifierTap), std::move(action) });
    return identifier;
}

void FakeHotkeyCenter::setOnModifierDoubleTapPostActivationTapSuppressed(std::function<void(quint32)> callback)
{
    m_postActivationTapSuppressed = std::move(callback);
}

void FakeHotkeyCenter::setOnPersonPress(std::function<void(const PersonPress&)> callback)
{
    m_personPress = std::move(callback);
}

bool FakeHotkeyCenter::personPresses(PersonPress::Kind kind, quint32 serverTime)
{
    if (!m_personPress)
        return false;
    const auto callback = m_personPress;
    callback({ kind, serverTime });
    return true;
}

void FakeHotkeyCenter::settlePersonPresses()
{
    ++settleCount;
    if (const auto pending = std::exchange(settling, {}))
        pending();
}

std::optional<quint32> FakeHotkeyCenter::registerTransientHotkey(
    quint32 keyCode, quint32 modifiers, std::function<void()> action)
{
    calls.append(QStringLiteral("registerTransientHotkey(%1, %2)").arg(keyCode).arg(modifiers));
    // One counter with the other registrations: a refused key consumes its identifier too.
    const quint32 identifier = m_nextIdentifier++;
    if (refusesTransientHotkeys || (refusesTakenTransientKeys && transientIdentifier(keyCode, modifiers)))
        return std::nullopt;
    m_transients.insert(identifier, std::move(action));
    m_transientKeys.insert(identifier, qMakePair(keyCode, modifiers));
    return identifier;
}

void FakeHotkeyCenter::removeTransientHotkey(quint32 identifier)
{
    calls.append(QStringLiteral("removeTransientHotkey(%1)").arg(identifier));
    m_transients.remove(identifier);
    m_transientKeys.remove(identifier);
}

std::optional<quint32> FakeHotkeyCenter::transientIdentifier(quint32 keyCode, quint32 modifiers) const
{
    for (auto it = m_transientKeys.constBegin(); it != m_transientKeys.constEnd(); ++it) {
        if (it.value() == qMakePair(keyCode, modifiers))
            return it.key();
    }
    return std::nullopt;
}

bool FakeHotkeyCenter::pressTransient(quint32 identifier)
{
    const auto found = m_transients.constFind(identifier);
    if (found == m_transients.constEnd())
        return false;
    const auto action = *found;
    action();
    return true;
}

void FakeHotkeyCenter::failRegistration(const Hotkey& hotkey, const HotkeyRegistrationFailure& failure)
{
    m_scriptedFailures.insert(hotkey, failure);
}

QList<Hotkey> FakeHotkeyCenter::registeredHotkeys() const
{
    QList<Hotkey> hotkeys;
    for (const auto& registration : m_registrations)
        hotkeys.append(registration.hotkey);
    return hotkeys;
}

bool FakeHotkeyCenter::press(const Hotkey& hotkey, std::optional<quint32> pressTime)
{
    for (const auto& registration : m_registrations) {
        if (registration.hotkey == hotkey) {
            // A copy: the action may start a new pass that clears the registration it runs from.
            const auto action = registration.action;
            m_actionPressTime = pressTime;
            action();
            m_actionPressTime.reset();
            return true;
        }
    }
    return false;
}

std::optional<bool> FakeHotkeyCenter::activatesOnSingleModifierTap(const Hotkey& hotkey) const
{
    for (const auto& registration : m_registrations) {
        if (registration.hotkey == hotkey)
            return registration.activatesOnSingleModifierTap();
    }
    return std::nullopt;
}

bool FakeHotkeyCenter::reportPostActivationTapSuppressed(quint32 modifierMask)
{
    if (!m_postActivationTapSuppressed)
        return false;
    const auto callback = m_postActivationTapSuppressed;
    callback(modifierMask);
    return true;
}

} // namespace venkal::testing
