#pragma once

#include "app/hub/hub_services.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace venkal {

class AccessibilityClient;
class ExpressionWritebackInteractionRevisionTracker;
class FocusWorkspace;
class LazyDesktopAccessibilityClient;
class SyntheticKeyboard;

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

// The dictation pipeline's delivery slot: the result-time writeback coordinator over the hub,
// the interaction anchors' revisions and the text writer over the hub's injector, typing with
// `keyboard`. Without the hub's injector there is no coordinator, and every delivery is
// offered in the fallback panel.
class DesktopPipelineHubService final : public PipelineHubService {
public:
    // `revisions` outlives the hub (the desktop input session's tracker).
    DesktopPipelineHubService(const ExpressionWritebackInteractionRevisionTracker* revisions,
        std::shared_ptr<SyntheticKeyboard> keyboard);
    ~DesktopPipelineHubService() override;

    std::shared_ptr<ExpressionWritebackCoordinating> makeExpressionWritebackCoordinator(AppState& hub) override;
    std::shared_ptr<SyntheticKeyboard> typingKeyboard(AppState&) override { return m_keyboard; }

private:
    const ExpressionWritebackInteractionRevisionTracker* m_revisions = nullptr;
    std::shared_ptr<SyntheticKeyboard> m_keyboard;
};

} // namespace venkal
