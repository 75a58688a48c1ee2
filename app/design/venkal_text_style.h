#pragma once

#include "app/design/venkal_type_token.h"

#include <optional>

namespace venkal {

// The named text roles of the views, in their declared order.
enum class VenkalTextStyle {
    hero,
    pageTitle,
    detailTitle,
    emptyStateTitle,
    sectionTitle,
    homeSectionTitle,
    activityTitle,
    homeMetric,
    cardTitle,
    overlayTitle,
    agentTitle,
    dashboardCardTitle,
    studioSectionTitle,
    studioAgentTitle,
    studioAgentTag,
    studioAgentUsage,
    studioAgentDescription,
    studioAgentFooter,
    body,
    bodyStrong,
    meta,
    caption,
    chip,
    filterControl,
    bannerDetail,
    aboutRowDetail,
    nav,
    metric,
};

// None only for overlayTitle and metric, which have fixed sizes of their own.
std::optional<VenkalTypeToken> scaleToken(VenkalTextStyle style);
// sans for overlayTitle and studioAgentTag through nav; serif otherwise. A sans style set on a
// serif token (bodyStrong, filterControl) still renders in Figtree.
VenkalTypefaceRole typefaceRole(VenkalTextStyle style);

} // namespace venkal
