#pragma once

#include "app/shortcuts/hotkey_center.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal::testing {

// A shortcut center without a desktop: it keeps what was registered, refuses what the
// real center refuses (shortcuts that fail validation) plus any failure a test scripts for
// a key combination, and lets a test press a registered shortcut. Every call is written
// to `calls` in order, e.g. "clearAll(true)", "register Ctrl Ctrl". Only programs that link the
// application library use it.
class FakeHotkeyCenter final : public HotkeyCenter {
public:
    struct Registration {
        quint32 identifier = 0;
        Hotkey hotkey;
        std::function<bool()> activatesOnSingleModifierTap;
        std::function<void()> action;
    };

    void clearAll(bool preservingModifierGestureMonitors) override;
    void rebuildModifierGestureMonitors() override;
    Result<quint32, HotkeyRegistrationFailure> registerHotkey(const Hotkey& hotkey,
        std::function<bool()> activatesOnSingleModifierTap, std::function<void()> action) override;
    void setOnModifierDoubleTapPostActivationTapSuppressed(std::function<void(quint32)> callback) override;
    std::optional<quint32> registerTransientHotkey(quint32 keyCode, quint32 modifiers, std::function<void()> action) override;
    void removeTransientHotkey(quint32 identifier) override;
    void setOnPersonPress(std::function<void(const PersonPress&)> callback) override;
    // Hands a press of the person's to the callback, as the desktop's raw input would; false
    // when no callback is set.
    bool personPresses(PersonPress::Kind kind, quint32 serverTime = 0);
    // Runs `settling` (the presses the desktop had not handed over yet), once each call.
    void settlePersonPresses() override;
    std::function<void()> settling;
    int settleCount = 0;
    // Runs the action of a transient shortcut; false when none has that identifier.
    bool pressTransient(quint32 identifier);
    // The live transient registration of that key and modifiers; none when there is none.
    std::optional<quint32> transientIdentifier(quint32 keyCode, quint32 modifiers) const;
    int transientCount() const { return int(m_transients.size()); }
    // Makes every transient registration fail until reset.
    bool refusesTransientHotkeys = false;
    // Refuses a transient registration of a key and modifiers already registered, as the
    // desktop refuses a second grab of a key (the first one keeps it).
    bool refusesTakenTransientKeys = false;

    // Makes every registration of that combination fail with the failure, until removed.
    void failRegistration(const Hotkey& hotkey, const HotkeyRegistrationFailure& failure);

    // The shortcuts registered now, in registration order.
    QList<Hotkey> registeredHotkeys() const;
    const QList<Registration>& registrations() const { return m_registrations; }

    // Runs the action of the registered combination, as a key press would, with
    // `actionPressTime` telling `pressTime` while it runs; false when nothing is registered for it.
    bool press(const Hotkey& hotkey, std::optional<quint32> pressTime = std::nullopt);
    std::optional<quint32> actionPressTime() const override { return m_actionPressTime; }
    // Asks the registration's single-tap predicate; nothing when nothing is registered.
    std::optional<bool> activatesOnSingleModifierTap(const Hotkey& hotkey) const;
    // Reports a double tap ignored after activation, as the monitors would.
    bool reportPostActivationTapSuppressed(quint32 modifierMask);

    bool modifierGestureMonitorsInstalled() const { return m_monitorsInstalled; }

    QStringList calls;

private:
    QList<Registration> m_registrations;
    QHash<Hotkey, HotkeyRegistrationFailure> m_scriptedFailures;
    QHash<quint32, std::function<void()>> m_transients;
    QHash<quint32, QPair<quint32, quint32>> m_transientKeys;
    std::function<void(quint32)> m_postActivationTapSuppressed;
    std::function<void(const PersonPress&)> m_personPress;
    bool m_monitorsInstalled = false;
    quint32 m_nextIdentifier = 1;
    std::optional<quint32> m_actionPressTime;
};

} // namespace venkal::testing
