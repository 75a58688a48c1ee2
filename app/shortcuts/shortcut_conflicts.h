#pragma once

#include "app/localization/interface_language.h"
#include "app/shortcuts/hotkey.h"
#include "app/shortcuts/hotkey_registration_issue.h"
#include "app/shortcuts/shortcut_validation_scope.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

struct AppSettings;
struct ExpressionWorkspace;

namespace shortcut_conflicts {

// What a shortcut editor shows beside a shortcut whose registration failed for this owner
// (or another scope of the same feature); nothing when it registered.
std::optional<HotkeyValidationFeedback> hotkeyRegistrationFeedback(const QList<HotkeyRegistrationIssue>& issues,
    const Hotkey& hotkey, const ShortcutValidationScope& scope, InterfaceLanguage language,
    const LocalizedTextLookup& catalog = {});

// The name of the feature that already uses `hotkey`, leaving out the feature `excluding`
// stands for; nothing when the shortcut is free or switched off. The common-texts shortcut
// is reported whatever is excluded: it cannot be changed.
std::optional<QString> shortcutConflictDisplayName(const Hotkey& hotkey,
    const std::optional<ShortcutValidationScope>& excluding, const AppSettings& settings,
    const ExpressionWorkspace& workspace, const LocalizedTextLookup& catalog = {});

// What a shortcut editor shows under a shortcut: none when it is off or free; the shortcut's
// own problem (reserved, missing modifiers); else "Already used by" the owner found beside it.
std::optional<HotkeyValidationFeedback> shortcutValidationFeedback(
    const Hotkey& hotkey, const std::optional<QString>& conflictOwner, InterfaceLanguage language);

} // namespace shortcut_conflicts
} // namespace venkal
