#include "dictation/hotkeys/desktop_hotkey_center.h"

#include "app/shortcuts/hotkey.h"
#include "dictation/hotkeys/hotkey_capture_route.h"
#include "platform/input/global_key_grabs.h"
#include "platform/input/keyboard_map.h"
#include "platform/linux/x11/keyboard/ansi_key_table.h"

#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcHotkeyCenter, "venkal.hotkeys")

namespace venkal {

namespace {

QString registrationKey(const char* kind, quint32 keyCode, quint32 modifiers)
{
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(kind)).arg(keyCode).arg(modifiers);
}

} // namespace

DesktopHotkeyCenter::DesktopHotkeyCenter(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_recognizer(
          [this](std::function<void()> action) {
              // A recorder sees the modifiers itself: a gesture while it records is part of
              // the chord being recorded, never a dictation.
              if (!HotkeyCaptureRoute::isOpen())
                  schedule(std::move(action), m_gestureTime);
          },
          m_dependencies.clock ? m_dependencies.clock : &ModifierGestureRecognizer::monotonicNow)
{
    m_recognizer.setSecureInputQuery(m_dependencies.isSecureInputEnabled);
    m_recognizer.setHeldKeyRepair([this](QSet<quint32>& held) {
        if (!m_dependencies.grabs)
            return;
        if (const std::optional<QSet<quint32>> down = m_dependencies.grabs->queryKeysDown())
            held.intersect(*down);
    });
    if (m_dependencies.grabs) {
        connect(m_dependencies.grabs, &GlobalKeyGrabs::keyPressed, this,
            [this](quint32 keycode, quint32 modifiers, quint32 serverTime) { keyPressed(keycode, modifiers, serverTime); });
    }
    if (m_dependencies.keyboard)
        connect(m_dependencies.keyboard, &KeyboardMap::changed, this, &DesktopHotkeyCenter::keyboardMapChanged);
}

DesktopHotkeyCenter::~DesktopHotkeyCenter()
{
    for (auto& [identifier, registration] : m_keys)
        ungrabRegistration(registration);
    releaseParkedGrabs();
}

quint32 DesktopHotkeyCenter::takeIdentifier()
{
    // 0 is never an identifier, also after the counter wraps.
    ++m_lastIdentifier;
    if (m_lastIdentifier == 0)
        ++m_lastIdentifier;
    return m_lastIdentifier;
}

std::optional<HotkeyRegistrationFailure> DesktopHotkeyCenter::installHandlerIfNeeded()
{
    if (m_handlerInstalled)
        return std::nullopt;
    const int error = m_dependencies.grabs ? m_dependencies.grabs->connectionError() : 1;
    if (error != 0 || !m_dependencies.keyboard) {
        const qint32 status = error != 0 ? error : 1;
        reportFailure(QStringLiteral("handler"), QStringLiteral("Failed to install hotkey handler: %1").arg(status));
        return HotkeyRegistrationFailure::eventHandlerInstallationFailed(status);
    }
    forgetFailure(QStringLiteral("handler"));
    m_handlerInstalled = true;
    return std::nullopt;
}

std::optional<HotkeyRegistrationFailure> DesktopHotkeyCenter::installModifierGestureMonitorsIfNeeded()
{
    if (m_monitorsInstalled)
        return std::nullopt;
    if (m_dependencies.keyboardObservationPermitted && !m_dependencies.keyboardObservationPermitted())
        return HotkeyRegistrationFailure::accessibilityPermissionRequired();
    if (!m_dependencies.rawKeyboardEventsAvailable || !m_dependencies.rawKeyboardEventsAvailable())
        return HotkeyRegistrationFailure::eventMonitoringUnavailable();
    m_monitorsInstalled = true;
    return std::nullopt;
}

Result<quint32, HotkeyRegistrationFailure> DesktopHotkeyCenter::registerHotkey(
    const Hotkey& hotkey, std::function<bool()> activatesOnSingleModifierTap, std::function<void()> action)
{
    if (hotkey.validationIssue()) {
        reportFailure(registrationKey("unsafe", hotkey.keyCode, hotkey.modifiers),
            QStringLiteral("Refusing to register unsafe hotkey: ") + hotkey.displayString());
        return Unexpected { HotkeyRegistrationFailure::unsafeShortcut() };
    }

    if (hotkey.isDoubleTap() || hotkey.isModifierOnly()) {
        if (const auto failure = installModifierGestureMonitorsIfNeeded())
            return Unexpected { *failure };
        const quint32 identifier = takeIdentifier();
        if (hotkey.isDoubleTap()) {
            const quint32 modifier
                = hotkey.keyCode == Hotkey::doubleTapCommandKeyCode ? Hotkey::command : Hotkey::control;
            m_recognizer.addDoubleTap(identifier, modifier, std::move(activatesOnSingleModifierTap), std::move(action));
        } else {
            m_recognizer.setChordAction(hotkey.modifiers, std::move(action));
        }
        return identifier;
    }

    if (const auto failure = installHandlerIfNeeded())
        return Unexpected { *failure };
    const quint32 identifier = takeIdentifier();
    KeyRegistration registration { hotkey.keyCode, hotkey.modifiers, 0, 0, 0, false, false, std::move(action) };
    const QString failureKey = registrationKey("hotkey", hotkey.keyCode, hotkey.modifiers);
    if (const std::optional<qint32> status = grabRegistration(registration)) {
        reportFailure(failureKey,
            QStringLiteral("Failed to register hotkey: %1 (%2)").arg(*status).arg(hotkey.displayString()));
        return Unexpected { HotkeyRegistrationFailure::systemRegistrationFailed(*status) };
    }
    forgetFailure(failureKey);
    m_keys.emplace(identifier, std::move(registration));
    return identifier;
}

std::optional<quint32> DesktopHotkeyCenter::registerTransientHotkey(
    quint32 keyCode, quint32 modifiers, std::function<void()> action)
{
    if (installHandlerIfNeeded())
        return std::nullopt;
    const quint32 identifier = takeIdentifier();
    KeyRegistration registration { keyCode, modifiers, 0, 0, 0, false, true, std::move(action) };
    const QString failureKey = registrationKey("transient", keyCode, modifiers);
    if (const std::optional<qint32> status = grabRegistration(registration)) {
        reportFailure(failureKey,
            QStringLiteral("Failed to register transient hotkey: %1 (%2)")
                .arg(*status)
                .arg(Hotkey { keyCode, modifiers }.displayString()));
        return std::nullopt;
    }
    forgetFailure(failureKey);
    m_keys.emplace(identifier, std::move(registration));
    return identifier;
}

void DesktopHotkeyCenter::removeTransientHotkey(quint32 identifier)
{
    const auto found = m_keys.find(identifier);
    if (found == m_keys.end() || !found->second.transient)
        return;
    ungrabRegistration(found->second);
    m_keys.erase(found);
}

void DesktopHotkeyCenter::setOnModifierDoubleTapPostActivationTapSuppressed(std::function<void(quint32)> callback)
{
    m_recognizer.setOnPostActivationTapSuppressed(std::move(callback));
}

void DesktopHotkeyCenter::setOnPersonPress(std::function<void(const PersonPress&)> callback)
{
    m_personPress = std::move(callback);
}

void DesktopHotkeyCenter::settlePersonPresses()
{
    if (m_dependencies.settleRawInput)
        m_dependencies.settleRawInput();
}

void DesktopHotkeyCenter::handlePersonPress(const PersonPress& press)
{
    if (m_personPress)
        m_personPress(press);
}

void DesktopHotkeyCenter::clearAll(bool preservingModifierGestureMonitors)
{
    // A pass registers every shortcut again, most of them unchanged. Ungrabbing them here and
    // grabbing them again leaves a gap in which the desktop hands a press of the shortcut to
    // the focused window instead: the grabs are parked, a registration of the same
    // combination in this pass takes its grab over, and the rest are let go a loop turn later.
    bool parked = false;
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it->second.transient) {
            ++it;
            continue;
        }
        if (it->second.grabbed) {
            it->second.action = {};
            m_parkedGrabs.push_back(std::move(it->second));
            parked = true;
        }
        it = m_keys.erase(it);
    }
    if (parked && !m_parkedReleaseScheduled) {
        m_parkedReleaseScheduled = true;
        QMetaObject::invokeMethod(this, [this] { releaseParkedGrabs(); }, Qt::QueuedConnection);
    }
    // Monitors that stay keep what they saw: a registration pass right after the first tap
    // of a double tap (the permission refresh at start-up runs one) must not lose that tap.
    if (preservingModifierGestureMonitors) {
        m_recognizer.clearRegistrations();
    } else {
        m_recognizer.clearAll();
        m_monitorsInstalled = false;
    }
}

