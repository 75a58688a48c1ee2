#include "ui-kit/access/parts_in_view.h"

#include "ui-kit/access/accessible_role.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <utility>

namespace venkal {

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
            m_area->viewport()->removeEventFilter(this);
        }
        m_area = area;
        if (area) {
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &PartsInView::read);
            area->viewport()->installEventFilter(this);
        }
    }
    const QRect seen = area ? area->viewport()->rect() : QRect();
    for (QWidget* part : m_parts()) {
        // One not shown (its group hidden, or the page) is read again when it shows.
        if (!part || !part->isVisible())
            continue;
        const bool out = area && !seen.intersects(QRect(part->mapTo(area->viewport(), QPoint(0, 0)), part->size()));
        if (AccessibleRole::isHidden(*part) != out)
            AccessibleRole::setHidden(*part, out);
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
