#include "smart-actions/reply/smart_reply_hud_panel.h"

#include "app/design/hud/hud_panel_window.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "smart-actions/reply/smart_reply_hud_view_widget.h"

#include <QKeyEvent>

namespace venkal {

SmartReplyHUDPanel::SmartReplyHUDPanel() = default;

SmartReplyHUDPanel::~SmartReplyHUDPanel()
{
    delete m_panel.data();
}

SmartReplyHUDViewWidget* SmartReplyHUDPanel::view() const
{
    return m_panel ? qobject_cast<SmartReplyHUDViewWidget*>(m_panel->content()) : nullptr;
}

void SmartReplyHUDPanel::show(SmartReplyHUDController& controller, const SmartReplyHUDPresentation& presentation,
    const QSize& size, std::optional<QPoint> origin, bool takesFocus)
{
    m_controller = &controller;
    if (!m_panel) {
        m_panel = new HUDPanelWindow(QString::fromLatin1(windowRole));
        m_panel->installEventFilter(this);
    }
    SmartReplyHUDViewWidget* content = view();
    if (!content)
        content = new SmartReplyHUDViewWidget;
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

void SmartReplyHUDPanel::setOrigin(const QPoint& origin)
{
    if (m_panel)
        m_panel->move(origin);
}

void SmartReplyHUDPanel::hide()
{
    if (!m_panel)
        return;
    m_panel->hide();
    m_panel->dropContent();
}

bool SmartReplyHUDPanel::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

QSize SmartReplyHUDPanel::panelSize() const
{
    return m_panel ? m_panel->size() : QSize();
}

bool SmartReplyHUDPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel.data() && event->type() == QEvent::KeyPress && m_controller) {
        const auto* key = static_cast<QKeyEvent*>(event);
        using Key = SmartReplyHUDController::Key;
        Key mapped = Key::other;
        if (key->key() == Qt::Key_Escape)
            mapped = Key::escape;
        else if (key->key() == Qt::Key_Return || key->text() == QStringLiteral("\r") || key->text() == QStringLiteral("\n"))
            mapped = Key::returnKey;
        else if (key->key() == Qt::Key_Enter)
            mapped = Key::keypadEnter;
        if (m_controller->handleKey(mapped))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace venkal