void DesktopHotkeyCenter::rebuildModifierGestureMonitors()
{
    m_monitorsInstalled = false;
    m_recognizer.resetGestureState();
}

void DesktopHotkeyCenter::handleModifierGestureEvent(const ModifierGestureEvent& event)
{
    if (event.type == ModifierGestureEvent::Type::keyDown && event.modifiers != 0 && HotkeyCaptureRoute::isOpen())
        tellRecordingWhetherAnotherProgramHolds(event.keyCode, event.modifiers);
    if (m_monitorsInstalled) {
        // A gesture's action is scheduled from within the handling of the change that completes it.
        m_gestureTime = event.serverTime;
        m_recognizer.handle(event);
        m_gestureTime = 0;
    }
}

void DesktopHotkeyCenter::tellRecordingWhetherAnotherProgramHolds(quint32 keycode, quint32 modifiers)
{
    // A press that went to one of our own grabs reaches the recording through keyPressed.
    if (!m_dependencies.grabs || !m_dependencies.keyboard || isGrabbedPress(keycode, modifiers))
        return;
    // The desktop says who holds a combination only by refusing it: asked, and let go at once
    // when it was free (the press itself already went to the focused window, the recorder).
    constexpr qint32 kAlreadyHeld = 10;
    const quint32 desktop = desktopModifiers(modifiers);
    const quint32 locks = lockModifiers();
    const Result<Done, qint32> probe = m_dependencies.grabs->grab(keycode, desktop, locks);
    if (probe) {
        m_dependencies.grabs->ungrab(keycode, desktop, locks);
        return;
    }
    if (probe.error() != kAlreadyHeld)
        return;
    const std::optional<quint32> keyCode
        = ansi_key_table::keyCodeForKeysym(m_dependencies.keyboard->keysymForKeycode(keycode));
    if (!keyCode)
        return;
    const Hotkey held { *keyCode, modifiers };
    schedule([held] { HotkeyCaptureRoute::deliverHeldElsewhere(held); });
}

