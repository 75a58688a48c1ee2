#include "home/dashboard/home_dashboard_geometry_layout.h"

#include <QWidget>

#include <cmath>

namespace venkal {

HomeGeometryLayout::HomeGeometryLayout(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

HomeGeometryLayout::~HomeGeometryLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void HomeGeometryLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* HomeGeometryLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* HomeGeometryLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

HomeLayoutChild HomeGeometryLayout::child(QLayoutItem* item)
{
    return [item](std::optional<double> width) -> QSizeF {
        if (item->isEmpty())
            return {};
        const QSize hint = item->sizeHint();
        if (!width)
            return QSizeF(hint);
        const double given = (item->expandingDirections() & Qt::Horizontal) ? *width : std::min(*width, double(hint.width()));
        const int whole = int(std::ceil(std::max(given, 0.0)));
        const double height = item->hasHeightForWidth() ? item->heightForWidth(whole) : hint.height();
        return QSizeF(given, std::max(height, double(item->minimumSize().height())));
    };
}

QList<HomeLayoutChild> HomeGeometryLayout::children() const
{
    QList<HomeLayoutChild> out;
    out.reserve(m_items.size());
    for (QLayoutItem* item : m_items)
        out.append(child(item));
    return out;
}

QSize HomeGeometryLayout::sizeHint() const
{
    const QSizeF size = measure(std::nullopt);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(size.width())) + margins.left() + margins.right(),
        int(std::ceil(size.height())) + margins.top() + margins.bottom());
}

QSize HomeGeometryLayout::minimumSize() const
{
    // Any width can be laid out; the height follows it.
    return QSize(0, 0);
}

int HomeGeometryLayout::heightForWidth(int width) const
{
    const auto found = m_heights.constFind(width);
    if (found != m_heights.cend())
        return *found;
    const QMargins margins = contentsMargins();
    const double inner = std::max(0, width - margins.left() - margins.right());
    const int height = int(std::ceil(measure(inner).height())) + margins.top() + margins.bottom();
    m_heights.insert(width, height);
    return height;
}

void HomeGeometryLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QRectF> frames = place(QRectF(inner));
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (i < frames.size())
            m_items[i]->setGeometry(frames[i].toAlignedRect());
        else
            m_items[i]->setGeometry(QRect(inner.topLeft(), QSize(0, 0)));
    }
}

void HomeGeometryLayout::invalidate()
{
    m_heights.clear();
    QLayout::invalidate();
}

// ---- Trailing control

HomeTrailingControlBox::HomeTrailingControlBox(double spacing, QWidget* parent)
    : HomeGeometryLayout(parent)
    , m_layout { spacing }
{
}

QSizeF HomeTrailingControlBox::measure(std::optional<double> width) const
{
    const QList<HomeLayoutChild> c = children();
    if (c.size() != 2)
        return {};
    return HomeTrailingControlLayout::size(m_layout.measure(width, c[0], c[1]));
}

QList<QRectF> HomeTrailingControlBox::place(const QRectF& bounds) const
{
    const QList<HomeLayoutChild> c = children();
    if (c.size() != 2)
        return {};
    const auto placed = HomeTrailingControlLayout::place(m_layout.measure(bounds.width(), c[0], c[1]), bounds);
    return { placed.title, placed.control };
}

// ---- Capability header

void HomeAlignedHeaderGroup::add(HomeCapabilityHeaderBox* header)
{
    m_headers.append(header);
}

double HomeAlignedHeaderGroup::titleRegionHeight(std::optional<double> width) const
{
    double shared = HomePrimaryTitleHeightPreferenceKey::defaultValue;
    for (const QPointer<HomeCapabilityHeaderBox>& header : m_headers) {
        if (header)
            shared = HomePrimaryTitleHeightPreferenceKey::reduce(shared, header->titleRegionBottom(width));
    }
    m_last = shared;
    return shared;
}

HomeCapabilityHeaderBox::HomeCapabilityHeaderBox(QWidget* parent)
    : HomeGeometryLayout(parent)
{
}

void HomeCapabilityHeaderBox::setAlignedGroup(std::shared_ptr<HomeAlignedHeaderGroup> group)
{
    m_group = std::move(group);
    if (m_group)
        m_group->add(this);
    invalidate();
}

double HomeCapabilityHeaderBox::titleRegionBottom(std::optional<double> width) const
{
    const HomeCapabilityHeaderLayout own { 0 };
    const auto g = own.measure(width, children());
    return std::max(g.titleFrame.bottom(), g.shortcutFrame.bottom());
}

HomeCapabilityHeaderLayout HomeCapabilityHeaderBox::layoutFor(std::optional<double> width) const
{
    return HomeCapabilityHeaderLayout { m_group ? m_group->titleRegionHeight(home_layout::proposedWidth(width)) : 0 };
}

QSizeF HomeCapabilityHeaderBox::measure(std::optional<double> width) const
{
    return layoutFor(width).measure(width, children()).size;
}

QList<QRectF> HomeCapabilityHeaderBox::place(const QRectF& bounds) const
{
    const HomeCapabilityHeaderLayout layout = layoutFor(bounds.width());
    return layout.place(layout.measure(bounds.width(), children()), bounds, count());
}

// ---- Responsive row

HomeResponsiveRowBox::HomeResponsiveRowBox(HomeResponsiveRow row, QWidget* parent)
    : HomeGeometryLayout(parent)
    , m_row(std::move(row))
{
}

HomeResponsiveRow::Measurement HomeResponsiveRowBox::measurement(double width) const
{
    return m_row.measure(width, children());
}

QSizeF HomeResponsiveRowBox::measure(std::optional<double> width) const
{
    const std::optional<double> proposed = home_layout::proposedWidth(width);
    if (proposed)
        return { *proposed, measurement(*proposed).height };
    return m_row.size(std::nullopt, children());
}

QList<QRectF> HomeResponsiveRowBox::place(const QRectF& bounds) const
{
    return m_row.place(measurement(bounds.width()), bounds);
}

// ---- Snippet footer

HomeSnippetFooterBox::HomeSnippetFooterBox(double spacing, QWidget* parent)
    : HomeGeometryLayout(parent)
    , m_layout { spacing }
{
}

QSizeF HomeSnippetFooterBox::measure(std::optional<double> width) const
{
    const QList<HomeLayoutChild> c = children();
    if (c.size() != 2)
        return {};
    return m_layout.measure(width, c[0], c[1]).size;
}

QList<QRectF> HomeSnippetFooterBox::place(const QRectF& bounds) const
{
    const QList<HomeLayoutChild> c = children();
    if (c.size() != 2)
        return {};
    return m_layout.place(m_layout.measure(bounds.width(), c[0], c[1]), bounds);
}

} // namespace venkal
