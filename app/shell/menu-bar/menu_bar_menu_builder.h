#pragma once

#include "app/shell/menu-bar/menu_bar_view_model.h"

#include <functional>

class QAction;
class QMenu;

namespace venkal {

// How the desktop will render the menu, which decides how a text must be escaped to show as
// written.
enum class MenuTextPath {
    // Qt's own menu widgets (an XEmbed tray, a popup): "&" marks a mnemonic, "&&" is "&".
    widgets,
    // A StatusNotifierItem host through dbusmenu: Qt turns the first "&" into "_", and the
    // host reads "_x" as a mnemonic and "__" as "_".
    dbusMenu,
};

// Builds the model's rows into a QMenu and updates them in place on every later call:
// actions are kept by identifier (their object name), so an open menu and the desktop's copy
// of it change only where the content changed.
namespace MenuBarMenuBuilder {

// A title escaped for the path; tabs become spaces (a tab would start Qt's shortcut column).
QString escapedTitle(const QString& title, MenuTextPath path);

// `perform` runs when an item is chosen, with the item's action and target.
using Perform = std::function<void(MenuBarAction, std::optional<QUuid>)>;
void apply(QMenu& menu, const QList<MenuBarItem>& items, MenuTextPath path, const Perform& perform);

}  // namespace MenuBarMenuBuilder

}  // namespace venkal
