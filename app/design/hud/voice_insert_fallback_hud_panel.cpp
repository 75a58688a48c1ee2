#include "app/design/hud/voice_insert_fallback_hud_panel.h"

#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/design/hud/voice_insert_fallback_hud_view_widget.h"

#include <QPointer>

namespace venkal {

VoiceInsertFallbackHUDPanel::VoiceInsertFallbackHUDPanel(ScreenEnvironment* screens, std::shared_ptr<HUDFocusReturn> focusReturn)
    : m_screens(screens ? screens : ScreenEnvironment::system())
    , m_focusReturn(std::move(focusReturn))
{
}

VoiceInsertFallbackHUDPanel::~VoiceInsertFallbackHUDPanel()
{
    delete m_panel.data();
}

std::optional<ScreenDescription> VoiceInsertFallbackHUDPanel::currentScreen(VenkalHUDScreenContext* context)
{
    if (!m_screens)
        return std::nullopt;
    if (!context) {
        if (!m_ownContext)
            m_ownContext = VenkalHUDScreenContext::pinned(m_screens);
        context = m_ownContext.get();
    }
    return context->currentScreen(m_screens->screens());
}

void VoiceInsertFallbackHUDPanel::show(VoiceInsertFallbackHUDController& controller,
    const VoiceInsertFallbackHUDController::Presentation& presentation, std::optional<QPoint> origin)
{
    if (!m_panel)
        m_panel = new HUDPanelWindow(QString::fromLatin1(windowRole));
    QPointer<VoiceInsertFallbackHUDController> weak(&controller);
    m_panel->onEscape = [weak] { return weak && weak->handleEscape(); };
    m_panel->setTitle(presentation.title);
    m_panel->setContent(new VoiceInsertFallbackHUDViewWidget(presentation), sizeOf(presentation));
    m_panel->setIgnoresMouseEvents(false);
    m_panel->setFocusWhenBroughtForward(true, m_focusReturn);
    if (origin)
        m_panel->move(*origin);
    m_panel->orderFront();
}

void VoiceInsertFallbackHUDPanel::setOrigin(const QPoint& origin)
{
    if (m_panel)
        m_panel->move(origin);
}

void VoiceInsertFallbackHUDPanel::hide()
{
    if (!m_panel)
        return;
    m_panel->onEscape = nullptr;
    m_panel->hide();
    m_panel->dropContent();
}

bool VoiceInsertFallbackHUDPanel::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

QSize VoiceInsertFallbackHUDPanel::panelSize() const
{
    return m_panel ? m_panel->size() : QSize();
}

QSize VoiceInsertFallbackHUDPanel::sizeOf(const VoiceInsertFallbackHUDController::Presentation& presentation) const
{
    return VoiceInsertFallbackHUDViewWidget::sizeOf(presentation);
}

bool VoiceInsertFallbackHUDPanel::hasPanel() const
{
    return !m_panel.isNull();
}

HUDPanelWindow* VoiceInsertFallbackHUDPanel::panel() const
{
    return m_panel.data();
}

} // namespace venkal
