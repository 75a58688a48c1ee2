// The draft's keys: which set is installed, and what each key does.

#include "smart-actions/flow/smart_actions_flow.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"

#include <any>

namespace venkal {

using Key = SmartActionsKeyMonitor::Key;

namespace {

std::shared_ptr<SmartActionsKeyMonitor> installedMonitor(const HubPanelState& panels)
{
    const std::optional<UntypedEventMonitor>& slot = panels.smartTranslateSubmitKeyMonitor();
    if (!slot)
        return nullptr;
    const auto* monitor = std::any_cast<std::shared_ptr<SmartActionsKeyMonitor>>(&*slot);
    return monitor ? *monitor : nullptr;
}

} // namespace

void SmartActionsFlow::installSmartTranslateSubmitHotkeysIfNeeded(const QUuid& agentID)
{
    if (!m_hub || m_hub->panels().smartTranslateSubmitKeyMonitor())
        return;
    QPointer<SmartActionsFlow> self(this);
    m_hub->panels().setSmartTranslateSubmitKeyMonitor(
        std::any(SmartActionsKeyMonitor::submitSet(m_hub->services().hotkeys.get(), [self, agentID](Key key) {
            return self && self->handleSubmitKey(key, agentID);
        })));
}

void SmartActionsFlow::installSmartActionPanelHotkeysIfNeeded(const QUuid& agentID)
{
    if (!m_hub || m_hub->panels().smartTranslateSubmitKeyMonitor())
        return;
    QPointer<SmartActionsFlow> self(this);
    m_hub->panels().setSmartTranslateSubmitKeyMonitor(std::any(SmartActionsKeyMonitor::panelSet(
        [self, agentID](Key key) { return self && self->handlePanelKey(key, agentID); })));
}

void SmartActionsFlow::uninstallSmartTranslateSubmitHotkeysIfNeeded()
{
    if (!m_hub || !m_hub->panels().smartTranslateSubmitKeyMonitor())
        return;
    if (const std::shared_ptr<SmartActionsKeyMonitor> monitor = installedMonitor(m_hub->panels()))
        monitor->remove();
    m_hub->panels().setSmartTranslateSubmitKeyMonitor(std::nullopt);
}

bool SmartActionsFlow::handlePanelKey(Key key, const QUuid& agentID)
{
    const std::optional<SmartTranslateDraftState>& draft = m_hub ? m_hub->panels().smartTranslateDraft() : std::nullopt;
    if (!draft || draft->agentID != agentID)
        return false;
    if (key == Key::optionDown) {
        toggleSelectedSmartActionExpansion();
        return true;
    }
    if (key == Key::optionUp) {
        collapseSmartActionExpansion();
        return true;
    }
    return false;
}

bool SmartActionsFlow::handleSubmitKey(Key key, const QUuid& agentID)
{
    if (!m_hub)
        return false;
    const std::optional<SmartTranslateDraftState> draft = m_hub->panels().smartTranslateDraft();
    if (!draft || draft->agentID != agentID)
        return false;
    switch (key) {
    case Key::optionDown:
        toggleSelectedSmartActionExpansion();
        return true;
    case Key::optionUp:
        collapseSmartActionExpansion();
        return true;
    case Key::returnKey:
    case Key::keypadEnter: {
        const std::optional<ExpressionAgent> agent = orderedAgent(agentID);
        if (!agent)
            return false;
        cancelActionClickTask();
        uninstallSmartTranslateSubmitHotkeysIfNeeded();
        QPointer<SmartActionsFlow> self(this);
        const ExpressionAgent submitted = *agent;
        // The grab's action returns at once; the submission runs a loop turn later.
        QMetaObject::invokeMethod(
            this,
            [self, submitted] {
                if (self)
                    QCoro::connect(self->submitSelectedContentAction(submitted), self.data(), [] { });
            },
            Qt::QueuedConnection);
        return true;
    }
    case Key::escape:
        if (draft->expandedActionID)
            collapseSmartActionExpansion();
        else if (!cancelVoiceInstructionRecordingViaEscape(*draft))
            dismissSmartTranslateDraft(false);
        return true;
    case Key::left:
    case Key::up:
        moveSmartTranslateActionSelection(-1, agentID);
        return true;
    case Key::right:
    case Key::down:
        moveSmartTranslateActionSelection(1, agentID);
        return true;
    }
    return false;
}

} // namespace venkal
