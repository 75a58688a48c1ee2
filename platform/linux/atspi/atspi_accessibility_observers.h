#pragma once

#include "platform/access/accessibility_observers.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QDBusMessage;

namespace venkal {

class AtspiObserverListener;
class XActiveWindowWatcher;
class XkbKeymap;

// The accessibility bus's notices as AccessibilityObservers: text changes, caret and selection
// moves, focus, window (de)activation and elements going away, received on the GUI thread the
// way the focus tracker receives its focus notices; the active window of the window manager
// (XActiveWindowWatcher); and layout or keymap changes (XkbKeymap) and input method changes
// (whatever the input source probe reports) as input source changes. Applications send their
// notices only while someone listens: the registry is told, without waiting, when the first
// observer is made. The bus has no marked-text notice: registering one answers unsupported.
class AtspiAccessibilityObservers final : public AccessibilityObservers {
public:
    struct Options {
        // The accessibility bus, once joined; nothing before.
        std::function<std::optional<QDBusConnection>()> bus;
        // The X display of the active window and of the keymap; empty: $DISPLAY.
        QByteArray displayName;
        // The input method's changes: installs a handler, answers a way to remove it; empty:
        // layouts and keymaps only.
        std::function<std::function<void()>(std::function<void()> handler)> observeInputMethodChanges;
    };

    explicit AtspiAccessibilityObservers(Options options);
    ~AtspiAccessibilityObservers() override;

    std::unique_ptr<AccessibilityObserver> makeObserver(qint64 processId, NotificationHandler handler) override;
    std::unique_ptr<AccessibilityObservation> observeApplicationActivation(ActivationHandler handler) override;
    std::unique_ptr<AccessibilityObservation> observeInputSourceChanges(std::function<void()> handler) override;

    // The notification a bus notice stands for, for an element registered on `registered`:
    // nothing when the notice says nothing about it. Exposed for tests.
    struct Notice {
        QString interface;
        QString member;
        QString detail;
        int detail1 = 0;
        AccessibilityElement source;
        // The child a children-changed notice names.
        std::optional<AccessibilityElement> child;
    };
    static std::optional<QString> notificationFor(const Notice& notice, const AccessibilityElement& registered, const QString& name);
    // The object a notice's argument names (a variant holding "(so)"), as ChildrenChanged's
    // fourth names the child; none when it names none.
    static std::optional<AccessibilityElement> elementInVariant(const QVariant& value);

private:
    Options m_options;
    std::unique_ptr<AtspiObserverListener> m_listener;
    std::shared_ptr<XActiveWindowWatcher> m_activeWindow;
    std::shared_ptr<XkbKeymap> m_keymap;
    // Lives on the GUI thread: the receiver of what other threads report.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace venkal
