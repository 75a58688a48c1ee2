#include "learning/hud/correction_learning_hud_controller.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "insertion/hud/hud_panel_placement.h"
#include "learning/hud/boot_clock_hud_scheduler.h"
#include "learning/hud/correction_learning_hud_panel_host.h"

#include <QPointer>

namespace venkal {

CorrectionLearningHUDPanelHost::~CorrectionLearningHUDPanelHost() = default;

CorrectionLearningHUDController::CorrectionLearningHUDController(
    ScreenEnvironment* screens, HUDScheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_screens(screens ? screens : ScreenEnvironment::system())
    , m_scheduler(scheduler ? scheduler : &BootClockHUDScheduler::shared())
    , m_placementContext(VenkalHUDScreenContext::pinnedOnFirstUse(m_screens))
{
    VenkalHUDPresentationArbiter::shared().registerHUD<CorrectionLearningHUDController>(
        this, true, [](CorrectionLearningHUDController& shown) { shown.hide(); },
        [](CorrectionLearningHUDController& shown) { return shown.isVisible(); },
        [](CorrectionLearningHUDController& shown) { shown.reposition(); });
}

CorrectionLearningHUDController::~CorrectionLearningHUDController()
{
    if (m_autoHideTask)
        m_autoHideTask->cancel();
}

void CorrectionLearningHUDController::setPanelHost(std::unique_ptr<CorrectionLearningHUDPanelHost> host)
{
    m_host = std::move(host);
}

void CorrectionLearningHUDController::setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context)
{
    m_placementContext = context ? std::move(context) : VenkalHUDScreenContext::pinned(m_screens);
}

bool CorrectionLearningHUDController::isVisible() const
{
    return m_host ? m_host->hasPanel() && m_host->isPanelVisible() : m_current.has_value();
}

std::optional<QPoint> CorrectionLearningHUDController::placedOrigin(const QSize& size)
{
    if (!m_host)
        return std::nullopt;
    const std::optional<ScreenDescription> screen = m_host->currentScreen(m_placementContext.get());
    if (!screen)
        return std::nullopt;
    return HUDPanelPlacement::origin(screen->frame, screen->visibleFrame, size);
}

void CorrectionLearningHUDController::show(CorrectionLearningHUDPresentation presentation, InterfaceLanguage language)
{
    VenkalHUDPresentationArbiter::shared().willPresent(this);
    if (m_autoHideTask) {
        m_autoHideTask->cancel();
        m_autoHideTask.reset();
    }
    m_presentationID = QUuid::createUuid();
    m_current.emplace(std::move(presentation), language, m_presentationID);
    if (m_host)
        m_host->show(*m_current, placedOrigin(m_current->panelSize()));
    if (m_current->autoHides()) {
        QPointer<CorrectionLearningHUDController> weak(this);
        const QUuid shownID = m_presentationID;
        m_autoHideTask = m_scheduler->schedule(std::chrono::seconds(autoHideSeconds), [weak, shownID] {
            if (weak && weak->m_presentationID == shownID)
                weak->hide();
        });
    }
    emit presentationChanged();
}

void CorrectionLearningHUDController::hide()
{
    if (m_autoHideTask) {
        m_autoHideTask->cancel();
        m_autoHideTask.reset();
    }
    m_presentationID = QUuid::createUuid();
    const bool wasShown = m_current.has_value();
    // Dropping the presentation drops its actions too: a late click finds nothing to run.
    m_current.reset();
    if (m_host && m_host->hasPanel())
        m_host->hide();
    if (wasShown)
        emit presentationChanged();
}

void CorrectionLearningHUDController::reposition()
{
    if (!m_host || !m_host->hasPanel())
        return;
    if (const std::optional<QPoint> origin = placedOrigin(m_host->panelSize()))
        m_host->setOrigin(*origin);
}

} // namespace venkal

#include "moc_correction_learning_hud_controller.cpp"
