#pragma once

#include <QWidget>

namespace venkal {

// The box of a card or a row in the preview's list: a continuous rounded rectangle of radius 4
// filled with the default fill and outlined with the subtle border of the current appearance.
class VoiceCommandSectionBox : public QWidget {
    Q_OBJECT
public:
    explicit VoiceCommandSectionBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace venkal
