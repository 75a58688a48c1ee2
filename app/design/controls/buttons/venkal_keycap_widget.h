#pragma once

#include "app/design/controls/buttons/venkal_button_model.h"

#include <QWidget>

namespace venkal {

// One keyboard key drawn as a small labelled cap of a fixed size.
class VenkalKeycapWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalKeycapWidget(const VenkalKeycapModel& model, QWidget* parent = nullptr);
    const VenkalKeycapModel& model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VenkalKeycapModel m_model;
};

}  // namespace venkal
