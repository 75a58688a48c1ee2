#include "ui-kit/keyboard_focus.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QWidget>

#include <utility>

namespace venkal::KeyboardFocus {

namespace {

constexpr const char* keyboardFocusProperty = "venkalKeyboardFocus";
constexpr const char* followedProperty = "venkalKeyboardFocusFollowed";

// One per widget, a child of it: notes how the focus came and repaints on every change.
class KeyboardFocusFollower final : public QObject {
public:
    explicit KeyboardFocusFollower(QWidget& widget)
        : QObject(&widget)
        , m_widget(widget)
    {
        setObjectName(QStringLiteral("keyboard-focus-follower"));
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_widget)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            focusArrived(static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            m_widget.update();
            break;
        case QEvent::KeyPress:
            return keyPressed(static_cast<QKeyEvent*>(event));
        default:
            break;
        }
        return false;
    }

private:
    void focusArrived(Qt::FocusReason reason)
    {
        switch (reason) {
        case Qt::MouseFocusReason:
            m_widget.setProperty(keyboardFocusProperty, false);
            break;
        // The window or a popup gave the focus back: the control keeps what it had.
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            m_widget.setProperty(keyboardFocusProperty, true);
            break;
        }
        m_widget.update();
    }

    bool keyPressed(QKeyEvent* event)
    {
        auto* button = qobject_cast<QAbstractButton*>(&m_widget);
        const bool activates = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!button || !activates || event->isAutoRepeat() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }

    QWidget& m_widget;
};

// The first control inside `within` whose key is `key`: its own children first, then theirs.
QWidget* heldFocusSuccessor(const QWidget& part, const QWidget& within, const QString& key, const HeldFocus::KeyOf& keyOf)
{
    const QList<QWidget*> children = within.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (keyOf(part, *child) == key)
            return child;
    }
    for (QWidget* child : children) {
        if (QWidget* found = heldFocusSuccessor(part, *child, key, keyOf))
            return found;
    }
    return nullptr;
}

// A control just made inside a shown widget waits for its layout to show it on the program's next
// turn. Until then a window coming to the front passes the focus over it to its first control
// (a sheet that closed gives the keyboard back so), and a window in the front gives it the focus
// once shown as from nowhere, the way it came lost. What waits is shown now, as the layout would;
// a widget hidden on purpose stays hidden, and so does the control.
void showWhatItsLayoutWouldShow(QWidget& control)
{
    QList<QWidget*> waiting;
    for (QWidget* widget = &control; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        if (!widget->isHidden())
            continue;
        if (widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return;
        waiting.prepend(widget);
    }
    for (QWidget* widget : waiting)
        widget->show();
}

}  // namespace

void enable(QWidget& widget, Qt::FocusPolicy policy)
{
    widget.setFocusPolicy(policy);
    if (widget.property(followedProperty).toBool())
        return;
    widget.setProperty(followedProperty, true);
    new KeyboardFocusFollower(widget);
}

bool showsRing(const QWidget& widget)
{
    return widget.hasFocus() && widget.property(keyboardFocusProperty).toBool();
}

bool cameByKeyboard(const QWidget& widget)
{
    return widget.property(keyboardFocusProperty).toBool();
}

void giveFocus(QWidget& widget, bool byKeyboard)
{
    widget.setProperty(keyboardFocusProperty, byKeyboard);
    widget.setFocus(byKeyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
}

void giveFirstControlFocus(QWidget& window)
{
    for (QWidget* next = window.nextInFocusChain(); next && next != &window; next = next->nextInFocusChain()) {
        if (window.isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(&window)
            && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            const QWidget* opener = window.parentWidget() ? window.parentWidget()->window()->focusWidget() : nullptr;
            giveFocus(*next, opener && cameByKeyboard(*opener));
            return;
        }
    }
}

void paintRing(QPainter& painter, const QPainterPath& shape, const QColor& colour)
{
    // The stroke is centred on the path: keep its inner half, which lies inside the control
    // and so inside any clip the control paints under.
    QPainterPathStroker stroker;
    stroker.setWidth(2 * ringWidth);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath ring = stroker.createStroke(shape).intersected(shape);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ring, colour);
    painter.restore();
}

HeldFocus::HeldFocus(const QWidget* part, KeyOf keyOf)
    : m_keyOf(std::move(keyOf))
{
    if (!part)
        return;
    QWidget* focused = part->window()->focusWidget();
    if (!focused || !part->isAncestorOf(focused))
        return;
    m_key = m_keyOf(*part, *focused);
    m_byKeyboard = cameByKeyboard(*focused);
}

void HeldFocus::giveBack(const QWidget* part) const
{
    if (m_key.isEmpty() || !part)
        return;
    if (QWidget* successor = heldFocusSuccessor(*part, *part, m_key, m_keyOf); successor && successor->focusPolicy() != Qt::NoFocus) {
        showWhatItsLayoutWouldShow(*successor);
        giveFocus(*successor, m_byKeyboard);
    }
}

}  // namespace venkal::KeyboardFocus
