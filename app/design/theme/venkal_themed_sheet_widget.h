#pragma once

#include "app/design/theme/venkal_theme_background_model.h"

#include <QWidget>

#include <functional>

namespace venkal {

// The chrome of a sheet: the content-fill background of the sheet's appearance (never the
// wallpaper) behind its content, the appearance's colour scheme, and Escape closing it
// through `dismiss`. The sheet re-reads the mode it is given on every appearance change.
class VenkalThemedSheetWidget : public QWidget {
    Q_OBJECT
public:
    VenkalThemedSheetWidget(TarvoAppearanceMode mode, QWidget* content, std::function<void()> dismiss,
        QWidget* parent = nullptr);

    void setMode(TarvoAppearanceMode mode);
    TarvoAppearanceMode mode() const { return m_mode; }
    VenkalColourScheme preferredColourScheme() const { return venkal_theme::colourScheme(m_mode); }
    QWidget* content() const { return m_content; }

    // The chrome has no size of its own: a sheet window sized from it is its content's size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColourScheme();

    TarvoAppearanceMode m_mode;
    QWidget* m_content;
    std::function<void()> m_dismiss;
};

}  // namespace venkal
