#pragma once

#include <QPushButton>

namespace venkal {

// A quiet text button (its owner makes it flat and picks its font): the style draws no frame
// around a flat button, so the kit's ring shows where the keyboard is, and it is never a
// dialog's default, so Return on another control does not press it. Return presses it while it
// has the focus. GUI thread.
class VenkalTextButtonWidget : public QPushButton {
    Q_OBJECT
public:
    explicit VenkalTextButtonWidget(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace venkal
