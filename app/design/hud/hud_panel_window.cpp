#include "app/design/hud/hud_panel_window.h"

#include "app/design/hud/venkal_hud_panel.h"
#include "insertion/hud/hud_panel_surface.h"
#include "platform/linux/x11/x11_all_desktops_keeper.h"
#include "platform/linux/x11/x11_click_through_frame.h"
#include "platform/session/compositor_presence.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace venkal {

HUDPanelWindow::HUDPanelWindow(const QString& role, QWidget* parent) : QWidget(parent)
{
    setObjectName(role);
    makeHUDPanel(*this);
    HUDPanelSurface::configurePanel(*this);
    setWindowRole(role);
    // The role is for tests and the window manager; assistive technologies read the title.
    setTitle(QString());
    connect(&CompositorPresence::shared(), &CompositorPresence::compositingChanged, this,
        &HUDPanelWindow::updateSurfaceShape);
}

void HUDPanelWindow::setTitle(const QString& title)
{
    setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
}

void HUDPanelWindow::setContent(QWidget* content, const QSize& size)
{
    if (m_content && m_content != content)
        delete m_content;
    m_content = content;
    resize(size);
    if (m_content) {
        HUDPanelSurface::configureView(*m_content);
        m_content->setParent(this);
        m_content->setGeometry(QRect(QPoint(0, 0), size));
        m_content->show();
    }
    updateSurfaceShape();
}

void HUDPanelWindow::updateSurfaceShape()
{
    const auto* shaped = dynamic_cast<const HUDPanelShape*>(m_content);
    if (CompositorPresence::shared().isCompositing() || !shaped) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    QRegion region;
    for (const QPolygonF& polygon : shaped->paintedShape().translated(m_content->pos()).toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    setMask(region);
}

void HUDPanelWindow::dropContent()
{
    delete m_content;
    m_content = nullptr;
    updateSurfaceShape();
}

void HUDPanelWindow::setIgnoresMouseEvents(bool ignores)
{
    m_ignoresMouse = ignores;
    if (!windowHandle())
        create();
    if (QWindow* window = windowHandle()) {
        window->setFlag(Qt::WindowTransparentForInput, ignores);
        // The flag empties our window's input shape only; the window manager's frame around it
        // would still catch the click.
        X11ClickThroughFrame::setPassesClicks(*window, ignores);
    }
}

void HUDPanelWindow::setAcceptsFocus(bool accepts)
{
    if (!windowHandle())
        create();
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
    setAttribute(Qt::WA_ShowWithoutActivating, !accepts);
}

void HUDPanelWindow::orderFront()
{
    if (!isVisible())
        show();
    raise();
}

void HUDPanelWindow::makeKeyAndOrderFront()
{
    setAcceptsFocus(true);
    orderFront();
    activateWindow();
}

void HUDPanelWindow::showEvent(QShowEvent* event)
{
    // A HUD follows the user to whichever desktop they work on. Qt sends the show event before
    // it maps the window, and the window manager drops the states on every hide; a show that
    // overtakes that drop is put right once the manager has the window again.
    if (QWindow* window = windowHandle())
        X11AllDesktopsKeeper::keep(*window);
    QWidget::showEvent(event);
}

void HUDPanelWindow::hideEvent(QHideEvent* event)
{
    if (QWindow* window = windowHandle())
        X11AllDesktopsKeeper::release(*window);
    QWidget::hideEvent(event);
}

void HUDPanelWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onEscape && onEscape())
        return;
    QWidget::keyPressEvent(event);
}

} // namespace venkal
