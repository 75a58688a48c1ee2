#pragma once

#include "app/design/venkal_text_style.h"

#include <QAbstractButton>

namespace venkal {

// A selectable chip of a period or filter choice: the title on a rounded rectangle that is
// filled while selected and outlined always.
class VenkalDesignChipWidget : public QAbstractButton {
    Q_OBJECT
public:
    VenkalDesignChipWidget(const QString& title, bool isSelected, qreal height, VenkalTextStyle font,
        QWidget* parent = nullptr);

    void setSelected(bool isSelected);
    bool isSelected() const { return m_isSelected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSelected;
    qreal m_height;
    VenkalTextStyle m_font;
};

}  // namespace venkal
