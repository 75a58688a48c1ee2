#include "home/dashboard/home_dashboard_layouts.h"

#include <algorithm>
#include <cmath>

namespace venkal {

namespace home_layout {

std::optional<double> proposedWidth(std::optional<double> width)
{
    if (!width || !std::isfinite(*width))
        return std::nullopt;
    return std::max(*width, 0.0);
}

} // namespace home_layout

namespace {

QSizeF childIdeal(const HomeLayoutChild& child)
{
    return child ? child(std::nullopt) : QSizeF();
}

QSizeF childSized(const HomeLayoutChild& child, double width)
{
    return child ? child(width) : QSizeF();
}

} // namespace

// ---- Trailing control

HomeTrailingControlLayout::Measurement HomeTrailingControlLayout::measure(
    std::optional<double> width, const HomeLayoutChild& title, const HomeLayoutChild& control) const
{
    const std::optional<double> proposed = home_layout::proposedWidth(width);
    const QSizeF titleIdeal = childIdeal(title);
    const QSizeF controlIdeal = childIdeal(control);
    const double natural = titleIdeal.width() + spacing + controlIdeal.width();
    const double available = proposed.value_or(natural);
    Measurement m;
    m.proposedWidth = proposed;
    m.spacing = spacing;
    m.width = available;
    m.horizontal = available >= natural;
    m.title = childSized(title, m.horizontal ? available - spacing - controlIdeal.width() : available);
    m.control = childSized(control, std::min(controlIdeal.width(), available));
    return m;
}

QSizeF HomeTrailingControlLayout::size(const Measurement& m)
{
    const double height = m.horizontal ? std::max(m.title.height(), m.control.height())
                                       : m.title.height() + m.spacing + m.control.height();
    return { m.width, height };
}

HomeTrailingControlLayout::Placement HomeTrailingControlLayout::place(const Measurement& m, const QRectF& bounds)
{
    Placement placement;
    placement.title = QRectF(bounds.topLeft(), m.title);
    placement.control = m.horizontal
        ? QRectF(QPointF(bounds.right() - m.control.width(), bounds.top()), m.control)
        : QRectF(QPointF(bounds.left(), bounds.top() + m.title.height() + m.spacing), m.control);
    return placement;
}

// ---- Capability header

HomeCapabilityHeaderLayout::Geometry HomeCapabilityHeaderLayout::geometry(
    double width, const QList<HomeLayoutChild>& children) const
{
    const double wc = std::max(width, 0.0);
    Geometry g;
    if (children.size() != 3) {
        const double top = wc < titleGap ? titleGap : 0;
        g.titleFrame = QRectF(0, 0, wc < titleGap ? wc : wc - titleGap, 0);
        g.shortcutFrame = QRectF(wc, top, 0, 0);
        g.descriptionFrame = QRectF(0, descriptionGap + top, wc, 0);
        g.size = QSizeF(wc, descriptionGap + top);
        return g;
    }
    const QSizeF shortcut = childIdeal(children[1]);
    const double sw = shortcut.width();
    const double sh = shortcut.height();
    const double tw = childIdeal(children[0]).width();
    const double natural = tw + titleGap + sw;
    const double th = childSized(children[0], std::max(0.0, width < natural ? width : width - titleGap - sw)).height();
    const double dh = childSized(children[2], width).height();
    double shortcutTop = 0;
    if (natural <= width) {
        g.titleFrame = QRectF(0, 0, std::max(0.0, wc - titleGap - sw), th);
    } else {
        g.titleFrame = QRectF(0, 0, wc, th);
        shortcutTop = th + titleGap;
    }
    g.shortcutFrame = QRectF(std::max(0.0, wc - sw), shortcutTop, std::min(sw, wc), sh);
    const double descY = descriptionGap + std::max({ sharedTitleRegionHeight, th, shortcutTop + sh });
    g.descriptionFrame = QRectF(0, descY, wc, dh);
    g.size = QSizeF(wc, descY + dh);
    return g;
}

HomeCapabilityHeaderLayout::Geometry HomeCapabilityHeaderLayout::measure(
    std::optional<double> width, const QList<HomeLayoutChild>& children) const
{
    const std::optional<double> proposed = home_layout::proposedWidth(width);
    if (proposed)
        return geometry(*proposed, children);
    const double shortcutWidth = children.size() >= 2 ? childIdeal(children[1]).width() : 0;
    const double titlePart = children.isEmpty() ? titleGap : childIdeal(children[0]).width() + titleGap;
    return geometry(std::max(0.0, shortcutWidth + titlePart), children);
}

QList<QRectF> HomeCapabilityHeaderLayout::place(const Geometry& g, const QRectF& bounds, qsizetype childCount) const
{
    if (childCount != 3)
        return {};
    return { QRectF(bounds.topLeft(), g.titleFrame.size()), g.shortcutFrame.translated(bounds.topLeft()),
        QRectF(QPointF(bounds.left(), bounds.top() + g.descriptionFrame.top()), g.descriptionFrame.size()) };
}

// ---- Responsive row

bool HomeResponsiveRow::usesHorizontalLayout(double availableWidth, const QList<double>& intrinsicWidths) const
{
    if (!minimumHorizontalWidth)
        return true;
    if (!(availableWidth >= *minimumHorizontalWidth))
        return false;
    if (!requiresIntrinsicWidth || intrinsicWidths.isEmpty())
        return true;
    const double n = double(intrinsicWidths.size());
    const double column = std::max(0.0, (availableWidth - (n - 1) * spacing) / n);
    return std::all_of(intrinsicWidths.cbegin(), intrinsicWidths.cend(), [column](double w) { return w <= column; });
}

HomeResponsiveRow::Measurement HomeResponsiveRow::measure(double width, const QList<HomeLayoutChild>& children) const
{
    const qsizetype n = children.size();
    const double gaps = double(std::max<qsizetype>(n - 1, 0));
    const double divisor = double(std::max<qsizetype>(n, 1));
    QList<double> intrinsic;
    intrinsic.reserve(n);
    for (const HomeLayoutChild& child : children)
        intrinsic.append(requiresIntrinsicWidth ? childIdeal(child).width() : 0.0);
    Measurement m;
    m.width = width;
    m.horizontal = usesHorizontalLayout(width, intrinsic);
    const double column = m.horizontal ? std::max(0.0, (width - gaps * spacing) / divisor) : width;
    double tallest = 0;
    double stacked = 0;
    for (const HomeLayoutChild& child : children) {
        const QSizeF size = childSized(child, column);
        m.widths.append(column);
        m.sizes.append(size);
        tallest = std::max(tallest, size.height());
        stacked += size.height();
    }
    m.height = m.horizontal ? std::max(tallest, minimumHorizontalHeight) : stacked + gaps * spacing;
    return m;
}

QSizeF HomeResponsiveRow::size(std::optional<double> width, const QList<HomeLayoutChild>& children) const
{
    double resolved = 0;
    if (width && std::isfinite(*width)) {
        resolved = *width;
    } else if (minimumHorizontalWidth) {
        resolved = *minimumHorizontalWidth;
    } else {
        double widest = 0;
        for (const HomeLayoutChild& child : children)
            widest = std::max(widest, childIdeal(child).width());
        resolved = double(children.size()) * widest + double(std::max<qsizetype>(children.size() - 1, 0)) * spacing;
    }
    resolved = std::max(resolved, 0.0);
    return { resolved, measure(resolved, children).height };
}

QList<QRectF> HomeResponsiveRow::place(const Measurement& m, const QRectF& bounds) const
{
    QList<QRectF> frames;
    QPointF at = bounds.topLeft();
    for (qsizetype i = 0; i < m.sizes.size(); ++i) {
        const double height = m.horizontal && equalHeight ? bounds.height() : m.sizes[i].height();
        frames.append(QRectF(at, QSizeF(m.widths[i], height)));
        if (m.horizontal)
            at.rx() += m.widths[i] + spacing;
        else
            at.ry() += m.sizes[i].height() + spacing;
    }
    return frames;
}

// ---- Snippet footer

HomeSnippetFooterLayout::Measurement HomeSnippetFooterLayout::measure(
    std::optional<double> width, const HomeLayoutChild& metric, const HomeLayoutChild& actions) const
{
    Measurement m;
    m.proposedWidth = home_layout::proposedWidth(width);
    const QSizeF metricIdeal = childIdeal(metric);
    const QSizeF actionsIdeal = childIdeal(actions);
    const double natural = spacing + metricIdeal.width() + actionsIdeal.width();
    const double available = m.proposedWidth.value_or(natural);
    m.horizontal = available >= natural;
    if (m.horizontal) {
        m.metric = metricIdeal;
        m.actions = actionsIdeal;
        m.size = QSizeF(available, std::max(metricIdeal.height(), actionsIdeal.height()));
    } else {
        m.metric = childSized(metric, available);
        m.actions = childSized(actions, available);
        m.size = QSizeF(available, m.actions.height() + spacing + m.metric.height());
    }
    return m;
}

QList<QRectF> HomeSnippetFooterLayout::place(const Measurement& m, const QRectF& bounds) const
{
    if (m.horizontal) {
        return { QRectF(QPointF(bounds.left(), bounds.bottom() - m.metric.height()), m.metric),
            QRectF(QPointF(bounds.right() - m.actions.width(), bounds.bottom() - m.actions.height()), m.actions) };
    }
    return { QRectF(QPointF(bounds.left(), bounds.top() + m.actions.height() + spacing), m.metric),
        QRectF(bounds.topLeft(), m.actions) };
}

} // namespace venkal
