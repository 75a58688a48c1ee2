#include "app/shell/account/account_action_layout.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace venkal {

AccountActionLayout::Arrangement AccountActionLayout::arrangement(
    qreal width, qreal spacing, const std::vector<Subview>& subviews)
{
    const qreal line = (width >= 0.0) ? width : 0.0;  // NaN fails the comparison: 0
    qreal x = 0.0;
    qreal y = 0.0;
    qreal rowHeight = 0.0;
    qreal usedWidth = 0.0;
    Arrangement result;
    for (const Subview& subview : subviews) {
        const qreal proposal = std::min(line, subview.idealSize.width());
        const QSizeF size = subview.sizeForWidth ? subview.sizeForWidth(proposal) : subview.idealSize;
        if (x > 0.0 && x + size.width() > line) {
            y += rowHeight + spacing;
            x = 0.0;
            rowHeight = 0.0;
        }
        result.frames.append(QRectF(QPointF(x, y), size));
        usedWidth = std::max(usedWidth, x + size.width());
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    result.size = QSizeF(std::isfinite(line) ? line : usedWidth, y + rowHeight);
    return result;
}

AccountActionLayout::AccountActionLayout(qreal spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AccountActionLayout::~AccountActionLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void AccountActionLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int AccountActionLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* AccountActionLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* AccountActionLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

std::vector<AccountActionLayout::Subview> AccountActionLayout::subviews() const
{
    std::vector<Subview> result;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        result.push_back({ QSizeF(hint), [item, hint](qreal proposed) {
                              const int width = int(std::floor(std::min<qreal>(proposed, hint.width())));
                              const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
                              return QSizeF(width, height);
                          } });
    }
    return result;
}

QSize AccountActionLayout::sizeHint() const
{
    const Arrangement open = arrangement(std::numeric_limits<qreal>::infinity(), m_spacing, subviews());
    return open.size.toSize();
}

QSize AccountActionLayout::minimumSize() const
{
    // Each item may stand on its own row: the widest item is the narrowest the layout gets.
    qreal widest = 0.0;
    for (const Subview& subview : subviews())
        widest = std::max(widest, subview.idealSize.width());
    return QSize(0, heightForWidth(int(widest)));
}

int AccountActionLayout::heightForWidth(int width) const
{
    return int(std::ceil(arrangement(width, m_spacing, subviews()).size.height()));
}

void AccountActionLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const Arrangement placed = arrangement(rect.width(), m_spacing, subviews());
    int index = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QRectF frame = placed.frames.at(index++).translated(rect.topLeft());
        item->setGeometry(frame.toRect());
    }
}

}  // namespace venkal

#include "moc_account_action_layout.cpp"
