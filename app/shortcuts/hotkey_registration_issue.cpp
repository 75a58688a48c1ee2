#include "app/shortcuts/hotkey_registration_issue.h"

namespace venkal {

QString HotkeyRegistrationIssue::id() const
{
    return scope.text() + QLatin1Char(':') + QString::number(hotkey.keyCode) + QLatin1Char(':')
        + QString::number(hotkey.modifiers);
}

} // namespace venkal
