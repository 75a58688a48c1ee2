#pragma once

#include "app/design/controls/chrome/venkal_sheet_frame_model.h"

#include <QWidget>

namespace venkal {

// Frames a sheet's content against the window it is shown over: exactly the model's width,
// a height between its minimum and maximum, the content centred. The window root sets the
// window size whenever its own size changes.
class VenkalSheetFrameWidget : public QWidget {
    Q_OBJECT
public:
    VenkalSheetFrameWidget(QWidget* content, qreal idealWidth, qreal minimumHeight,
                           std::optional<qreal> idealHeight = std::nullopt, QWidget* parent = nullptr);

    const VenkalSheetFrameModel& model() const { return m_model; }
    void setWindowSize(std::optional<QSizeF> size);
    QWidget* content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    QRect contentRect() const;

    VenkalSheetFrameModel m_model;
    QWidget* m_content;
};

}  // namespace venkal
