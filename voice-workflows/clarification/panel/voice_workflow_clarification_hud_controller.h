#pragma once

#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_presentation.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class ScreenEnvironment;
class VenkalHUDPresentationArbiter;
class VenkalHUDScreenContext;
class VoiceWorkflowClarificationFormModel;
class VoiceWorkflowClarificationHUDPanelHost;

// Owns the floating clarification panel, the one workflow panel that takes the keyboard. Every
// question is a show() with a complete presentation; the form state (typed text, highlight, bundle
// answers, the submit-once gate) is kept per lifecycle identifier and survives hide() and later
// shows of the same question. The panel is 552 px wide and the content's height plus 32 tall,
// centred on the screen, its bottom 80 px above the bottom of the visible frame, clamped 16 px
// inside it. It takes part in the one-HUD-at-a-time rule of the arbiter. AppState makes one at
// start-up. Without a panel host it keeps the form and shows nothing. GUI thread only.
//
// Some window managers keep a full-screen window above every other window, this panel included.
class VoiceWorkflowClarificationHUDController final : public QObject {
    Q_OBJECT
public:
    using Presentation = VoiceWorkflowClarificationHUDPresentation;
    using Option = VoiceWorkflowClarificationHUDPresentation::Option;
    using BundleItem = VoiceWorkflowClarificationHUDPresentation::BundleItem;
    using BundleAnswer = VoiceWorkflowClarificationHUDPresentation::BundleAnswer;

    static constexpr const char* windowRole = "venkal-voice-workflow-clarification-hud";

    // `screens` and `arbiter` must outlive the controller; null takes the desktop's screens and the
    // application's arbiter.
    explicit VoiceWorkflowClarificationHUDController(
        ScreenEnvironment* screens = nullptr, VenkalHUDPresentationArbiter* arbiter = nullptr, QObject* parent = nullptr);
    ~VoiceWorkflowClarificationHUDController() override;

    void show(const Presentation& presentation);
    // Harmless when nothing is shown; the form state stays.
    void hide();
    // Places the panel again; nothing without a panel or a screen.
    void reposition();
    bool isVisible() const;
    // An Escape that reached the panel: the shown question's cancel, once handled; false after
    // hide().
    bool handleEscape();

    // The kept form state and its lifecycle; none before the first show.
    VoiceWorkflowClarificationFormModel* form() const;
    const std::optional<QString>& formLifecycleID() const { return m_formLifecycleID; }
    // The question shown last; none after hide().
    const std::optional<Presentation>& currentPresentation() const { return m_current; }

    void setPanelHost(std::unique_ptr<VoiceWorkflowClarificationHUDPanelHost> host);
    VoiceWorkflowClarificationHUDPanelHost* panelHost() const { return m_host.get(); }
    const std::shared_ptr<VenkalHUDScreenContext>& placementContext() const { return m_placementContext; }
    void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context);

signals:
    // A question shown or the panel hidden.
    void presentationChanged();

private:
    std::optional<QPoint> placedOrigin(const QSize& size);
    // The bundle form's own refusal: the panel grows once by the refusal line.
    void formChanged();

    ScreenEnvironment* m_screens;
    VenkalHUDPresentationArbiter* m_arbiter;
    std::unique_ptr<VoiceWorkflowClarificationHUDPanelHost> m_host;
    std::shared_ptr<VenkalHUDScreenContext> m_placementContext;
    // Owned; a replaced one goes once the event loop turns, as the view of the old question may
    // still be in one of its callbacks.
    QPointer<VoiceWorkflowClarificationFormModel> m_form;
    std::optional<QString> m_formLifecycleID;
    std::optional<Presentation> m_current;
    std::function<void()> m_onCancel;
};

} // namespace venkal
