#include "ui-kit/access/parts_in_view.h"

#include "ui-kit/access/accessible_role.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <utility>

namespace venkal {

namespace {
constexpr const char* metProperty = "venkal.partsInView.met";

void tell(QWidget& part, bool hidden, bool justMade)
{
    // Qt's bridge writes no "showing" for a changed invisible state: a part is told as Qt tells
    // a widget shown or hidden. Hidden, it lists no children; shown, it lists them again, and a
    // client that keeps the tree is told so (else the control the keyboard lands on is no child
    // of its part there). One hidden as it is made (a long list's rows out of view) was told
    // with what it came in: told apart, a list of hundreds would send hundreds of signals.
    if (hidden) {
        if (!justMade) {
            QAccessibleEvent hide(&part, QAccessible::ObjectHide);
            QAccessible::updateAccessibility(&hide);
        }
        return;
    }
    QAccessibleEvent show(&part, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&show);
    QAccessibleEvent children(&part, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&children);
    // Tab into a part out of view tells the focus before the scroll shows the part: told again,
    // the focus lands on a control the client now finds among its part's children.
    QWidget* const focused = QApplication::focusWidget();
    if (focused && part.isAncestorOf(focused)) {
        QAccessibleEvent focus(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

}  // namespace

PartsInView::PartsInView(QWidget& page, std::function<QList<QWidget*>()> parts)
    : QObject(&page)
    , m_page(page)
    , m_parts(std::move(parts))
{
    m_page.installEventFilter(this);
}

void PartsInView::schedule()
{
    if (std::exchange(m_scheduled, true))
        return;
    // Posted after the layout requests of the change, so it reads the places they give.
    QMetaObject::invokeMethod(this, [this] {
        m_scheduled = false;
        read();
    }, Qt::QueuedConnection);
}

void PartsInView::read()
{
    QScrollArea* area = nullptr;
    for (QWidget* up = m_page.parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    if (area != m_area) {
        if (m_area) {
            m_area->verticalScrollBar()->disconnect(this);
            m_area->horizontalScrollBar()->disconnect(this);
            m_area->viewport()->removeEventFilter(this);
        }
        m_area = area;
        if (area) {
            // Either way: a strip of chips scrolls sideways.
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &PartsInView::read);
            connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PartsInView::read);
            area->viewport()->installEventFilter(this);
        }
    }
    const QRect seen = area ? area->viewport()->rect() : QRect();
    for (QWidget* part : m_parts()) {
        // One not shown (its group hidden, or the page) is read again when it shows.
        if (!part || !part->isVisible())
            continue;
        const bool out = area && !seen.intersects(QRect(part->mapTo(area->viewport(), QPoint(0, 0)), part->size()));
        // A part met for the first time was made since the last reading (or shown with its page).
        const bool met = part->property(metProperty).isValid();
        if (!met)
            part->setProperty(metProperty, true);
        if (AccessibleRole::isHidden(*part) == out)
            continue;
        AccessibleRole::setHidden(*part, out);
        tell(*part, out, !met);
    }
}

bool PartsInView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::LayoutRequest || type == QEvent::Resize
        || (watched == &m_page && (type == QEvent::ParentChange || type == QEvent::Show)))
        schedule();
    return QObject::eventFilter(watched, event);
}

}  // namespace venkal