std::optional<quint32> DesktopHotkeyCenter::desktopKeycode(quint32 ansiKeyCode) const
{
    if (m_dependencies.keyboard) {
        if (const std::optional<quint32> keysym = ansi_key_table::keysymForKeyCode(ansiKeyCode)) {
            if (const std::optional<quint32> keycode = m_dependencies.keyboard->keycodeForKeysym(*keysym))
                return keycode;
        }
    }
    return ansi_key_table::positionKeycode(ansiKeyCode);
}

quint32 DesktopHotkeyCenter::desktopModifiers(quint32 modifiers) const
{
    if (!m_dependencies.keyboard)
        return 0;
    const KeyboardMap& map = *m_dependencies.keyboard;
    quint32 mask = 0;
    if (modifiers & Hotkey::command)
        mask |= map.modifierMask(KeyboardMap::Modifier::control);
    if (modifiers & Hotkey::control)
        mask |= map.modifierMask(KeyboardMap::Modifier::super);
    if (modifiers & Hotkey::option)
        mask |= map.modifierMask(KeyboardMap::Modifier::alt);
    if (modifiers & Hotkey::shift)
        mask |= map.modifierMask(KeyboardMap::Modifier::shift);
    return mask;
}

quint32 DesktopHotkeyCenter::lockModifiers() const
{
    if (!m_dependencies.keyboard)
        return 0;
    return m_dependencies.keyboard->modifierMask(KeyboardMap::Modifier::capsLock)
        | m_dependencies.keyboard->modifierMask(KeyboardMap::Modifier::numLock);
}

quint32 DesktopHotkeyCenter::relevantModifiers() const
{
    return desktopModifiers(Hotkey::command | Hotkey::control | Hotkey::option | Hotkey::shift);
}

std::optional<qint32> DesktopHotkeyCenter::grabRegistration(KeyRegistration& registration)
{
    // BadValue: no key of the keyboard stands for this code.
    constexpr qint32 kNoSuchKey = 2;
    // BadAccess, as the desktop answers for a combination another client holds.
    constexpr qint32 kAlreadyHeld = 10;

    const std::optional<quint32> keycode = desktopKeycode(registration.keyCode);
    if (!keycode)
        return kNoSuchKey;
    registration.desktopKeycode = *keycode;
    registration.desktopModifiers = desktopModifiers(registration.modifiers);
    // A modifier the keymap has no bit for would leave a grab of the bare key, which would
    // swallow that key everywhere: refuse instead.
    for (const quint32 bit : { Hotkey::command, Hotkey::control, Hotkey::option, Hotkey::shift }) {
        if ((registration.modifiers & bit) && desktopModifiers(bit) == 0)
            return kNoSuchKey;
    }
    // The desktop lets one client grab a combination twice; the shortcut service refuses a
    // combination that is taken, whoever holds it.
    for (const auto& [identifier, other] : m_keys) {
        if (other.grabbed && other.desktopKeycode == registration.desktopKeycode
            && other.desktopModifiers == registration.desktopModifiers)
            return kAlreadyHeld;
    }
    registration.lockModifiers = lockModifiers();
    for (auto parked = m_parkedGrabs.begin(); parked != m_parkedGrabs.end(); ++parked) {
        if (parked->desktopKeycode == registration.desktopKeycode
            && parked->desktopModifiers == registration.desktopModifiers
            && parked->lockModifiers == registration.lockModifiers) {
            m_parkedGrabs.erase(parked);
            registration.grabbed = true;
            return std::nullopt;
        }
    }
    const Result<Done, qint32> grabbed = m_dependencies.grabs->grab(
        registration.desktopKeycode, registration.desktopModifiers, registration.lockModifiers);
    if (!grabbed)
        return grabbed.error();
    registration.grabbed = true;
    return std::nullopt;
}

