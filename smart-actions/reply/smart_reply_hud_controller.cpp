#include "smart-actions/reply/smart_reply_hud_controller.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "insertion/hud/hud_panel_placement.h"
#include "platform/session/screen_environment.h"
#include "smart-actions/reply/smart_reply_hud_panel_host.h"

namespace venkal {

SmartReplyHUDController::SmartReplyHUDController(
    ScreenEnvironment* screens, VenkalHUDPresentationArbiter* arbiter, QObject* parent)
    : QObject(parent)
    , m_screens(screens ? screens : ScreenEnvironment::system())
    , m_arbiter(arbiter ? arbiter : &VenkalHUDPresentationArbiter::shared())
    , m_placementContext(VenkalHUDScreenContext::pinnedOnFirstUse(m_screens))
{
    m_arbiter->registerHUD<SmartReplyHUDController>(
        this, true, [](SmartReplyHUDController& hud) { hud.hide(); },
        [](SmartReplyHUDController& hud) { return hud.isVisible(); },
        [](SmartReplyHUDController& hud) { hud.reposition(); });
}

SmartReplyHUDController::~SmartReplyHUDController() = default;

void SmartReplyHUDController::setPanelHost(std::unique_ptr<SmartReplyHUDPanelHost> host)
{
    m_host = std::move(host);
}

std::optional<QPoint> SmartReplyHUDController::placedOrigin(const QSize& size)
{
    const std::optional<ScreenDescription> screen = m_placementContext->currentScreen(m_screens->screens());
    if (!screen)
        return std::nullopt;
    return HUDPanelPlacement::origin(screen->frame, screen->visibleFrame, size);
}

void SmartReplyHUDController::show(const SmartReplyHUDPresentation& presentation)
{
    m_arbiter->willPresent(this);
    m_current = presentation;
    emit presentationChanged();
    if (!m_host)
        return;
    const QSize size(presentation.panelWidth(), presentation.panelHeight());
    const bool takesFocus
        = presentation.mode == SmartReplyHUDPresentation::Mode::draft && presentation.shouldFocusInput;
    m_host->show(*this, presentation, size, placedOrigin(size), takesFocus);
}

void SmartReplyHUDController::hide()
{
    const bool wasShown = m_current.has_value();
    m_current.reset();
    if (m_host)
        m_host->hide();
    if (wasShown)
        emit presentationChanged();
}

void SmartReplyHUDController::reposition()
{
    if (!m_host || !m_host->hasPanel())
        return;
    if (const std::optional<QPoint> origin = placedOrigin(m_host->panelSize()))
        m_host->setOrigin(*origin);
}

bool SmartReplyHUDController::isVisible() const
{
    return m_host && m_host->hasPanel() && m_host->isPanelVisible();
}

bool SmartReplyHUDController::handleKey(Key key)
{
    if (!m_current)
        return false;
    // The callback may show or hide again: call a copy that outlives it.
    if (key == Key::escape && m_current->onClose) {
        const std::function<void()> close = m_current->onClose;
        close();
        return true;
    }
    if ((key == Key::returnKey || key == Key::keypadEnter) && m_current->onSubmit) {
        const std::function<void()> submit = m_current->onSubmit;
        submit();
        return true;
    }
    return false;
}

} // namespace venkal

#include "moc_smart_reply_hud_controller.cpp"
