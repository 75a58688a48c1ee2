#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

namespace venkal {

class AccessibilityClient;
class FocusWorkspace;
class LazyDesktopAccessibilityClient;

// What the text injector and the recording-start captures read this X desktop through: one
// accessibility client, joined on a background thread at once (never on the GUI thread), and
// the focus workspace of the display. The selection readers share the same client.
struct DesktopPasteReceiver {
    struct Options {
        // Empty: $DISPLAY.
        QByteArray displayName;
        // Whether a password field has the keyboard; never, when empty.
        std::function<bool()> secureEventInput;
        // How the bus is joined; the session bus's accessibility bus when empty.
        std::function<std::shared_ptr<AccessibilityClient>()> connect;
    };

    std::shared_ptr<LazyDesktopAccessibilityClient> accessibility;
    std::shared_ptr<FocusWorkspace> workspace;

    static DesktopPasteReceiver make(Options options);
    // The focus workspace of `displayName` over `accessibility`: trusted while the bus may be
    // reached, protected while `secureEventInput` says a password field has the keyboard.
    static std::shared_ptr<FocusWorkspace> focusWorkspace(const std::shared_ptr<LazyDesktopAccessibilityClient>& accessibility,
        const QByteArray& displayName, std::function<bool()> secureEventInput);
};

} // namespace venkal
