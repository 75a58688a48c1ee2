#include "app/design/hud/hud_panel_window.h"

#include "app/design/hud/venkal_hud_panel.h"
#include "insertion/hud/hud_panel_surface.h"
#include "platform/linux/x11/windows/x11_all_desktops_keeper.h"
#include "platform/linux/x11/windows/x11_click_through_frame.h"
#include "platform/session/compositor_presence.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace venkal {

HUDFocusReturn::~HUDFocusReturn() = default;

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
        // New content in a panel the user is working in: the keyboard goes on in it.
        if (m_focusWhenBroughtForward && isActiveWindow() && !focusWidget())
            focusFirstControl();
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

void HUDPanelWindow::setFocusWhenBroughtForward(bool takes, std::shared_ptr<HUDFocusReturn> focusReturn)
{
    if (!windowHandle())
        create();
    if (QWindow* window = windowHandle()) {
        // A flag set again is sent to the window manager again: only a change is.
        if (window->flags().testFlag(Qt::WindowDoesNotAcceptFocus) == takes)
            window->setFlag(Qt::WindowDoesNotAcceptFocus, !takes);
        // Read when the window maps: a map that asks for no activation (a user time of 0) is not
        // given the focus by the window manager.
        window->setProperty("_q_showWithoutActivating", true);
    }
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_focusWhenBroughtForward = takes;
    m_focusReturn = takes ? std::move(focusReturn) : nullptr;
}

void HUDPanelWindow::setListedAsWindow(bool listed)
{
    if (!windowHandle())
        create();
    QWindow* window = windowHandle();
    if (!window)
        return;
    const Qt::WindowFlags type = listed ? Qt::Window : Qt::Tool;
    // A type set again is sent to the window manager again: only a change is.
    if ((window->flags() & Qt::WindowType_Mask) == type)
        return;
    // A window manager reads the type as it takes a window on and may never again (openbox
    // keeps the first one): a shown panel is withdrawn and retyped, still the same native
    // window, and left for the caller to show again once its content, size and place are set.
    // Shown again here, it mapped at the old size and place and was moved after it, and a click
    // aimed at where the screen showed an answer met the panel elsewhere or not yet there. A
    // panel maps without activation, so the caller activates a question, and a card leaves the
    // keyboard where the window manager put it as the panel went.
    if (isVisible())
        hide();
    window->setFlags((window->flags() & ~Qt::WindowType_Mask) | type);
}

void HUDPanelWindow::orderFront()
{
    if (!isVisible()) {
        if (m_focusWhenBroughtForward && m_focusReturn)
            m_focusReturn->remember();
        show();
    }
    raise();
}

void HUDPanelWindow::makeKeyAndOrderFront()
{
    setAcceptsFocus(true);
    orderFront();
    activateWindow();
    awaitKeyboard(!isActiveWindow());
}

void HUDPanelWindow::awaitKeyboard(bool awaiting)
{
    if (awaiting == m_awaitingKeyboard)
        return;
    m_awaitingKeyboard = awaiting;
    if (awaiting)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool HUDPanelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_awaitingKeyboard || !isVisible() || isActiveWindow())
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* receiver = qobject_cast<const QWidget*>(watched);
    if (key->key() != Qt::Key_Escape || !receiver || receiver->window() == this)
        return QWidget::eventFilter(watched, event);
    // Given to the panel as if it had the keyboard: its own handlers (and its owner's filter)
    // decide what Escape does there.
    QKeyEvent escape(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(this, &escape);
    return true;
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
    awaitKeyboard(false);
    if (QWindow* window = windowHandle())
        X11AllDesktopsKeeper::release(*window);
    // The user brought the panel forward and it goes: the keyboard goes back where it was.
    if (m_focusWhenBroughtForward && m_focusReturn && isActiveWindow())
        m_focusReturn->giveBack();
    QWidget::hideEvent(event);
}

void HUDPanelWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        awaitKeyboard(false);
    if (event->type() != QEvent::ActivationChange || !m_focusWhenBroughtForward || !isActiveWindow())
        return;
    focusFirstControl();
}

void HUDPanelWindow::focusFirstControl()
{
    // Brought forward by the user: the focus shows on the control that has it (the first one
    // the first time), so the keyboard is seen to work at once.
    QWidget* focused = focusWidget();
    if (!focused || !focused->isVisible()) {
        focusNextPrevChild(true);
        focused = focusWidget();
    }
    if (focused && focused != this && !KeyboardFocus::cameByKeyboard(*focused))
        KeyboardFocus::giveFocus(*focused, true);
}

void HUDPanelWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onEscape && onEscape())
        return;
    QWidget::keyPressEvent(event);
}

} // namespace venkal

#include "moc_hud_panel_window.cpp"
