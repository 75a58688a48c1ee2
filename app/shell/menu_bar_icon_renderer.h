#pragma once

#include "app/shell/menu_bar_icon_model.h"
#include "platform/session/desktop_appearance.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>

namespace venkal {

// Paints the tray item's label from its model: the brand mark (from the resources, else
// the application's own mark) with the recording dot over it.
//
// The mark is used as a shape only, like a template image. Tray hosts that embed the icon
// (XEmbed) never tint it, and the panel's colour is not known to the application, so the
// shape is drawn in the desktop theme's text colour inside a thin halo of its window
// colour: the text colour stands out on a panel of the theme's kind, the halo on the
// opposite kind.
namespace MenuBarIconRenderer {

struct Colors {
    QColor ink;
    QColor halo;
};
// The desktop theme's palette as the desktop's colour scheme has it: Qt's own palette when it
// agrees or the desktop states no preference, else a plain palette of the scheme's kind (Qt
// without a platform theme of the desktop keeps a light palette on a dark desktop).
QPalette desktopTheme(const QPalette& qtPalette, DesktopColorScheme scheme);

// The mark's colours for a desktop theme's palette. The halo is kept apart from the ink
// even when the theme's two colours lie close together.
Colors colors(const QPalette& desktopTheme);

// One rendering at a device pixel ratio; `dotFill` is the palette's success colour and
// `desktopTheme` the desktop's palette (QGuiApplication::palette()).
QImage render(const MenuBarIconModel& model, const QColor& dotFill, const QPalette& desktopTheme,
    qreal devicePixelRatio);
// The icon at the common tray scales.
QIcon icon(const MenuBarIconModel& model, const QColor& dotFill, const QPalette& desktopTheme);

}  // namespace MenuBarIconRenderer

}  // namespace venkal
