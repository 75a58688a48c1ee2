#include "app/hub/desktop_paste_receiver.h"

#include "insertion/focus/desktop_focus_workspace.h"
#include "platform/linux/atspi/lazy_desktop_accessibility_client.h"

namespace venkal {

DesktopPasteReceiver DesktopPasteReceiver::make(Options options)
{
    DesktopPasteReceiver receiver;
    receiver.accessibility = std::make_shared<LazyDesktopAccessibilityClient>(options.displayName, std::move(options.connect));
    // Joined now, off the GUI thread: the injector on the GUI thread never waits for the bus,
    // and by the first result the bus is there.
    receiver.accessibility->connectInBackground();
    receiver.workspace = focusWorkspace(receiver.accessibility, options.displayName, std::move(options.secureEventInput));
    return receiver;
}

std::shared_ptr<FocusWorkspace> DesktopPasteReceiver::focusWorkspace(
    const std::shared_ptr<LazyDesktopAccessibilityClient>& accessibility, const QByteArray& displayName,
    std::function<bool()> secureEventInput)
{
    std::function<bool()> trusted = [client = std::weak_ptr(accessibility)] {
        const auto alive = client.lock();
        return alive && alive->mayBeReachable();
    };
    std::function<bool()> secure = secureEventInput ? std::move(secureEventInput) : [] { return false; };
    return std::make_shared<DesktopFocusWorkspace>(DesktopFocusWorkspace::Options { displayName, std::move(trusted), std::move(secure) });
}

} // namespace venkal
