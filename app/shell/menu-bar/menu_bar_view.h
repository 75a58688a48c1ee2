#pragma once

#include "app/shell/menu-bar/menu_bar_menu_builder.h"
#include "app/shell/menu-bar/menu_bar_view_model.h"

#include <QLocale>
#include <QPalette>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QPoint;

namespace venkal {

class AppState;
class TrayItem;

// The tray item's menu: reads the state hub into MenuBarViewInputs, builds the menu from
// MenuBarViewModel into the QMenu the tray item carries, and keeps it current in place as
// the hub changes. The items' actions go to the hub's services; what lies outside the hub
// (bringing the window forward, quitting) goes to the host.
class MenuBarView : public QObject {
    Q_OBJECT
public:
    struct Host {
        // Activates the application and brings the main window forward (opening it when
        // closed).
        std::function<void()> openMainWindow;
        // The normal termination path.
        std::function<void()> quit;
    };

    MenuBarView(AppState& state, Host host, QObject* parent = nullptr);
    ~MenuBarView() override;

    // The menu the tray item carries.
    QMenu& menu() const { return *m_menu; }
    // Gives the menu to the tray item, escapes its texts for the way the desktop renders
    // it, and opens it on a primary click too. The tray item must outlive this view.
    void attach(TrayItem& tray);
    MenuTextPath textPath() const { return m_textPath; }
    // Set once the tray item knows how the desktop renders its menu; re-escapes every title.
    void setTextPath(MenuTextPath path);
    // The palette of the menu's widgets (the desktop's scheme; a desktop that renders the menu
    // itself ignores it).
    void setMenuPalette(const QPalette& palette);
    // Dates of parked tasks use this locale (by default the interface language's display locale).
    void setLocale(const QLocale& locale);

    MenuBarViewInputs inputs() const { return inputsOf(m_state); }
    // What the hub holds for the menu, read now; the main window's Home page offers the parked
    // tasks from the same reading, as a desktop without a tray shows no menu.
    static MenuBarViewInputs inputsOf(AppState& state);
    // Calls `changed` (in `context`) on every change of the hub that may change what is parked or
    // whether it may be resumed.
    static void onParkedTaskChanges(AppState& state, QObject* context, const std::function<void()>& changed);
    // Resumes or lists again a parked task (the four parked-task actions; others do nothing).
    static void performParkedTaskAction(AppState& state, MenuBarAction action, std::optional<QUuid> target);
    // Rebuilds the menu from the hub now. Every change the menu shows calls it.
    void refresh();
    // Runs an item's action.
    void perform(MenuBarAction action, std::optional<QUuid> target);

    // The same menu as a popup at a screen point (a primary click on the tray icon). When
    // the tray's menu is rendered by the desktop, a widget copy of it is shown.
    void popup(const QPoint& globalPosition);
    // The widget copy that `popup` shows on the dbusmenu path; null before the first.
    QMenu* popupMenu() const { return m_popupMenu.get(); }

private:
    void connectHub();

    AppState& m_state;
    Host m_host;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QMenu> m_popupMenu;
    std::optional<QPalette> m_menuPalette;
    MenuTextPath m_textPath = MenuTextPath::widgets;
    std::optional<QLocale> m_locale;
};

}  // namespace venkal
