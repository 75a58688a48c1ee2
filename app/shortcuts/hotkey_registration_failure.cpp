#include "app/shortcuts/hotkey_registration_failure.h"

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
    case HotkeyRegistrationFailure::Kind::eventHandlerInstallationFailed:
        return VenkalCopy(language, catalog)
            .text(QStringLiteral("桌面快捷键服务初始化失败（") + status
                    + QStringLiteral("）。请重试；若仍失败，请重启 Venkal。"),
                QStringLiteral("The desktop's shortcut service failed to initialize (") + status
                    + QStringLiteral("). Retry, or restart Venkal if it keeps failing."));
    case HotkeyRegistrationFailure::Kind::systemRegistrationFailed:
        return VenkalCopy(language, catalog)
            .text(QStringLiteral("这个组合可能被桌面或其他 App 占用（") + status
                    + QStringLiteral("）。请更换组合或关闭冲突 App 后重试。"),
                QStringLiteral("The desktop or another app may already own this combination (") + status
                    + QStringLiteral("). Change it or close the conflicting app, then retry."));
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
            .text(QStringLiteral("请先开启辅助技术，然后点“重试注册”。"),
                QStringLiteral("Turn on assistive technologies, then choose Retry registration."));
    case HotkeyRegistrationFailure::Kind::eventMonitoringUnavailable:
        return VenkalCopy(language, catalog)
            .text(QStringLiteral("桌面未能建立键盘监听。请重试；若仍失败，请重启 Venkal。"),
                QStringLiteral("The desktop could not start the keyboard monitors. Retry, or restart Venkal if it "
                               "keeps failing."));
    }
    return {};
}

} // namespace venkal
