#pragma once

#include "app/shell/tarvo_page.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>

namespace venkal {

enum class InterfaceLanguage;

// The measures of the sidebar, unfolded and folded.
struct TarvoSidebarMeasures {
    qreal columnWidth;          // inside the 16-point padding
    qreal brandImageSize;
    qreal brandFrameHeight;
    qreal brandBoxMinimumHeight;
    qreal avatarSize;
    std::optional<qreal> accountLabelHeight;  // none: natural height
    qreal accountVerticalPadding;
    qreal accountLeadingPadding;
    qreal accountNameOpacity;

    static constexpr qreal padding = 16.0;
    static constexpr qreal spacing = 8.0;
    static constexpr qreal accountSpacing = 12.0;
    static constexpr qreal statusDotSize = 10.0;

    static TarvoSidebarMeasures of(bool isCollapsed);
};

// What the account entry does when clicked.
enum class TarvoAccountEntryAction { openSignInChoice, showSettings, nothing };

// The rules of the sidebar, its divider and the page header, as plain functions of what they
// read. Texts resolve for the interface language given (Chinese first, as the pair is written).
namespace TarvoSidebarRules {

// The design icon of a page's row; the internal pages have none.
std::optional<QString> designIconName(TarvoPage page);
// "Studio" for the Studio row; every other row shows the page title.
QString navLabel(TarvoPage page, InterfaceLanguage language);

// The profile name trimmed, else the account's preferred name trimmed, else "Guest" for a guest
// or no session and "Account" for an account signed in that gives no name.
QString displayName(const QString& profileName, const std::optional<QString>& preferredProfileName, bool signedIn,
    InterfaceLanguage language);
// "Welcome to Venkal" without a session or for a guest; "Welcome back" without a profile name;
// else "Hey, <name>". Never the account's own name.
QString dashboardGreetingTitle(bool hasSession, bool isGuest, const QString& profileName, InterfaceLanguage language);
// The header's title: the greeting on the Home page, the page title elsewhere.
QString pageHeaderTitle(TarvoPage page, InterfaceLanguage language, const QString& greeting);
// Settings and About have no page header.
bool hasPageHeader(TarvoPage page);

// The account status dot for the palette current now.
QColor statusDotColour(bool isBusyOrRecording);

// A guest or no account opens the sign-in method dialog; an account shows the Settings page
// unless it is already selected.
TarvoAccountEntryAction accountEntryAction(bool hasSession, bool isGuest, TarvoPage selectedPage);

// The divider's press-to-release movement: within 4 points both ways it is a click that
// toggles; beyond 24 points left an unfolded sidebar folds, beyond 24 right a folded one
// unfolds; anything else changes nothing. The new folded state.
bool collapsedAfterDividerGesture(bool isCollapsed, QPointF translation);
inline constexpr qreal dividerClickTolerance = 4.0;
inline constexpr qreal dividerDragThreshold = 24.0;
// The hit area reaches this far beyond the 1-point line on every edge.
inline constexpr qreal dividerHitOutset = 10.0;

QString dividerAccessibilityLabel(bool isCollapsed, InterfaceLanguage language);

}  // namespace TarvoSidebarRules

}  // namespace venkal
