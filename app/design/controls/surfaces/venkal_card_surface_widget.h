#pragma once

#include "app/design/controls/surfaces/venkal_card_surface_model.h"

#include <QWidget>

namespace venkal {

// Puts a content widget on the card surface: the rounded fill behind it and the hairline
// over it (the outline is a child kept above the content, so content never covers it).
class VenkalCardSurfaceWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalCardSurfaceWidget(const VenkalCardSurfaceModel& model, QWidget* content = nullptr,
                                     QWidget* parent = nullptr);

    const VenkalCardSurfaceModel& model() const { return m_model; }
    QWidget* content() const { return m_content; }
    void setContent(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    VenkalCardSurfaceModel m_model;
    QWidget* m_content = nullptr;
    QWidget* m_outline = nullptr;
};

}  // namespace venkal
