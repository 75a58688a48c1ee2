#pragma once

#include "app/design/images/venkal_profile_avatar_model.h"

#include <QImage>
#include <QWidget>

namespace venkal {

// Draws VenkalProfileAvatarModel: a `size` square clipped to a circle.
class VenkalProfileAvatarWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalProfileAvatarWidget(const VenkalProfileAvatarModel& model, QWidget* parent = nullptr);

    const VenkalProfileAvatarModel& model() const { return m_model; }
    void setModel(const VenkalProfileAvatarModel& model);
    // Whether the character's picture is drawn (else the initial).
    bool showsPicture() const { return !m_greyPicture.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadPicture();

    VenkalProfileAvatarModel m_model;
    QImage m_greyPicture;
    // The device pixel ratio the picture was made for.
    qreal m_pictureRatio = 1.0;
};

}  // namespace venkal
