#include "learning/hud/correction_learning_hud_panel.h"

#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "learning/views/correction_learning_hud_view_widget.h"

namespace venkal {

CorrectionLearningHUDPanel::CorrectionLearningHUDPanel(ScreenEnvironment* screens)
    : m_screens(screens ? screens : ScreenEnvironment::system())
{
}

CorrectionLearningHUDPanel::~CorrectionLearningHUDPanel()
{
    delete m_panel.data();
}

std::optional<ScreenDescription> CorrectionLearningHUDPanel::currentScreen(VenkalHUDScreenContext* context)
{
    if (!m_screens || !context)
        return std::nullopt;
    return context->currentScreen(m_screens->screens());
}

void CorrectionLearningHUDPanel::show(const CorrectionLearningHUDViewModel& model, std::optional<QPoint> origin)
{
    if (!m_panel) {
        m_panel = new HUDPanelWindow(QString::fromLatin1(windowRole));
        m_panel->setIgnoresMouseEvents(false);
        m_panel->setAcceptsFocus(false);
    }
    m_panel->setContent(new CorrectionLearningHUDViewWidget(model), model.panelSize());
    if (origin)
        m_panel->move(*origin);
    m_panel->orderFront();
}

void CorrectionLearningHUDPanel::setOrigin(const QPoint& origin)
{
    if (m_panel)
        m_panel->move(origin);
}

void CorrectionLearningHUDPanel::hide()
{
    if (!m_panel)
        return;
    m_panel->hide();
    m_panel->dropContent();
}

bool CorrectionLearningHUDPanel::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

bool CorrectionLearningHUDPanel::hasPanel() const
{
    return !m_panel.isNull();
}

HUDPanelWindow* CorrectionLearningHUDPanel::panel() const
{
    return m_panel.data();
}

QSize CorrectionLearningHUDPanel::panelSize() const
{
    return m_panel ? m_panel->size() : QSize();
}

} // namespace venkal
