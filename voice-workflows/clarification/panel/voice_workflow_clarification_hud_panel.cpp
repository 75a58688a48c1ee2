#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_panel.h"

#include "app/design/hud/hud_panel_window.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_widget.h"

#include <QApplication>

namespace venkal {

VoiceWorkflowClarificationHUDPanel::VoiceWorkflowClarificationHUDPanel()
    : m_panel(QString::fromLatin1(VoiceWorkflowClarificationHUDController::windowRole), nullptr)
{
}

VoiceWorkflowClarificationHUDPanel::~VoiceWorkflowClarificationHUDPanel() = default;

VoiceWorkflowClarificationHUDViewWidget* VoiceWorkflowClarificationHUDPanel::view() const
{
    return qobject_cast<VoiceWorkflowClarificationHUDViewWidget*>(m_panel.content());
}

void VoiceWorkflowClarificationHUDPanel::show(VoiceWorkflowClarificationHUDController& controller,
    VoiceWorkflowClarificationHUDViewModel* model, const QSize& size, std::optional<QPoint> origin)
{
    m_controller = &controller;
    QWidget* active = QApplication::activeWindow();
    if (active && active != m_panel.window())
        m_previousActiveWindow = active;
    VoiceWorkflowClarificationHUDViewWidget* content = view();
    if (!content)
        content = new VoiceWorkflowClarificationHUDViewWidget;
    content->setModel(model);
    m_panel.present(content, size, origin, true);
    if (HUDPanelWindow* window = m_panel.window()) {
        window->onEscape = [controller = m_controller] { return controller && controller->handleEscape(); };
    }
}

void VoiceWorkflowClarificationHUDPanel::setOrigin(const QPoint& origin)
{
    m_panel.setOrigin(origin);
}

void VoiceWorkflowClarificationHUDPanel::hide()
{
    HUDPanelWindow* window = m_panel.window();
    const bool heldKeyboard = window && window->isActiveWindow();
    if (window)
        window->onEscape = nullptr;
    m_panel.hide();
    if (heldKeyboard && m_previousActiveWindow && m_previousActiveWindow->isVisible())
        m_previousActiveWindow->activateWindow();
    m_previousActiveWindow = nullptr;
}

bool VoiceWorkflowClarificationHUDPanel::isPanelVisible() const
{
    return m_panel.isVisible();
}

QSize VoiceWorkflowClarificationHUDPanel::panelSize() const
{
    return m_panel.size();
}

} // namespace venkal

#include "moc_voice_workflow_clarification_hud_panel.cpp"
