#include "smart-actions/reply/smart_reply_hud_panel.h"

#include "app/design/hud/hud_panel_window.h"
#include "smart-actions/reply/smart_reply_hud_controller.h"
#include "smart-actions/reply/smart_reply_hud_view_widget.h"

#include <QKeyEvent>

namespace venkal {

SmartReplyHUDPanel::SmartReplyHUDPanel() : m_panel(QString::fromLatin1(windowRole), this) { }

SmartReplyHUDPanel::~SmartReplyHUDPanel() = default;

SmartReplyHUDViewWidget* SmartReplyHUDPanel::view() const
{
    return qobject_cast<SmartReplyHUDViewWidget*>(m_panel.content());
}

void SmartReplyHUDPanel::show(SmartReplyHUDController& controller, const SmartReplyHUDPresentation& presentation,
    const QSize& size, std::optional<QPoint> origin, bool takesFocus)
{
    m_controller = &controller;
    SmartReplyHUDViewWidget* content = view();
    if (!content)
        content = new SmartReplyHUDViewWidget;
    content->setPresentation(presentation);
    m_panel.present(content, size, origin, takesFocus);
}

void SmartReplyHUDPanel::setOrigin(const QPoint& origin)
{
    m_panel.setOrigin(origin);
}

void SmartReplyHUDPanel::hide()
{
    m_panel.hide();
}

bool SmartReplyHUDPanel::isPanelVisible() const
{
    return m_panel.isVisible();
}

QSize SmartReplyHUDPanel::panelSize() const
{
    return m_panel.size();
}

bool SmartReplyHUDPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_panel.isWindow(watched) && m_controller) {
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

#include "moc_smart_reply_hud_panel.cpp"
