#include "platform/linux/atspi/atspi_popup_stand_in.h"

#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/atspi/atspi_role_table.h"

namespace venkal {
namespace {

// Not a path any toolkit's bridge uses, so it cannot name a real element.
const QString kPopupStandInPrefix = QStringLiteral("/org/venkal/popup/");

AtspiStateSet popupStandInStates()
{
    AtspiStateSet states;
    for (const int state : { int(AtspiRoleTable::stateEnabled), int(AtspiRoleTable::stateSensitive),
             int(AtspiRoleTable::stateFocusable), int(AtspiRoleTable::stateFocused), int(AtspiRoleTable::stateShowing) })
        states.low |= 1U << state;
    return states;
}

} // namespace

AccessibilityElement AtspiPopupStandIn::element(const QString& busName, uint32_t window)
{
    return AccessibilityElement { busName, kPopupStandInPrefix + QString::number(window, 16) };
}

bool AtspiPopupStandIn::isStandIn(const AccessibilityElement& element)
{
    return element.path.startsWith(kPopupStandInPrefix);
}

AccessibilityReply AtspiPopupStandIn::read(const AccessibilityElement& element, const QString& attribute)
{
    // The role through the table, as a popup menu on the bus would read.
    const AtspiRoleTable::RoleNames names = AtspiRoleTable::roleNames(AtspiRoleTable::rolePopupMenu, {});
    if (attribute == QLatin1String("AXRole"))
        return AccessibilityReply::of(names.role);
    if (attribute == QLatin1String("AXSubrole"))
        return names.subrole.isEmpty() ? AccessibilityReply::noValue() : AccessibilityReply::of(names.subrole);
    if (attribute == QLatin1String("AXParent"))
        return AccessibilityReply::of(AccessibilityElement { element.busName, AtspiAccessibilityClient::applicationRootPath });
    if (attribute == QLatin1String("AXWindow") || attribute == QLatin1String("AXTopLevelUIElement"))
        return AccessibilityReply::of(element);
    if (attribute == QLatin1String("AXChildren") || attribute == QLatin1String("AXVisibleChildren"))
        return AccessibilityReply::of(AccessibilityValue::List {});
    if (attribute == QLatin1String("AXTitle") || attribute == QLatin1String("AXDescription")
        || attribute == QLatin1String("AXIdentifier") || attribute == QLatin1String("AXRoleDescription")
        || attribute == QLatin1String("AXPlaceholderValue"))
        return AccessibilityReply::noValue();
    if (const std::optional<bool> flag = AtspiRoleTable::stateAttribute(attribute, popupStandInStates()))
        return AccessibilityReply::of(*flag);
    return AccessibilityReply::unsupported();
}

} // namespace venkal
