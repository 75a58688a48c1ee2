#include "app/design/venkal_text_style.h"

namespace venkal {

std::optional<VenkalTypeToken> scaleToken(VenkalTextStyle style)
{
    using S = VenkalTextStyle;
    using T = VenkalTypeToken;
    switch (style) {
    case S::hero:
        return T::display;
    case S::pageTitle:
    case S::detailTitle:
    case S::homeSectionTitle:
    case S::studioSectionTitle:
        return T::headline;
    case S::emptyStateTitle:
    case S::studioAgentTitle:
        return T::titleLarge;
    case S::sectionTitle:
    case S::activityTitle:
    case S::cardTitle:
    case S::bodyStrong:
    case S::filterControl:
        return T::titleSmall;
    case S::homeMetric:
        return T::headlineLarge;
    case S::agentTitle:
    case S::dashboardCardTitle:
        return T::title;
    case S::studioAgentTag:
    case S::chip:
        return T::overline;
    case S::studioAgentUsage:
    case S::studioAgentFooter:
    case S::meta:
    case S::caption:
        return T::label;
    case S::studioAgentDescription:
    case S::aboutRowDetail:
        return T::bodySmall;
    case S::body:
    case S::bannerDetail:
        return T::bodyDefault;
    case S::nav:
        return T::navigation;
    case S::overlayTitle:
    case S::metric:
        return std::nullopt;
    }
    return std::nullopt;
}

VenkalTypefaceRole typefaceRole(VenkalTextStyle style)
{
    if (style == VenkalTextStyle::overlayTitle)
        return VenkalTypefaceRole::sans;
    const int index = int(style);
    return index >= int(VenkalTextStyle::studioAgentTag) && index <= int(VenkalTextStyle::nav)
        ? VenkalTypefaceRole::sans
        : VenkalTypefaceRole::serif;
}

} // namespace venkal
