#include "app/shell/menu-bar/menu_bar_menu_builder.h"

#include "ui-kit/access/shown_window_check.h"

#include <QAction>
#include <QHash>
#include <QMenu>

namespace venkal::MenuBarMenuBuilder {
namespace {

constexpr const char* kMenuBarActionProperty = "venkalMenuBarAction";
constexpr const char* kMenuBarTargetProperty = "venkalMenuBarTarget";
constexpr const char* kMenuBarKindProperty = "venkalMenuBarKind";

QAction* makeMenuBarAction(QMenu& menu, const MenuBarItem& item, const Perform& perform)
{
    QAction* action = nullptr;
    if (item.kind == MenuBarItemKind::submenu) {
        auto* submenu = new QMenu(&menu);
        submenu->setObjectName(item.identifier + QStringLiteral("-menu"));
        submenu->setProperty(shown_window_check::desktopLookProperty, true);
        action = submenu->menuAction();
    } else {
        action = new QAction(&menu);
        action->setSeparator(item.kind == MenuBarItemKind::separator);
        if (item.kind == MenuBarItemKind::action) {
            QObject::connect(action, &QAction::triggered, action, [action, perform] {
                const auto chosen = static_cast<MenuBarAction>(action->property(kMenuBarActionProperty).toInt());
                const QVariant target = action->property(kMenuBarTargetProperty);
                perform(chosen, target.isValid() ? std::optional<QUuid>(target.toUuid()) : std::nullopt);
            });
        }
    }
    action->setObjectName(item.identifier);
    action->setProperty(kMenuBarKindProperty, static_cast<int>(item.kind));
    return action;
}

void discardMenuBarAction(QMenu& menu, QAction* action)
{
    menu.removeAction(action);
    if (QMenu* submenu = action->menu(); submenu && submenu->parent() == &menu)
        submenu->deleteLater();
    else if (action->parent() == &menu)
        action->deleteLater();
}

}  // namespace

QString escapedTitle(const QString& title, MenuTextPath path)
{
    QString text = title;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    switch (path) {
    case MenuTextPath::widgets:
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        break;
    case MenuTextPath::dbusMenu: {
        text.replace(QLatin1Char('_'), QStringLiteral("__"));
        // Qt rewrites the first "&" (unless it ends the text) as "_"; doubling it turns that
        // into "_&", which the host shows as "&". Later ones pass through as they are.
        const qsizetype first = text.indexOf(QLatin1Char('&'));
        if (first >= 0 && first < text.size() - 1)
            text.insert(first, QLatin1Char('&'));
        break;
    }
    }
    return text;
}

void apply(QMenu& menu, const QList<MenuBarItem>& items, MenuTextPath path, const Perform& perform)
{
    // The tray's menu stands in the desktop's panel: it looks as the desktop's menus do, drawn in
    // the platform's style with the desktop's palette (or by the desktop itself, over D-Bus).
    menu.setProperty(shown_window_check::desktopLookProperty, true);
    QHash<QString, QAction*> existing;
    for (QAction* action : menu.actions())
        existing.insert(action->objectName(), action);

    QList<QAction*> wanted;
    for (const MenuBarItem& item : items) {
        QAction* action = existing.take(item.identifier);
        if (action && action->property(kMenuBarKindProperty).toInt() != static_cast<int>(item.kind)) {
            discardMenuBarAction(menu, action);
            action = nullptr;
        }
        if (!action)
            action = makeMenuBarAction(menu, item, perform);
        action->setProperty(kMenuBarActionProperty, static_cast<int>(item.action));
        action->setProperty(kMenuBarTargetProperty, item.target ? QVariant(*item.target) : QVariant());
        if (item.kind != MenuBarItemKind::separator) {
            const QString text = escapedTitle(item.title, path);
            if (action->text() != text)
                action->setText(text);
        }
        if (action->isEnabled() != item.enabled)
            action->setEnabled(item.enabled);
        if (item.kind == MenuBarItemKind::submenu)
            apply(*action->menu(), item.children, path, perform);
        wanted << action;
    }
    for (QAction* stale : std::as_const(existing))
        discardMenuBarAction(menu, stale);

    // Put the kept and new actions in the model's order; an action already in its place
    // is left alone.
    for (qsizetype index = 0; index < wanted.size(); ++index) {
        const QList<QAction*> current = menu.actions();
        if (index < current.size() && current.at(index) == wanted.at(index))
            continue;
        QAction* before = index < current.size() ? current.at(index) : nullptr;
        menu.insertAction(before, wanted.at(index));
    }
}

}  // namespace venkal::MenuBarMenuBuilder
