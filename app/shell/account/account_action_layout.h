#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <vector>

namespace venkal {

// Lays out its items side by side in reading order and wraps onto further rows when the
// width runs out; `spacing` lies between neighbours in a row and between rows. The account
// popover places its action buttons with it.
class AccountActionLayout : public QLayout {
    Q_OBJECT
public:
    // One item as the arrangement measures it: its ideal size (nothing proposed), and its size
    // for a proposed width with the height left open.
    struct Subview {
        QSizeF idealSize;
        std::function<QSizeF(qreal proposedWidth)> sizeForWidth;
    };
    struct Arrangement {
        QSizeF size;
        QList<QRectF> frames;  // one per subview, relative to the layout's top-leading corner
    };

    // The one computation sizing and placing share. A negative or not-a-number width counts as
    // 0; positive infinity is an open proposal (one row, as wide as the items).
    static Arrangement arrangement(qreal width, qreal spacing, const std::vector<Subview>& subviews);

    explicit AccountActionLayout(qreal spacing, QWidget* parent = nullptr);
    ~AccountActionLayout() override;

    qreal actionSpacing() const { return m_spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    std::vector<Subview> subviews() const;

    qreal m_spacing;
    QList<QLayoutItem*> m_items;
};

}  // namespace venkal
