#include "ui-kit/layout/adaptive_grid_layout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace venkal {

int adaptiveGridColumns(qreal width, qreal minimumColumn, qreal spacing)
{
    if (!(minimumColumn > 0) || !(width > 0))
        return 1;
    // n columns need n * minimum + (n - 1) * spacing; the small slack keeps a width that is
    // exactly n columns from losing one to rounding.
    const qreal fits = std::floor((width + spacing + 1e-6) / (minimumColumn + spacing));
    return std::max(1, int(fits));
}

RowGridLayout::RowGridLayout(qreal horizontalSpacing, qreal verticalSpacing, QWidget* parent)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

RowGridLayout::~RowGridLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void RowGridLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    if (QWidget* widget = item->widget())
        widget->installEventFilter(this);
    invalidate();
}

QLayoutItem* RowGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    forget(item);
    if (QWidget* widget = item->widget())
        widget->removeEventFilter(this);
    invalidate();
    return item;
}

void RowGridLayout::forget(QLayoutItem* item)
{
    m_itemHeights.remove(item);
}

bool RowGridLayout::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // A widget's own layout asks to be laid out again when anything inside it changed size, text
    // or font; the other events change what its text measures.
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Polish:
    case QEvent::ContentsRectChange:
    case QEvent::LanguageChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ParentChange:
        for (QLayoutItem* item : std::as_const(m_items)) {
            if (item->widget() == watched) {
                forget(item);
                break;
            }
        }
        break;
    default:
        break;
    }
    return QLayout::eventFilter(watched, event);
}

int RowGridLayout::itemHeight(QLayoutItem* item, int width) const
{
    if (!item->hasHeightForWidth())
        return item->sizeHint().height();
    // What a widget is told through its own size (a fixed height, a new hint) is checked on each
    // ask; it costs nothing, as the item keeps them.
    const QSize hint = item->sizeHint();
    const QSize minimum = item->minimumSize();
    const QSize maximum = item->maximumSize();
    const QSizePolicy policy = item->widget() ? item->widget()->sizePolicy() : QSizePolicy();
    Measured& measured = m_itemHeights[item];
    if (measured.sizeHint != hint || measured.minimum != minimum || measured.maximum != maximum || measured.policy != policy)
        measured = Measured { hint, minimum, maximum, policy, {} };
    if (const auto known = measured.heights.constFind(width); known != measured.heights.constEnd())
        return *known;
    const int height = item->heightForWidth(width);
    measured.heights.insert(width, height);
    return height;
}

int RowGridLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect inner = rect.marginsRemoved(margins);
    const Columns columns = columnsFor(inner.width());
    const qreal cell = columns.width;
    const int cellWidth = int(std::floor(cell));
    qreal y = inner.top();
    int shown = 0;
    int rowHeight = 0;
    QList<QLayoutItem*> row;
    const auto finishRow = [&] {
        if (row.isEmpty())
            return;
        for (int column = 0; column < row.size(); ++column) {
            if (apply) {
                const int x = inner.left() + int(std::round(column * (cell + m_horizontalSpacing)));
                row[column]->setGeometry(QRect(x, int(std::round(y)), cellWidth, rowHeight));
            }
        }
        y += rowHeight + m_verticalSpacing;
        row.clear();
        rowHeight = 0;
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int height = itemHeight(item, cellWidth);
        rowHeight = std::max(rowHeight, height);
        row.append(item);
        ++shown;
        if (row.size() == columns.count)
            finishRow();
    }
    finishRow();
    if (shown == 0)
        return margins.top() + margins.bottom();
    return int(std::ceil(y - m_verticalSpacing - inner.top())) + margins.top() + margins.bottom();
}

int RowGridLayout::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.constEnd())
        return *known;
    const int height = arrange(QRect(0, 0, width, 0), false);
    m_heights.insert(width, height);
    return height;
}

void RowGridLayout::invalidate()
{
    m_heights.clear();
    QLayout::invalidate();
}

void RowGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

AdaptiveGridLayout::AdaptiveGridLayout(qreal minimumColumn, qreal horizontalSpacing, qreal verticalSpacing, QWidget* parent)
    : RowGridLayout(horizontalSpacing, verticalSpacing, parent)
    , m_minimumColumn(minimumColumn)
{
}

RowGridLayout::Columns AdaptiveGridLayout::columnsFor(qreal width) const
{
    const int columns = adaptiveGridColumns(width, m_minimumColumn, horizontalSpacing());
    return { columns, std::max(m_minimumColumn, (width - (columns - 1) * horizontalSpacing()) / columns) };
}

QSize AdaptiveGridLayout::sizeHint() const
{
    // Ideally one row: every item side by side at its own width, at least a column's.
    const QMargins margins = contentsMargins();
    int width = 0;
    int shown = 0;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        width += std::max(int(std::ceil(m_minimumColumn)), item->sizeHint().width());
        ++shown;
    }
    width += int(std::ceil(std::max(0, shown - 1) * horizontalSpacing())) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGridLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(m_minimumColumn)) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

}  // namespace venkal
