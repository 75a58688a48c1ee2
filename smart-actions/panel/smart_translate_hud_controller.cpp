#include "smart-actions/panel/smart_translate_hud_controller.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "insertion/hud/hud_panel_placement.h"
#include "platform/session/screen_environment.h"
#include "smart-actions/panel/smart_translate_hud_panel_host.h"

#include <QPointer>

#include <cmath>

namespace venkal {

using Presentation = SmartTranslateHUDPresentation;

namespace {

// Only a typeable draft takes the keyboard; everything else leaves the source application
// focused, its selection intact.
bool takesFocus(const Presentation& presentation)
{
    return presentation.mode == Presentation::Mode::draft && !presentation.isResolvingInput
        && presentation.shouldFocusInput && !presentation.writingCheck;
}

} // namespace

SmartTranslateHUDController::SmartTranslateHUDController(
    ScreenEnvironment* screens, VenkalHUDPresentationArbiter* arbiter, QObject* parent)
    : QObject(parent)
    , m_screens(screens ? screens : ScreenEnvironment::system())
    , m_arbiter(arbiter ? arbiter : &VenkalHUDPresentationArbiter::shared())
    , m_placementContext(VenkalHUDScreenContext::pinnedOnFirstUse(m_screens))
{
    m_arbiter->registerHUD<SmartTranslateHUDController>(
        this, true, [](SmartTranslateHUDController& hud) { hud.hide(); },
        [](SmartTranslateHUDController& hud) { return hud.isVisible(); },
        [](SmartTranslateHUDController& hud) { hud.reposition(); });
}

SmartTranslateHUDController::~SmartTranslateHUDController() = default;

void SmartTranslateHUDController::setPanelHost(std::unique_ptr<SmartTranslateHUDPanelHost> host)
{
    m_host = std::move(host);
}

void SmartTranslateHUDController::setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context)
{
    m_placementContext = context ? std::move(context) : VenkalHUDScreenContext::pinned(m_screens);
}

std::optional<int> SmartTranslateHUDController::draftHeightLimit()
{
    const std::optional<ScreenDescription> screen = m_placementContext->currentScreen(m_screens->screens());
    if (!screen)
        return std::nullopt;
    return std::max(screen->visibleFrame.height() - 32, 0);
}

int SmartTranslateHUDController::resultPanelHeightLimit(double fraction)
{
    std::optional<ScreenDescription> screen = m_placementContext->currentScreen(m_screens->screens());
    if (!screen)
        screen = m_screens->mainScreen();
    if (!screen && !m_screens->screens().isEmpty())
        screen = m_screens->screens().front();
    return int(std::floor(fraction * (screen ? screen->visibleFrame.height() : 900)));
}

std::optional<QPoint> SmartTranslateHUDController::placedOrigin(const QSize& size)
{
    const std::optional<ScreenDescription> screen = m_placementContext->currentScreen(m_screens->screens());
    if (!screen)
        return std::nullopt;
    return HUDPanelPlacement::origin(screen->frame, screen->visibleFrame, size);
}

void SmartTranslateHUDController::show(const Presentation& presentation)
{
    m_arbiter->willPresent(this);

    Presentation shown = presentation;
    if (shown.mode == Presentation::Mode::draft) {
        if (const std::optional<int> limit = draftHeightLimit())
            shown.draftPanelMaxHeight = *limit;
    } else {
        shown.resultPanelMaxHeight = resultPanelHeightLimit(shown.writingCheck ? 0.5 : 1.0 / 3.0);
        // The caller's handler is dropped: the panel follows the card's expansion itself.
        shown.onResultExpansionChange = [weak = QPointer<SmartTranslateHUDController>(this),
                                            captured = std::make_shared<Presentation>(shown)](bool expanded) {
            if (weak)
                weak->resizeForResultExpansion(*captured, expanded);
        };
    }
    if (shown.writingCheck && !shown.writingCheckDelivery)
        shown.writingCheckDelivery = std::make_shared<WritingCheckDelivery>(*shown.writingCheck, nullptr);
    // A replaced delivery stops the work still reporting into it; the same object stays live.
    if (m_displayed && m_displayed->writingCheckDelivery
        && m_displayed->writingCheckDelivery != shown.writingCheckDelivery)
        m_displayed->writingCheckDelivery->invalidate();

    m_displayed = shown;
    m_keyPresentation = shown;

    if (m_host) {
        const QSize size(shown.panelWidth(), shown.panelHeight(false));
        m_host->show(*this, shown, size, placedOrigin(size), takesFocus(shown));
    }

    if (shown.mode == Presentation::Mode::result)
        reportPhase(SmartTranslateHUDPresentationPhase::result);
    else
        reportPhase(shown.expandedActionID ? SmartTranslateHUDPresentationPhase::choosingOptions
                                           : SmartTranslateHUDPresentationPhase::choosingAction);
    emit presentationChanged();
}

void SmartTranslateHUDController::resizeForResultExpansion(const Presentation& shown, bool expanded)
{
    if (shown.mode != Presentation::Mode::result || !m_host || !m_host->hasPanel())
        return;
    const QSize size(shown.panelWidth(), shown.panelHeight(expanded));
    m_host->resize(size, placedOrigin(size));
}

void SmartTranslateHUDController::hide()
{
    if (m_displayed && m_displayed->writingCheckDelivery)
        m_displayed->writingCheckDelivery->invalidate();
    if (m_host)
        m_host->hide();
    const bool wasShown = m_displayed.has_value();
    m_displayed.reset();
    m_keyPresentation.reset();
    reportPhase(SmartTranslateHUDPresentationPhase::hidden);
    if (wasShown)
        emit presentationChanged();
}

void SmartTranslateHUDController::reposition()
{
    if (!m_host || !m_host->hasPanel())
        return;
    const std::optional<ScreenDescription> screen = m_placementContext->currentScreen(m_screens->screens());
    if (!screen)
        return;
    if (m_displayed && m_displayed->mode == Presentation::Mode::draft && m_host->isPanelVisible()) {
        const int limit = std::max(screen->visibleFrame.height() - 32, 0);
        if (m_displayed->draftPanelMaxHeight != limit) {
            m_displayed->draftPanelMaxHeight = limit;
            const QSize size(m_displayed->panelWidth(), m_displayed->panelHeight(false));
            m_host->show(*this, *m_displayed, size,
                HUDPanelPlacement::origin(screen->frame, screen->visibleFrame, size), takesFocus(*m_displayed));
            return;
        }
    }
    m_host->setOrigin(HUDPanelPlacement::origin(screen->frame, screen->visibleFrame, m_host->panelSize()));
}

bool SmartTranslateHUDController::isVisible() const
{
    return m_host && m_host->hasPanel() && m_host->isPanelVisible();
}

bool SmartTranslateHUDController::handleKey(SmartTranslateHUDKey key)
{
    if (!m_keyPresentation)
        return false;
    // A callback may show or hide again: route on copies that outlive it.
    const Presentation shown = *m_keyPresentation;
    const std::optional<Presentation> displayed = m_displayed;
    return routeSmartTranslateHUDKey(key, shown, displayed ? &*displayed : nullptr);
}

void SmartTranslateHUDController::reportPhase(SmartTranslateHUDPresentationPhase phase)
{
    if (onPresentationPhaseChange)
        onPresentationPhaseChange(phase);
}

} // namespace venkal

#include "moc_smart_translate_hud_controller.cpp"
