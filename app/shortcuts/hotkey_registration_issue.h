#pragma once

#include "app/shortcuts/hotkey.h"
#include "app/shortcuts/hotkey_registration_failure.h"
#include "app/shortcuts/shortcut_validation_scope.h"

#include <QString>

namespace venkal {

// One shortcut that a registration pass could not register, as the settings page lists it.
struct HotkeyRegistrationIssue {
    ShortcutValidationScope scope;
    QString ownerName;
    Hotkey hotkey;
    HotkeyRegistrationFailure failure;

    // Scope text, key code and modifier mask joined by ":", e.g. "base:4294967292:256".
    QString id() const;

    bool operator==(const HotkeyRegistrationIssue&) const = default;
};

} // namespace venkal
