#include "dictation/writeback/desktop_pipeline_hub_service.h"

#include "app/hub/app_state.h"
#include "dictation/writeback/expression_writeback_coordinator_assembly.h"
#include "insertion/writeback/coordinator/expression_writeback_coordinator.h"
#include "platform/input/synthetic_keyboard.h"

namespace venkal {

DesktopPipelineHubService::DesktopPipelineHubService(
    const ExpressionWritebackInteractionRevisionTracker* revisions, std::shared_ptr<SyntheticKeyboard> keyboard)
    : m_revisions(revisions)
    , m_keyboard(std::move(keyboard))
{
}

DesktopPipelineHubService::~DesktopPipelineHubService() = default;

std::shared_ptr<ExpressionWritebackCoordinating> DesktopPipelineHubService::makeExpressionWritebackCoordinator(
    AppState& hub, std::shared_ptr<ExpressionWritebackLifecycleValidating> lifecycle)
{
    if (!hub.sharedTextInjector() || !m_keyboard)
        return nullptr;
    ExpressionWritebackFeatureRoles roles;
    roles.keyboard = m_keyboard;
    roles.lifecycle = std::move(lifecycle);
    return ExpressionWritebackCoordinator::create(venkal::makeExpressionWritebackCoordinator(hub, m_revisions, std::move(roles)));
}

} // namespace venkal
