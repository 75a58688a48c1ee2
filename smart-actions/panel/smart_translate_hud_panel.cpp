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

SmartTranslateHUDPanel::SmartTranslateHUDPanel(QString role) : m_panel(std::move(role), this) { }

SmartTranslateHUDPanel::~SmartTranslateHUDPanel() = default;

SmartTranslateHUDViewWidget* SmartTranslateHUDPanel::view() const
{
    return qobject_cast<SmartTranslateHUDViewWidget*>(m_panel.content());
}

void SmartTranslateHUDPanel::show(SmartTranslateHUDController& controller,
    const SmartTranslateHUDPresentation& presentation, const QSize& size, std::optional<QPoint> origin, bool takesFocus)
{
    m_controller = &controller;
    SmartTranslateHUDViewWidget* content = view();
    if (!content)
        content = new SmartTranslateHUDViewWidget;
    content->setPresentation(presentation);
    m_panel.present(content, size, origin, takesFocus);
}

void SmartTranslateHUDPanel::resize(const QSize& size, std::optional<QPoint> origin)
{
    m_panel.resize(size, origin);
}

void SmartTranslateHUDPanel::setOrigin(const QPoint& origin)
{
    m_panel.setOrigin(origin);
}

void SmartTranslateHUDPanel::hide()
{
    m_panel.hide();
}

bool SmartTranslateHUDPanel::isPanelVisible() const
{
    return m_panel.isVisible();
}

QSize SmartTranslateHUDPanel::panelSize() const
{
    return m_panel.size();
}

bool SmartTranslateHUDPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_panel.isWindow(watched) && m_controller) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (m_controller->handleKey(panelKey(key->key())))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace venkal

#include "moc_smart_translate_hud_panel.cpp"
