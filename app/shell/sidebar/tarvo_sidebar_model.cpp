#include "app/shell/sidebar/tarvo_sidebar_model.h"

#include "app/localization/fixed_texts.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"

#include <cmath>

namespace venkal {

TarvoSidebarMeasures TarvoSidebarMeasures::of(bool isCollapsed)
{
    if (isCollapsed)
        return { 48.0, 44.0, 35.0, 66.0, 42.0, 56.0, 0.0, 3.0, 0.0 };
    return { 166.0, 64.0, 50.0, 74.0, 32.0, std::nullopt, 12.0, 12.0, 1.0 };
}

namespace TarvoSidebarRules {

std::optional<QString> designIconName(TarvoPage page)
{
    switch (page) {
    case TarvoPage::dashboard:
        return QStringLiteral("ic_dashboard");
    case TarvoPage::agents:
        return QStringLiteral("ic_studio");
    case TarvoPage::input:
        return QStringLiteral("ic_settings");
    case TarvoPage::about:
        return QStringLiteral("ic_info");
    case TarvoPage::diagnostics:
    case TarvoPage::benchmark:
        return std::nullopt;
    }
    return std::nullopt;
}

QString navLabel(TarvoPage page, InterfaceLanguage language)
{
    if (page == TarvoPage::agents)
        return interface_language::localized(language, QStringLiteral("Studio"), QStringLiteral("Studio"));
    return tarvo_page::title(page, language);
}

QString displayName(const QString& profileName, const std::optional<QString>& preferredProfileName, bool signedIn,
    InterfaceLanguage language)
{
    const QString trimmedProfile = profileName.trimmed();
    if (!trimmedProfile.isEmpty())
        return trimmedProfile;
    if (preferredProfileName) {
        const QString trimmedAccount = preferredProfileName->trimmed();
        if (!trimmedAccount.isEmpty())
            return trimmedAccount;
    }
    // An account that gives neither a name nor an address is still no guest.
    if (signedIn)
        return fixed_texts::text(QStringLiteral("settings.account"), language);
    return interface_language::localized(language, QStringLiteral("访客"), QStringLiteral("Guest"));
}

QString dashboardGreetingTitle(bool hasSession, bool isGuest, const QString& profileName, InterfaceLanguage language)
{
    if (!hasSession || isGuest)
        return interface_language::localized(language, QStringLiteral("欢迎来到 Venkal"), QStringLiteral("Welcome to Venkal"));
    const QString name = profileName.trimmed();
    if (name.isEmpty())
        return interface_language::localized(language, QStringLiteral("欢迎回来"), QStringLiteral("Welcome back"));
    return VenkalCopy(language).templateText(QStringLiteral("嗨，{0}"), QStringLiteral("Hey, {0}"), { name });
}

QString pageHeaderTitle(TarvoPage page, InterfaceLanguage language, const QString& greeting)
{
    return page == TarvoPage::dashboard ? greeting : tarvo_page::title(page, language);
}

bool hasPageHeader(TarvoPage page)
{
    return page != TarvoPage::input && page != TarvoPage::about;
}

QColor statusDotColour(bool isBusyOrRecording)
{
    const TarvoPalette& palette = TarvoPalette::shared();
    if (isBusyOrRecording)
        return palette.current().warning;
    switch (palette.mode()) {
    case TarvoAppearanceMode::dark:
        return palette.success();
    case TarvoAppearanceMode::creative:
        return palette.current().brand;
    default:
        return Qt::white;
    }
}

TarvoAccountEntryAction accountEntryAction(bool hasSession, bool isGuest, TarvoPage selectedPage)
{
    if (!hasSession || isGuest)
        return TarvoAccountEntryAction::openSignInChoice;
    return selectedPage == TarvoPage::input ? TarvoAccountEntryAction::nothing : TarvoAccountEntryAction::showSettings;
}

bool collapsedAfterDividerGesture(bool isCollapsed, QPointF translation)
{
    const qreal w = translation.x();
    const qreal h = translation.y();
    if (std::abs(w) <= dividerClickTolerance && std::abs(h) <= dividerClickTolerance)
        return !isCollapsed;
    if (!isCollapsed && w < -dividerDragThreshold)
        return true;
    if (isCollapsed && w > dividerDragThreshold)
        return false;
    return isCollapsed;
}

QString dividerAccessibilityLabel(bool isCollapsed, InterfaceLanguage language)
{
    return isCollapsed
        ? interface_language::localized(language, QStringLiteral("展开侧边栏"), QStringLiteral("Expand sidebar"))
        : interface_language::localized(language, QStringLiteral("收起侧边栏"), QStringLiteral("Collapse sidebar"));
}

}  // namespace TarvoSidebarRules

}  // namespace venkal
