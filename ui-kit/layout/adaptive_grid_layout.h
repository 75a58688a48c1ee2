#pragma once

#include <QHash>
#include <QLayout>
#include <QList>
#include <QSizePolicy>

namespace venkal {

// How many columns of at least `minimumColumn` with `spacing` between them fit in `width`;
// never fewer than one, so a width narrower than one column still shows its items.
int adaptiveGridColumns(qreal width, qreal minimumColumn, qreal spacing);

// A grid whose shown items fill its rows in order, every cell of a row as tall as the row's
// tallest item at the column width. How many columns a width holds and how wide they are is
// each grid's own rule; the height is asked by width, so a parent sizes it to its rows.
class RowGridLayout : public QLayout {
public:
    ~RowGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    int columnsAt(int width) const { return columnsFor(width).count; }

protected:
    struct Columns {
        int count = 1;
        qreal width = 0;
    };

    RowGridLayout(qreal horizontalSpacing, qreal verticalSpacing, QWidget* parent);
    // The columns at `width` inside the margins.
    virtual Columns columnsFor(qreal width) const = 0;
    const QList<QLayoutItem*>& items() const { return m_items; }
    qreal horizontalSpacing() const { return m_horizontalSpacing; }
    // The item's height at `width`, measured once until the item itself changes.
    int itemHeight(QLayoutItem* item, int width) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What an item's heights were measured against: a change to any of them measures it again.
    struct Measured {
        QSize sizeHint;
        QSize minimum;
        QSize maximum;
        QSizePolicy policy;
        QHash<int, int> heights;
    };
    // Lays the items out in `rect` when `apply`, and answers the height they take.
    int arrange(const QRect& rect, bool apply) const;
    void forget(QLayoutItem* item);
    QList<QLayoutItem*> m_items;
    // Each item's heights by width. A grid is told only that something in it changed, and the
    // parents ask it again for every change; measuring every item's wrapped text again each time
    // makes filling a long grid in batches quadratic. The item's own widget says when it changed.
    mutable QHash<const QLayoutItem*, Measured> m_itemHeights;
    // The heights asked for since the items last changed: the layouts around a grid ask its height
    // for the same widths many times a pass, and each answer walks every item.
    mutable QHash<int, int> m_heights;
    qreal m_horizontalSpacing;
    qreal m_verticalSpacing;
};

// As many equal columns as the width holds, each at least `minimumColumn` wide and sharing the
// spare width; the column count follows every new width.
class AdaptiveGridLayout : public RowGridLayout {
public:
    AdaptiveGridLayout(qreal minimumColumn, qreal horizontalSpacing, qreal verticalSpacing, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    Columns columnsFor(qreal width) const override;

private:
    qreal m_minimumColumn;
};

}  // namespace venkal
