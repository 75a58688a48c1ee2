#pragma once

#include "smart-actions/panel/kept_hud_panel.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_panel_host.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace venkal {

class HUDPanelWindow;
class VoiceWorkflowClarificationHUDViewWidget;

// The clarification panel's real window: a HUD panel with the controller's role, made on the first
// show and kept, on every desktop, taking the keyboard without activating the application's other
// windows. The view is kept between shows and dropped on hide. An Escape that no part of the view
// handled cancels through the controller. When the panel hides while it holds the keyboard, the
// application window that had it before gets it back; a window of another application gets it
// from the window manager.
class VoiceWorkflowClarificationHUDPanel final : public QObject, public VoiceWorkflowClarificationHUDPanelHost {
    Q_OBJECT
public:
    VoiceWorkflowClarificationHUDPanel();
    ~VoiceWorkflowClarificationHUDPanel() override;

    void show(VoiceWorkflowClarificationHUDController& controller, VoiceWorkflowClarificationHUDViewModel* model,
        const QSize& size, std::optional<QPoint> origin) override;
    void setOrigin(const QPoint& origin) override;
    void hide() override;
    bool hasPanel() const override { return m_panel.exists(); }
    bool isPanelVisible() const override;
    QSize panelSize() const override;

    HUDPanelWindow* panel() const { return m_panel.window(); }
    VoiceWorkflowClarificationHUDViewWidget* view() const;

private:
    KeptHUDPanel m_panel;
    QPointer<VoiceWorkflowClarificationHUDController> m_controller;
    QPointer<QWidget> m_previousActiveWindow;
};

} // namespace venkal
