#include "smart-actions/panel/kept_hud_panel.h"

#include "app/design/hud/hud_panel_window.h"

namespace venkal {

KeptHUDPanel::KeptHUDPanel(QString role, QObject* keyFilter) : m_role(std::move(role)), m_keyFilter(keyFilter) { }

KeptHUDPanel::~KeptHUDPanel()
{
    delete m_panel.data();
}

HUDPanelWindow* KeptHUDPanel::window() const
{
    return m_panel.data();
}

QWidget* KeptHUDPanel::content() const
{
    return m_panel ? m_panel->content() : nullptr;
}

void KeptHUDPanel::present(QWidget* content, const QSize& size, std::optional<QPoint> origin, bool takesFocus)
{
    if (!m_panel) {
        m_panel = new HUDPanelWindow(m_role);
        m_windowObject = m_panel.data();
        if (m_keyFilter)
            m_panel->installEventFilter(m_keyFilter);
    }
    m_panel->setContent(content, size);
    m_panel->setIgnoresMouseEvents(false);
    if (origin)
        m_panel->move(*origin);
    if (takesFocus) {
        m_panel->makeKeyAndOrderFront();
    } else {
        m_panel->setAcceptsFocus(false);
        m_panel->orderFront();
    }
}

void KeptHUDPanel::resize(const QSize& size, std::optional<QPoint> origin)
{
    if (!m_panel)
        return;
    m_panel->resize(size);
    if (QWidget* shown = m_panel->content())
        shown->setFixedSize(size);
    if (origin)
        m_panel->move(*origin);
    m_panel->updateSurfaceShape();
}

void KeptHUDPanel::setOrigin(const QPoint& origin)
{
    if (m_panel)
        m_panel->move(origin);
}

void KeptHUDPanel::hide()
{
    if (!m_panel)
        return;
    m_panel->hide();
    m_panel->dropContent();
}

bool KeptHUDPanel::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

QSize KeptHUDPanel::size() const
{
    return m_panel ? m_panel->size() : QSize();
}

} // namespace venkal
