#pragma once

#include "app/hub/hub_services.h"

#include <memory>

namespace venkal {

class ExpressionWritebackInteractionRevisionTracker;
class SyntheticKeyboard;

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

    std::shared_ptr<ExpressionWritebackCoordinating> makeExpressionWritebackCoordinator(
        AppState& hub, std::shared_ptr<ExpressionWritebackLifecycleValidating> lifecycle) override;
    std::shared_ptr<SyntheticKeyboard> typingKeyboard(AppState&) override { return m_keyboard; }

private:
    const ExpressionWritebackInteractionRevisionTracker* m_revisions = nullptr;
    std::shared_ptr<SyntheticKeyboard> m_keyboard;
};

} // namespace venkal
