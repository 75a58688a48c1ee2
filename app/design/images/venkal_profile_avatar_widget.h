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
    bool showsPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture of the model at the widget's size and scale, made on first need.
    const QImage& picture() const;

    VenkalProfileAvatarModel m_model;
    // Made when the avatar is first drawn (or asked about), not when it is made or given a
    // model: the sidebar's avatar is made and given the account's model while the main window
    // is built, in front of its first show, and reading a picture there (the format's plugin,
    // the SVG parsed, the greyscale made) was time the window's mapping waited for.
    mutable QImage m_greyPicture;
    mutable bool m_pictureMade = false;
    // The device pixel ratio the picture was made for.
    mutable qreal m_pictureRatio = 1.0;
};

}  // namespace venkal
