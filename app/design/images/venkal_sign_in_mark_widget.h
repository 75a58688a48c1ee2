#pragma once

#include "app/design/images/venkal_sign_in_mark.h"

#include <QWidget>

namespace venkal {

// A sign-in provider's mark fitted into a `size` square. Without the mark's picture the
// widget is hidden, so a layout gives it no space.
class VenkalSignInMarkWidget : public QWidget {
    Q_OBJECT
public:
    VenkalSignInMarkWidget(VenkalSignInMark mark, qreal size, QWidget* parent = nullptr);

    VenkalSignInMark mark() const { return m_mark; }
    // Reads the mark again (after an appearance change) and shows or hides the widget.
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VenkalSignInMark m_mark;
    qreal m_size;
    bool m_hasPicture = false;
};

}  // namespace venkal
