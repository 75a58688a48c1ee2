#include "ui-kit/access/keyboard_focus.h"

#include "ui-kit/layout/shown_by_layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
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

// The first control inside `within` whose key is `key`: its own children first, then theirs,
// passing over what was hidden on purpose (the old controls a view hides before they go).
QWidget* heldFocusSuccessor(const QWidget& part, const QWidget& within, const QString& key, const HeldFocus::KeyOf& keyOf)
{
    QList<QWidget*> children = within.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    children.removeIf([](const QWidget* child) { return hiddenOnPurpose(*child); });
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

// Every scroll area around `control`, the innermost first, shows it. Its layout may not have
// placed it yet (a part made again, a sheet's content just shown): measured once laid out.
void scrollIntoView(QWidget& control)
{
    // Up to the window, which may be the scroll area itself.
    for (QWidget* ancestor = control.parentWidget(); ancestor; ancestor = ancestor->isWindow() ? nullptr : ancestor->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(ancestor);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(&control))
            continue;
        if (QLayout* layout = area->widget()->layout())
            layout->activate();
        area->ensureWidgetVisible(&control, 0, inViewMargin);
    }
}

// Scrolls a control the keyboard's Tab or Backtab reached into view as it gets the focus.
class TabFocusInView final : public QObject {
public:
    explicit TabFocusInView(QObject& parent)
        : QObject(&parent)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            auto* control = static_cast<QWidget*>(watched);
            if (!control->isWindow() && control->hasFocus())
                scrollIntoView(*control);
        }
        return false;
    }
};

}  // namespace

