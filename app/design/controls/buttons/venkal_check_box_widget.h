#pragma once

#include <QCheckBox>

namespace venkal {

// The kit's check box: a small rounded box, the brand's fill and a check mark when checked, the
// words (if any) after it in the palette's window-text colour. Nothing of the desktop's style is
// drawn, whose white box stood out on the dark and creative sheets. Read as a check box by
// assistive technology; the ring it paints is shown for the keyboard's focus alone.
class VenkalCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    static constexpr int boxSide = 16;
    explicit VenkalCheckBox(QWidget* parent = nullptr);
    VenkalCheckBox(const QString& text, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
};

} // namespace venkal
