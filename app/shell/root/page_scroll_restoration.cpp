#include "app/shell/root/page_scroll_restoration.h"

#include "app/shell/root/page_scroll_positions.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace venkal {

PageScrollRestoration::PageScrollRestoration(QScrollArea& area, QString page, PageScrollPositions& positions)
    : QObject(&area)
    , m_area(&area)
    , m_page(std::move(page))
    , m_positions(positions)
{
    // The page fills its content after the area is made: the restore waits one turn.
    QTimer::singleShot(0, this, &PageScrollRestoration::attach);
}

void PageScrollRestoration::detach()
{
    m_detached = true;
    m_pending = false;
    if (m_area) {
        disconnect(m_area->verticalScrollBar(), nullptr, this, nullptr);
        disconnect(m_area->horizontalScrollBar(), nullptr, this, nullptr);
    }
}

void PageScrollRestoration::attach()
{
    if (m_detached || m_attached || !m_area || !m_area->widget())
        return;
    m_attached = true;
    QWidget* content = m_area->widget();
    // The content's size must be the one the page has now, not the one before it was filled.
    if (content->layout())
        content->layout()->activate();
    // The saved height itself (0 without one), before any content clamps it.
    m_target = m_positions.restoredY(m_page, std::numeric_limits<qreal>::infinity(), 0);
    // A page whose content is not all there yet keeps the saved place as its aim until the
    // content can hold it or the user scrolls.
    m_pending = m_target > 0;
    QScrollBar* vertical = m_area->verticalScrollBar();
    connect(vertical, &QScrollBar::rangeChanged, this, &PageScrollRestoration::rangeChanged);
    connect(vertical, &QScrollBar::valueChanged, this, &PageScrollRestoration::offsetChanged);
    connect(m_area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PageScrollRestoration::offsetChanged);
    applyTarget();
}

void PageScrollRestoration::applyTarget()
{
    QScrollBar* vertical = m_area->verticalScrollBar();
    m_applying = true;
    // The restore always starts at the leading edge; the range clamps the height.
    m_area->horizontalScrollBar()->setValue(0);
    vertical->setValue(int(std::lround(std::min<qreal>(m_target, vertical->maximum()))));
    m_applying = false;
    if (vertical->value() >= int(std::lround(m_target)))
        m_pending = false;
}

void PageScrollRestoration::rangeChanged()
{
    if (m_pending && !m_detached)
        applyTarget();
}

void PageScrollRestoration::offsetChanged()
{
    // Our own restore is not a place the user chose.
    if (m_applying || m_detached || !m_area)
        return;
    m_pending = false;
    m_positions.save(QPointF(m_area->horizontalScrollBar()->value(), m_area->verticalScrollBar()->value()), m_page);
}

}  // namespace venkal

#include "moc_page_scroll_restoration.cpp"