void keepFocusInView()
{
    static bool following = false;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (following || !application)
        return;
    following = true;
    // Tab or Backtab: at once, before Qt tells a screen reader of the focus (it does so after the
    // control's focus-in). Scrolled in later, the control was heard getting the focus while it
    // and the part it lies in read as hidden.
    application->installEventFilter(new TabFocusInView(*application));
    QObject::connect(application, &QApplication::focusChanged, application, [](QWidget*, QWidget* now) {
        // A click lands on what the person sees; scrolling then would move it from under the pointer.
        if (!now || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        // Queued: the focus may come with a change of layout that is applied on the next turn.
        QMetaObject::invokeMethod(now, [target = QPointer<QWidget>(now)] {
            if (target && target->hasFocus())
                scrollIntoView(*target);
        }, Qt::QueuedConnection);
    });
}

void enable(QWidget& widget, Qt::FocusPolicy policy)
{
    keepFocusInView();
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

namespace {

// Moves the controls of `part` that Tab stops at to just after `previous` in the chain, in the
// order the chain holds them now.
void placeInChainAfter(QWidget& part, QWidget* previous)
{
    QWidget* window = part.window();
    QList<QWidget*> moved;
    for (QWidget* at = window->nextInFocusChain(); at && at != window; at = at->nextInFocusChain()) {
        if ((at == &part || part.isAncestorOf(at)) && (at->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            moved.append(at);
    }
    if (moved.isEmpty())
        return;
    // Qt orders only widgets that take the focus: the place holder takes it while the chain is made.
    const Qt::FocusPolicy previousPolicy = previous->focusPolicy();
    if (previousPolicy == Qt::NoFocus)
        previous->setFocusPolicy(Qt::TabFocus);
    QWidget* const start = previous;
    // Qt leaves the chain as it was when the control to move is the window's first and the one
    // it is to follow the window's last: across the ring's seam. A part made again at the end of
    // a window whose only other controls it must follow (a page made before it joins the main
    // window) is just that case. A stop held at the end for the while keeps the seam away.
    QWidget seam(window);
    seam.setFocusPolicy(Qt::TabFocus);
    for (QWidget* control : std::as_const(moved)) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
    start->setFocusPolicy(previousPolicy);
}

// The last widget of the chain that `holds` says is one of those the part follows; `fallback`
// when there is none.
template <typename Holds>
QWidget* lastInChain(const QWidget& part, QWidget* fallback, Holds holds)
{
    QWidget* window = part.window();
    QWidget* previous = fallback;
    for (QWidget* at = window->nextInFocusChain(); at && at != window; at = at->nextInFocusChain()) {
        if (at != &part && !part.isAncestorOf(at) && holds(at))
            previous = at;
    }
    return previous;
}

// `shape` with each of its outlines moved in by `distance`, the corners mitred. Qt's path
// stroker would give the ring in one call, but it measures the angle of every join with the
// mathematics library's trigonometry: the first ring a start paints would keep that library's
// code and tables resident (0.3 MiB) in a program that otherwise never reads them. The outlines
// are flattened an eighth of a pixel finely, so that the inner edge of a rounded shape stays
// round; the kit's shapes are convex, where each point moves in along its corner's bisector.
QPainterPath movedIn(const QPainterPath& shape, qreal distance)
{
    constexpr qreal fine = 8;
    QPainterPath moved;
    for (QPolygonF outline : shape.toSubpathPolygons(QTransform::fromScale(fine, fine))) {
        // Whole pixels again, without the closing point and any point repeated.
        QPolygonF points;
        for (const QPointF& point : outline) {
            const QPointF unscaled = point / fine;
            if (points.isEmpty() || points.last() != unscaled)
                points << unscaled;
        }
        if (points.size() > 1 && points.first() == points.last())
            points.removeLast();
        const qsizetype count = points.size();
        // An outline no wider than the ring is all ring.
        const QRectF bounds = points.boundingRect();
        if (count < 3 || std::min(bounds.width(), bounds.height()) <= 2 * distance)
            continue;
        qreal twiceArea = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const QPointF& a = points[i];
            const QPointF& b = points[(i + 1) % count];
            twiceArea += a.x() * b.y() - b.x() * a.y();
        }
        // The inside lies to the left of each edge of an outline whose signed area is positive.
        const qreal side = twiceArea > 0 ? 1 : -1;
        const auto inwardNormal = [&](const QPointF& from, const QPointF& to) {
            const QPointF along = to - from;
            const qreal length = std::sqrt(QPointF::dotProduct(along, along));
            return QPointF(-along.y(), along.x()) * (side / length);
        };
        QPolygonF inner;
        inner.reserve(count + 1);
        for (qsizetype i = 0; i < count; ++i) {
            const QPointF& before = points[(i + count - 1) % count];
            const QPointF& at = points[i];
            const QPointF& after = points[(i + 1) % count];
            const QPointF in = inwardNormal(before, at);
            const QPointF out = inwardNormal(at, after);
            // The mitre: the point `distance` from both edges, kept within four times the
            // distance where the edges nearly turn back on themselves.
            const qreal cosine = QPointF::dotProduct(in, out);
            inner << at + (in + out) * (distance / std::max<qreal>(1 + cosine, 1.0 / 8));
        }
        inner << inner.first();
        moved.addPolygon(inner);
        moved.closeSubpath();
    }
    return moved;
}

} // namespace

void takeReadingPlaceInChain(QWidget& part)
{
    QWidget* parent = part.parentWidget();
    if (!parent || part.isWindow())
        return;
    // What comes before the part in its parent: the siblings made before it, whose controls the
    // part's follow.
    QList<const QWidget*> before;
    for (const QObject* child : parent->children()) {
        if (child == &part)
            break;
        if (const auto* sibling = qobject_cast<const QWidget*>(child))
            before.append(sibling);
    }
    placeInChainAfter(part, lastInChain(part, parent, [&](const QWidget* at) {
        return std::any_of(before.cbegin(), before.cend(), [at](const QWidget* sibling) { return at == sibling || sibling->isAncestorOf(at); });
    }));
}

void takeChainPlaceAfter(QWidget& part, QWidget& before)
{
    if (part.isWindow() || part.window() != before.window() || &part == &before)
        return;
    // Only the controls Tab stops at: the rest of a part placed so (the part itself too) stays
    // where it was made, which may be anywhere.
    placeInChainAfter(part, lastInChain(part, &before, [&](const QWidget* at) {
        return (at->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && (at == &before || before.isAncestorOf(at));
    }));
}

void paintRing(QPainter& painter, const QPainterPath& shape, const QColor& colour)
{
    // The ring is the shape less the shape moved in by the ring's width: it lies inside the
    // control and so inside any clip the control paints under.
    const QPainterPath ring = shape.subtracted(movedIn(shape, ringWidth));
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
    m_held = true;
    m_key = m_keyOf(*part, *focused);
    m_byKeyboard = cameByKeyboard(*focused);
}

QString HeldFocus::namePath(const QWidget& part, const QWidget& control)
{
    QStringList names;
    for (const QWidget* widget = &control; widget && widget != &part; widget = widget->parentWidget())
        names.prepend(widget->objectName());
    return names.join(QLatin1Char('/'));
}

void HeldFocus::parkOn(QWidget& keeper) const
{
    if (m_held)
        keeper.setFocus(Qt::OtherFocusReason);
}

void HeldFocus::giveTo(QWidget& control) const
{
    if (!m_held || control.focusPolicy() == Qt::NoFocus)
        return;
    // A control still waiting for its layout to show it is passed over by a window coming to the
    // front, which gives the focus to its first control instead (a sheet that closed gives the
    // keyboard back so), and one in the front gives it the focus once shown as from nowhere, the
    // way it came lost.
    showWhatItsLayoutWouldShow(control);
    giveFocus(control, m_byKeyboard);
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
