#pragma once

#include "app/design/theme/venkal_theme_background_model.h"

#include <QWidget>

namespace venkal {

// The full-bleed background of a page or sheet, resolved at every paint from the palette
// current then. Takes no clicks.
class VenkalThemeBackgroundWidget : public QWidget {
    Q_OBJECT
public:
    VenkalThemeBackgroundWidget(
        TarvoAppearanceMode mode, VenkalThemeBackgroundStyle style, bool showsWallpaper, QWidget* parent = nullptr);

    void setMode(TarvoAppearanceMode mode);
    TarvoAppearanceMode mode() const { return m_mode; }
    VenkalThemeBackgroundFill currentFill() const;

    // Paints a fill into `rect`: a wallpaper scaled to fill it (ratio kept, overflow cut).
    static void paintFill(QPainter& painter, const QRectF& rect, const VenkalThemeBackgroundFill& fill);
    // Paints a fill opaquely: the token fill and the veil are translucent, and start from black.
    static void paintGround(QPainter& painter, const QRectF& rect, const VenkalThemeBackgroundFill& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TarvoAppearanceMode m_mode;
    VenkalThemeBackgroundStyle m_style;
    bool m_showsWallpaper;
};

}  // namespace venkal
