#pragma once

#include "app/shortcuts/hotkey.h"
#include "app/workflows/voice_command_preview_records.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace venkal {

enum class InterfaceLanguage;

// One assistant of the "Run Agent" submenu.
struct MenuBarAgentEntry {
    QUuid id;
    QString name;
    Hotkey shortcut = Hotkey::off();
};

// Everything the tray menu shows, read from the state hub each time the menu is built.
struct MenuBarViewInputs {
    InterfaceLanguage language {};
    // The selected assistant's name; none when no assistant is selected.
    std::optional<QString> selectedAgentName;
    QString statusMessage;
    QString lastOutput;
    bool isRecording = false;
    bool isBusy = false;
    QList<MenuBarAgentEntry> agents;
    QList<VoiceCommandPreviewPendingEntry> pendingVozudiRidiTasks;
    bool pendingVozudiRidiRecoveryReadFailed = false;
    bool canResumePendingVozudiRidi = false;
    QList<VoiceCommandPreviewPendingEntry> pendingCastTasks;
    bool castRecoveryReadFailed = false;
    bool castCanResume = false;
};

enum class MenuBarItemKind { headerRow, separator, action, submenu };

enum class MenuBarAction {
    none,
    toggleBaseRecording,
    toggleAgentRecording,
    refreshPendingVozudiRidi,
    resumePendingVozudiRidi,
    refreshPendingCast,
    resumePendingCast,
    openSettings,
    refreshPermissions,
    quit,
};

// One row of the menu. `title` is the text as the user must read it; the builder escapes
// it for the way the desktop renders the menu.
struct MenuBarItem {
    MenuBarItemKind kind = MenuBarItemKind::action;
    // Stable across rebuilds, so the menu is updated in place ("recording", "agent-<id>").
    QString identifier;
    QString title;
    bool enabled = true;
    MenuBarAction action = MenuBarAction::none;
    std::optional<QUuid> target;
    QList<MenuBarItem> children;
};

// The tray menu's content, top to bottom: the header block (as disabled rows: product name,
// assistant, status message wrapped, and the last output cut to three rows), the recording
// item, the assistant submenu, the parked-task submenus, settings, permissions and quit.
namespace MenuBarViewModel {

// Longest header row, in characters, before a text wraps onto the next row.
inline constexpr int headerWrapColumns = 48;
// A parked task's headline in its menu entry, cut to one row of this many characters.
inline constexpr int pendingHeadlineColumns = 40;
inline constexpr int lastOutputRowLimit = 3;

QList<MenuBarItem> items(const MenuBarViewInputs& inputs, const QLocale& locale);

// name, or name " (" shortcut ")" unless the shortcut is off.
QString agentMenuTitle(const QString& name, const Hotkey& shortcut);
// This menu's own table, never looked up in the catalog.
QString checkAgainTitle(InterfaceLanguage language);
// The parked-task submenus' titles, as the voice-command and cast texts name them.
QString pendingVozudiRidiTitle(InterfaceLanguage language);
QString pendingCastTitle(InterfaceLanguage language);
// A parked task: its creation in the locale's abbreviated date and standard time.
QString pendingEntryTitle(const QDateTime& createdAt, const QLocale& locale);
// A parked task named by what it holds: its first item's headline (cut to a menu row), "+N" for
// the items after it, then its creation as above; the creation alone when nothing names it.
QString pendingEntryTitle(const VoiceCommandPreviewPendingEntry& entry, const QLocale& locale);

// A user or server text as menu rows: tabs become spaces, each line break starts a row, and
// rows longer than `columns` wrap at word boundaries (a word longer than a row is cut).
// With `rowLimit` above 0, rows past it are dropped and the last kept row ends in "…".
QStringList wrappedRows(const QString& text, int columns, int rowLimit = 0);

}  // namespace MenuBarViewModel

}  // namespace venkal
