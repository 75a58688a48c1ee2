#include "smart-actions/panel/smart_translate_hud_panel.h"

#include "app/design/hud/hud_panel_window.h"
#include "smart-actions/panel/smart_translate_hud_controller.h"
#include "smart-actions/panel/smart_translate_hud_view_widget.h"

#include <QKeyEvent>

namespace venkal {

namespace {

SmartTranslateHUDKey panelKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        return SmartTranslateHUDKey::escape;
    case Qt::Key_Return:
        return SmartTranslateHUDKey::returnKey;
    case Qt::Key_Enter:
        return SmartTranslateHUDKey::keypadEnter;
    case Qt::Key_Left:
        return SmartTranslateHUDKey::left;
    case Qt::Key_Up:
        return SmartTranslateHUDKey::up;
    case Qt::Key_Right:
        return SmartTranslateHUDKey::right;
    case Qt::Key_Down:
        return SmartTranslateHUDKey::down;
    default:
        return SmartTranslateHUDKey::other;
    }
}

} // namespace

SmartTranslateHUDPanel::SmartTranslateHUDPanel(QString role) : m_role(std::move(role)) { }

SmartTranslateHUDPanel::~SmartTranslateHUDPanel()
{
    delete m_panel.data();
}

SmartTranslateHUDViewWidget* SmartTranslateHUDPanel::view() const
{
    return m_panel ? qobject_cast<SmartTranslateHUDViewWidget*>(m_panel->content()) : nullptr;
}

void SmartTranslateHUDPanel::show(SmartTranslateHUDController& controller,
    const SmartTranslateHUDPresentation& presentation, const QSize& size, std::optional<QPoint> origin, bool takesFocus)
{
    m_controller = &controller;
    if (!m_panel) {
        m_panel = new HUDPanelWindow(m_role);
        m_panel->installEventFilter(this);
    }
    SmartTranslateHUDViewWidget* content = view();
    if (!content)
        content = new SmartTranslateHUDViewWidget;
    content->setPresentation(presentation);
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

void SmartTranslateHUDPanel::resize(const QSize& size, std::optional<QPoint> origin)
{
    if (!m_panel)
        return;
    m_panel->resize(size);
    if (QWidget* content = m_panel->content())
        content->setFixedSize(size);
    if (origin)
        m_panel->move(*origin);
    m_panel->updateSurfaceShape();
}

void SmartTranslateHUDPanel::setOrigin(const QPoint& origin)
{
    if (m_panel)
        m_panel->move(origin);
}

void SmartTranslateHUDPanel::hide()
{
    if (!m_panel)
        return;
    m_panel->hide();
    // The next show starts from a fresh view and its initial state.
    m_panel->dropContent();
}

bool SmartTranslateHUDPanel::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

QSize SmartTranslateHUDPanel::panelSize() const
{
    return m_panel ? m_panel->size() : QSize();
}

bool SmartTranslateHUDPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel.data() && event->type() == QEvent::KeyPress && m_controller) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (m_controller->handleKey(panelKey(key->key())))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace venkal
