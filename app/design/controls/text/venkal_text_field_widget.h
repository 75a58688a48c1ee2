#pragma once

#include "app/design/controls/text/venkal_text_input_model.h"

#include <QLineEdit>

namespace venkal {

// Gives any editable text the design-system colours: the palette's primary text colour and
// the editable accent for caret and selection; follows later appearance changes.
void applyVenkalEditableText(QWidget* input);
// Only the selection's colours, for read-only text whose words keep their own colour.
void applyVenkalSelectionColours(QWidget* text);

// A single-line text field with the complete chrome: borderless, 12 points of horizontal
// padding, at least 34 points high, on the input surface with a hairline outline; rounded
// corners except in the creative appearance.
class VenkalTextFieldWidget : public QLineEdit {
    Q_OBJECT
public:
    explicit VenkalTextFieldWidget(QWidget* parent = nullptr);

    // The chrome's measures for the appearance current now.
    VenkalTextFieldChromeModel chrome() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace venkal
