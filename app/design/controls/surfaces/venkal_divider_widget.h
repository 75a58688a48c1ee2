#pragma once

#include <QWidget>

namespace venkal {

// A hairline between parts of a view, 1 point thick across the room it is given, in the
// appearance's outline colour (read while painting). The toolkit's own line is drawn in the
// desktop's light palette and stands out on the dark surfaces.
class VenkalDividerWidget final : public QWidget {
    Q_OBJECT
public:
    explicit VenkalDividerWidget(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
};

}  // namespace venkal
