#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

namespace venkal {

class VoiceWorkflowClarificationHUDController;
class VoiceWorkflowClarificationHUDViewModel;

// The window side of the clarification panel: one floating panel made on the first show and kept
// for the controller's life; hiding orders it out and drops its content. An Escape that no part of
// the content handled goes to `controller.handleEscape`. GUI thread.
class VoiceWorkflowClarificationHUDPanelHost {
public:
    virtual ~VoiceWorkflowClarificationHUDPanelHost() = default;

    // Shows `model` (taken over) at `size`, at `origin` (none: where the panel was), in front and
    // holding the keyboard.
    virtual void show(VoiceWorkflowClarificationHUDController& controller, VoiceWorkflowClarificationHUDViewModel* model,
        const QSize& size, std::optional<QPoint> origin)
        = 0;
    virtual void setOrigin(const QPoint& origin) = 0;
    virtual void hide() = 0;
    virtual bool hasPanel() const = 0;
    virtual bool isPanelVisible() const = 0;
    virtual QSize panelSize() const = 0;
};

} // namespace venkal
