#pragma once

#include "app/localization/interface_language.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace venkal {

// Why the shortcut center did not register a shortcut. The two installation and
// registration cases carry the status the desktop layer reported.
class HotkeyRegistrationFailure {
public:
    enum class Kind {
        eventHandlerInstallationFailed,
        systemRegistrationFailed,
        unsafeShortcut,
        duplicateShortcut,
        accessibilityPermissionRequired,
        eventMonitoringUnavailable,
    };

    static HotkeyRegistrationFailure eventHandlerInstallationFailed(qint32 status)
    {
        return HotkeyRegistrationFailure(Kind::eventHandlerInstallationFailed, status);
    }
    static HotkeyRegistrationFailure systemRegistrationFailed(qint32 status)
    {
        return HotkeyRegistrationFailure(Kind::systemRegistrationFailed, status);
    }
    static HotkeyRegistrationFailure unsafeShortcut() { return HotkeyRegistrationFailure(Kind::unsafeShortcut, 0); }
    static HotkeyRegistrationFailure duplicateShortcut()
    {
        return HotkeyRegistrationFailure(Kind::duplicateShortcut, 0);
    }
    static HotkeyRegistrationFailure accessibilityPermissionRequired()
    {
        return HotkeyRegistrationFailure(Kind::accessibilityPermissionRequired, 0);
    }
    static HotkeyRegistrationFailure eventMonitoringUnavailable()
    {
        return HotkeyRegistrationFailure(Kind::eventMonitoringUnavailable, 0);
    }

    Kind kind() const { return m_kind; }
    // The reported status of the two cases that carry one; 0 for the others.
    qint32 status() const { return m_status; }

    bool operator==(const HotkeyRegistrationFailure&) const = default;

private:
    HotkeyRegistrationFailure(Kind kind, qint32 status) : m_kind(kind), m_status(status) { }

    Kind m_kind;
    qint32 m_status;
};

size_t qHash(const HotkeyRegistrationFailure& failure, size_t seed = 0);

// The sentence that tells the user what to do about a failed registration, in the given
// interface language. English and Chinese are fixed; the other languages take the catalog's
// text for the English sentence with its status filled in, else that English sentence.
QString hotkeyRegistrationFailureGuidance(
    const HotkeyRegistrationFailure& failure, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

} // namespace venkal
