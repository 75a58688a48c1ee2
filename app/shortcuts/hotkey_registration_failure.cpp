#include "app/shortcuts/hotkey_registration_failure.h"

#include "app/localization/fixed_texts.h"
#include "app/localization/venkal_copy.h"

#include <QHashFunctions>

namespace venkal {

size_t qHash(const HotkeyRegistrationFailure& failure, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(failure.kind()), failure.status());
}

QString hotkeyRegistrationFailureGuidance(
    const HotkeyRegistrationFailure& failure, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const QString status = QString::number(failure.status());
    switch (failure.kind()) {
    // These three name the desktop's own services: their texts are fixed in every language.
    case HotkeyRegistrationFailure::Kind::eventHandlerInstallationFailed:
        return fixed_texts::filled(QStringLiteral("hotkeyGuidance.eventHandlerInstallationFailed"), language, { status });
    case HotkeyRegistrationFailure::Kind::systemRegistrationFailed:
        return fixed_texts::filled(QStringLiteral("hotkeyGuidance.systemRegistrationFailed"), language, { status });
    case HotkeyRegistrationFailure::Kind::unsafeShortcut:
        return VenkalCopy(language, catalog)
            .text(QStringLiteral("这个组合不符合全局快捷键安全规则，请重新设置。"),
                QStringLiteral("This combination does not meet the global shortcut safety rules. Choose another one."));
    case HotkeyRegistrationFailure::Kind::duplicateShortcut:
        return VenkalCopy(language, catalog)
            .text(QStringLiteral("这个组合也分配给了其他功能，请为其中一个功能换一个快捷键。"),
                QStringLiteral("This combination is also assigned to another feature. Change one of the shortcuts."));
    case HotkeyRegistrationFailure::Kind::accessibilityPermissionRequired:
        return VenkalCopy(language, catalog)
            .text(QStringLiteral("请先启用辅助功能权限，然后点“重试注册”。"),
                QStringLiteral("Enable Accessibility permission, then choose Retry registration."));
    case HotkeyRegistrationFailure::Kind::eventMonitoringUnavailable:
        return fixed_texts::text(QStringLiteral("hotkeyGuidance.eventMonitoringUnavailable"), language);
    }
    return {};
}

} // namespace venkal
