#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "insertion/hud/hud_panel_placement.h"
#include "platform/session/screen_environment.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_panel_host.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_model.h"

#include <utility>

namespace venkal {

VoiceWorkflowClarificationHUDController::VoiceWorkflowClarificationHUDController(
    ScreenEnvironment* screens, VenkalHUDPresentationArbiter* arbiter, QObject* parent)
    : QObject(parent)
    , m_screens(screens ? screens : ScreenEnvironment::system())
    , m_arbiter(arbiter ? arbiter : &VenkalHUDPresentationArbiter::shared())
    , m_placementContext(VenkalHUDScreenContext::pinnedOnFirstUse(m_screens))
{
    m_arbiter->registerHUD<VoiceWorkflowClarificationHUDController>(
        this, true, [](VoiceWorkflowClarificationHUDController& hud) { hud.hide(); },
        [](VoiceWorkflowClarificationHUDController& hud) { return hud.isVisible(); },
        [](VoiceWorkflowClarificationHUDController& hud) { hud.reposition(); });
}

VoiceWorkflowClarificationHUDController::~VoiceWorkflowClarificationHUDController() = default;

VoiceWorkflowClarificationFormModel* VoiceWorkflowClarificationHUDController::form() const
{
    return m_form.data();
}

void VoiceWorkflowClarificationHUDController::setPanelHost(std::unique_ptr<VoiceWorkflowClarificationHUDPanelHost> host)
{
    m_host = std::move(host);
}

void VoiceWorkflowClarificationHUDController::setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context)
{
    if (context)
        m_placementContext = std::move(context);
}

std::optional<QPoint> VoiceWorkflowClarificationHUDController::placedOrigin(const QSize& size)
{
    const std::optional<ScreenDescription> screen = m_placementContext->currentScreen(m_screens->screens());
    if (!screen)
        return std::nullopt;
    return HUDPanelPlacement::origin(screen->frame, screen->visibleFrame, size);
}

void VoiceWorkflowClarificationHUDController::show(const Presentation& presentation)
{
    m_arbiter->willPresent(this);
    m_onCancel = presentation.onCancel;
    if (!m_form || m_formLifecycleID != presentation.lifecycleID) {
        if (m_form)
            m_form->deleteLater();
        m_form = new VoiceWorkflowClarificationFormModel(presentation, this);
        m_formLifecycleID = presentation.lifecycleID;
        // Queued: the refusal is set while the form's field handles its key, which a new
        // drawing of the panel must not delete under it.
        connect(m_form, &VoiceWorkflowClarificationFormModel::changed, this, &VoiceWorkflowClarificationHUDController::formChanged,
            Qt::QueuedConnection);
    } else if (presentation.validationMessage && !presentation.validationMessage->trimmed().isEmpty()) {
        // The owner shows a refused answer again under the same lifecycle: the corrected answer
        // must be able to pass, or only Cancel would be left.
        m_form->submissionGate.reopen(presentation.lifecycleID);
    }
    m_current = presentation;
    // A refusal the form still shows keeps its room when the same question is shown again.
    if (m_current->hasBundle() && m_form->bundleValidationMessage())
        m_current->reservesValidationLine = true;
    emit presentationChanged();
    if (!m_host)
        return;
    const QSize size(Presentation::panelWidth, m_current->panelHeight());
    m_host->show(*this, new VoiceWorkflowClarificationHUDViewModel(*m_current, *m_form), size, placedOrigin(size));
}

void VoiceWorkflowClarificationHUDController::formChanged()
{
    if (!m_current || !m_current->hasBundle() || m_current->reservesValidationLine || !m_form
        || !m_form->bundleValidationMessage())
        return;
    // Grown once and kept for the question: the line goes again at the next edit, and a panel
    // shrinking then would lay the form out again under the typing.
    m_current->reservesValidationLine = true;
    if (!m_host || !m_host->hasPanel() || !m_host->isPanelVisible())
        return;
    const QSize size(Presentation::panelWidth, m_current->panelHeight());
    if (size == m_host->panelSize())
        return;
    m_host->show(*this, new VoiceWorkflowClarificationHUDViewModel(*m_current, *m_form), size, placedOrigin(size));
}

void VoiceWorkflowClarificationHUDController::hide()
{
    m_onCancel = nullptr;
    const bool wasShown = m_current.has_value();
    m_current.reset();
    if (m_host)
        m_host->hide();
    if (wasShown)
        emit presentationChanged();
}

void VoiceWorkflowClarificationHUDController::reposition()
{
    if (!m_host || !m_host->hasPanel())
        return;
    if (const std::optional<QPoint> origin = placedOrigin(m_host->panelSize()))
        m_host->setOrigin(*origin);
}

bool VoiceWorkflowClarificationHUDController::isVisible() const
{
    return m_host && m_host->hasPanel() && m_host->isPanelVisible();
}

bool VoiceWorkflowClarificationHUDController::handleEscape()
{
    if (!m_onCancel)
        return false;
    // The cancel may show or hide again: call a copy that outlives it.
    const std::function<void()> cancel = m_onCancel;
    cancel();
    return true;
}

} // namespace venkal

#include "moc_voice_workflow_clarification_hud_controller.cpp"
