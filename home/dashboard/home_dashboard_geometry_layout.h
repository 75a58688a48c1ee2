#pragma once

#include "home/dashboard/home_dashboard_layouts.h"

#include <QHash>
#include <QLayout>
#include <QPointer>

#include <functional>
#include <memory>

namespace venkal {

// A height-for-width QLayout over one of the Home page's geometries: its items become the
// geometry's children (ideal size: the size hint; for a width: that width, or the hint's
// width when the item does not grow sideways, and the height the item wants for it).
// Heights are kept per width until the layout is invalidated.
class HomeGeometryLayout : public QLayout {
public:
    explicit HomeGeometryLayout(QWidget* parent = nullptr);
    ~HomeGeometryLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

    // The children as the geometry sees them.
    QList<HomeLayoutChild> children() const;
    static HomeLayoutChild child(QLayoutItem* item);

protected:
    // The size for a width (none: the ideal size), and the items' frames in a rectangle.
    virtual QSizeF measure(std::optional<double> width) const = 0;
    virtual QList<QRectF> place(const QRectF& bounds) const = 0;

private:
    QList<QLayoutItem*> m_items;
    mutable QHash<int, int> m_heights;
};

// The page title with the period control at its trailing edge.
class HomeTrailingControlBox : public HomeGeometryLayout {
public:
    HomeTrailingControlBox(double spacing, QWidget* parent = nullptr);

protected:
    QSizeF measure(std::optional<double> width) const override;
    QList<QRectF> place(const QRectF& bounds) const override;

private:
    HomeTrailingControlLayout m_layout;
};

class HomeCapabilityHeaderBox;

// The headers of one card row, whose descriptions start at one height: each header measures
// against the lowest title-and-shortcut bottom of them all at its own width. Reading it changes
// no layout, so a measurement can never invalidate the layouts that are measuring (which once
// kept the page laying itself out again on every turn of the event loop).
class HomeAlignedHeaderGroup {
public:
    void add(HomeCapabilityHeaderBox* header);
    // The shared title-region height at a header width (none: the headers' ideal widths).
    double titleRegionHeight(std::optional<double> width) const;
    // The height the last measurement shared.
    double lastTitleRegionHeight() const { return m_last; }

private:
    QList<QPointer<HomeCapabilityHeaderBox>> m_headers;
    mutable double m_last = 0;
};

// A capability card's header (title, shortcut row, description).
class HomeCapabilityHeaderBox : public HomeGeometryLayout {
public:
    explicit HomeCapabilityHeaderBox(QWidget* parent = nullptr);

    // Joins the headers whose descriptions line up.
    void setAlignedGroup(std::shared_ptr<HomeAlignedHeaderGroup> group);
    // The bottom of the title and of the shortcut at a width: what an aligned header reports.
    double titleRegionBottom(std::optional<double> width) const;

protected:
    QSizeF measure(std::optional<double> width) const override;
    QList<QRectF> place(const QRectF& bounds) const override;

private:
    HomeCapabilityHeaderLayout layoutFor(std::optional<double> width) const;

    std::shared_ptr<HomeAlignedHeaderGroup> m_group;
};

// A row of equal columns that stacks when they would be too narrow.
class HomeResponsiveRowBox : public HomeGeometryLayout {
public:
    explicit HomeResponsiveRowBox(HomeResponsiveRow row, QWidget* parent = nullptr);

    const HomeResponsiveRow& row() const { return m_row; }
    HomeResponsiveRow::Measurement measurement(double width) const;

protected:
    QSizeF measure(std::optional<double> width) const override;
    QList<QRectF> place(const QRectF& bounds) const override;

private:
    HomeResponsiveRow m_row;
};

// The snippets card's footer: metric, then actions.
class HomeSnippetFooterBox : public HomeGeometryLayout {
public:
    HomeSnippetFooterBox(double spacing, QWidget* parent = nullptr);

protected:
    QSizeF measure(std::optional<double> width) const override;
    QList<QRectF> place(const QRectF& bounds) const override;

private:
    HomeSnippetFooterLayout m_layout;
};

} // namespace venkal