void DesktopHotkeyCenter::releaseParkedGrabs()
{
    m_parkedReleaseScheduled = false;
    std::vector<KeyRegistration> parked;
    parked.swap(m_parkedGrabs);
    for (KeyRegistration& registration : parked)
        ungrabRegistration(registration);
}

void DesktopHotkeyCenter::ungrabRegistration(KeyRegistration& registration)
{
    if (!registration.grabbed || !m_dependencies.grabs)
        return;
    m_dependencies.grabs->ungrab(
        registration.desktopKeycode, registration.desktopModifiers, registration.lockModifiers);
    registration.grabbed = false;
}

bool DesktopHotkeyCenter::isGrabbedPress(quint32 keycode, quint32 modifiers) const
{
    const quint32 desktop = desktopModifiers(modifiers);
    for (const auto& [identifier, registration] : m_keys) {
        if (registration.grabbed && registration.desktopKeycode == keycode && registration.desktopModifiers == desktop)
            return true;
    }
    for (const KeyRegistration& parked : m_parkedGrabs) {
        if (parked.desktopKeycode == keycode && parked.desktopModifiers == desktop)
            return true;
    }
    return false;
}

void DesktopHotkeyCenter::keyPressed(quint32 keycode, quint32 modifiers, quint32 serverTime)
{
    const quint32 held = modifiers & relevantModifiers();
    // Ordinary shortcuts first, then transient ones, as the identifiers were handed out.
    for (const bool transient : { false, true }) {
        for (const auto& [identifier, registration] : m_keys) {
            if (registration.transient == transient && registration.grabbed && registration.desktopKeycode == keycode
                && registration.desktopModifiers == held) {
                // While a recorder records, the press is the chord being recorded: it goes
                // there (which says who holds it), not to what the shortcut starts.
                if (!transient && HotkeyCaptureRoute::isOpen()) {
                    const Hotkey pressed { registration.keyCode, registration.modifiers };
                    schedule([pressed] { HotkeyCaptureRoute::deliver(pressed); });
                    return;
                }
                schedule(registration.action, serverTime);
                return;
            }
        }
    }
}

void DesktopHotkeyCenter::keyboardMapChanged()
{
    // The keys that type the shortcuts' keysyms may have moved. A grab whose key, modifiers and
    // locks are still the same is kept: let go and taken again, it left a gap in which the
    // desktop handed a press of the shortcut to the focused window (the map changes whenever a
    // program remaps a spare key, as typing tools do). A moved one is grabbed at its new key
    // before the old grab goes.
    releaseParkedGrabs();
    const quint32 locks = lockModifiers();
    for (auto& [identifier, registration] : m_keys) {
        const std::optional<quint32> keycode = desktopKeycode(registration.keyCode);
        const bool sameCombination = keycode && *keycode == registration.desktopKeycode
            && desktopModifiers(registration.modifiers) == registration.desktopModifiers;
        if (registration.grabbed && sameCombination && locks == registration.lockModifiers)
            continue;
        KeyRegistration held = registration;
        if (sameCombination) {
            // Only the locks moved: the same key cannot be held twice, so it is taken again.
            ungrabRegistration(registration);
        } else {
            registration.grabbed = false;
        }
        const std::optional<qint32> status = grabRegistration(registration);
        if (!sameCombination)
            ungrabRegistration(held);
        if (status)
            qCWarning(lcHotkeyCenter) << "A shortcut could not be grabbed again after a keyboard change, error"
                                      << *status;
    }
}

void DesktopHotkeyCenter::reportFailure(const QString& key, const QString& line)
{
    if (m_reportedFailures.contains(key))
        return;
    m_reportedFailures.insert(key);
    qCWarning(lcHotkeyCenter).noquote() << line;
}

void DesktopHotkeyCenter::forgetFailure(const QString& key)
{
    m_reportedFailures.remove(key);
}

void DesktopHotkeyCenter::schedule(std::function<void()> action, quint32 pressTime)
{
    // A loop turn later, in the order scheduled; a copy, since the action may clear the
    // registration it came from.
    QPointer<DesktopHotkeyCenter> self(this);
    QMetaObject::invokeMethod(this, [self, action = std::move(action), pressTime] {
        // An action may run a nested loop (a dialog) in which another press's action runs.
        const std::optional<quint32> outer = self->m_actionPressTime;
        self->m_actionPressTime = pressTime != 0 ? std::optional<quint32>(pressTime) : std::nullopt;
        action();
        if (self)
            self->m_actionPressTime = outer;
    }, Qt::QueuedConnection);
}

} // namespace venkal

#include "moc_desktop_hotkey_center.cpp"
