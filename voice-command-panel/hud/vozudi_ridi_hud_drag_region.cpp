#include "voice-command-panel/hud/vozudi_ridi_hud_drag_region.h"

#include <QMouseEvent>

#include <utility>

namespace venkal {

VozudiRidiHUDDragRegion::VozudiRidiHUDDragRegion(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vozudi-ridi-hud-drag"));
    setCursor(Qt::OpenHandCursor);
    // A press here is the drag's, not the window's: it never gives the keyboard to anything.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void VozudiRidiHUDDragRegion::setOnMove(MoveHandler onMove)
{
    m_onMove = onMove ? std::move(onMove) : MoveHandler([](QPoint) { });
}

void VozudiRidiHUDDragRegion::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !window())
        return;
    m_pointerStart = event->globalPosition().toPoint();
    m_originStart = window()->frameGeometry().topLeft();
}

void VozudiRidiHUDDragRegion::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!window() || !m_pointerStart || !m_originStart)
        return;
    m_onMove(*m_originStart + (event->globalPosition().toPoint() - *m_pointerStart));
}

void VozudiRidiHUDDragRegion::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_pointerStart.reset();
    m_originStart.reset();
}

} // namespace venkal

#include "moc_vozudi_ridi_hud_drag_region.cpp"
