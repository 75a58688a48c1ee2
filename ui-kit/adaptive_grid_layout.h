#pragma once

#include <QLayout>
#include <QList>

namespace venkal {

// How many columns of at least `minimumColumn` with `spacing` between them fit in `width`;
// never fewer than one, so a width narrower than one column still shows its items.
int adaptiveGridColumns(qreal width, qreal minimumColumn, qreal spacing);

// A grid whose items fill its rows in order, with as many equal columns as its width holds
// (each at least `minimumColumn` wide, sharing the spare width). The column count follows
// every new width, and the height is asked by width, so a parent sizes it to its rows.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(qreal minimumColumn, qreal horizontalSpacing, qreal verticalSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    int columnsAt(int width) const;

private:
    // Lays the items out in `rect` when `apply`, and answers the height they take.
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> m_items;
    qreal m_minimumColumn;
    qreal m_horizontalSpacing;
    qreal m_verticalSpacing;
};

}  // namespace venkal
