#pragma once

#include "app/localization/interface_language.h"
#include "voice-commands/models/preview/voice_command_app_candidate.h"

#include <QList>
#include <QLoggingCategory>
#include <qnamespace.h>
#include <QString>
#include <QStringList>

#include <optional>

// The app menu's openings, closings and keys, and why it closed (debug level): its picker's
// state in the panel's model and its widgets log under one category.
Q_DECLARE_LOGGING_CATEGORY(lcAppMenu)

namespace venkal {

// The destination app of an outcome card: which apps its picker offers, the targets of one app,
// the menu it opens (the apps, or one app's targets after an app with two or more was chosen)
// and what a choice in that menu does.
namespace VoiceCommandAppPicker {

// Same connector and the same connection (two without a connection are the same).
bool sameApplication(const VoiceCommandAppCandidate& left, const VoiceCommandAppCandidate& right);
// `of`'s app's destinations among `selected` and `alternatives`, each id once, in that order.
QList<VoiceCommandAppCandidate> targets(const VoiceCommandAppCandidate& of, const std::optional<VoiceCommandAppCandidate>& selected,
    const QList<VoiceCommandAppCandidate>& alternatives);

struct Menu {
    // The apps (the selected destination first), or the targets of the app being chosen.
    QList<VoiceCommandAppCandidate> rows;
    bool targetMode = false;
    // The caption: the picker's label, or "Choose location" ("Choose Mail account" for Mail).
    QString header;
    std::optional<QString> selectedID;
    // "apps", or the id of the app whose targets are listed: a new identity starts afresh.
    QString identity;
    bool operator==(const Menu&) const = default;
};
// The open menu; none while it is closed or when there is no other app to choose.
std::optional<Menu> menu(const std::optional<VoiceCommandAppCandidate>& selected, const QList<VoiceCommandAppCandidate>& alternatives,
    const QString& label, bool isExpanded, const std::optional<VoiceCommandAppCandidate>& choosingTargetsFor,
    InterfaceLanguage language);

enum class Pick {
    // The menu stays open and lists the chosen app's targets.
    showTargets,
    // The menu closes: the selected destination was chosen again.
    dismiss,
    // The menu closes and the destination is chosen.
    dismissAndSelect,
};
// One row of the menu as it is drawn.
struct MenuOption {
    QString id;
    QString connectorID;
    QString title;
    bool operator==(const MenuOption&) const = default;
};

Pick pick(const VoiceCommandAppCandidate& chosen, bool targetMode, const std::optional<VoiceCommandAppCandidate>& selected,
    const QList<VoiceCommandAppCandidate>& alternatives);

} // namespace VoiceCommandAppPicker

// The keyboard of the app menu: Return, keypad Enter and Space choose the focused row, the
// arrows move without wrapping, Tab and Shift-Tab move round, Escape dismisses; with Ctrl, Alt
// or Meta held nothing is the menu's.
namespace VoiceCommandAppMenuKeys {

enum class Action { none, choose, move, dismiss };
struct Result {
    bool handled = false;
    Action action = Action::none;
    // The focus position after the key.
    int focus = 0;
    bool operator==(const Result&) const = default;
};
// `focus` is the focused row's position (0 when it names none), `count` the number of rows.
Result handle(int key, Qt::KeyboardModifiers modifiers, int focus, int count);
// The row the menu opens on: the selected one, else the first; -1 for an empty menu.
int initialFocus(const QStringList& ids, const std::optional<QString>& selectedID);

} // namespace VoiceCommandAppMenuKeys

} // namespace venkal
