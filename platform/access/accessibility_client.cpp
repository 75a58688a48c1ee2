#include "platform/access/accessibility_client.h"

namespace venkal {

AccessibilityClient::~AccessibilityClient() = default;

AccessibilityReply AccessibilityClient::processIdentifier(const AccessibilityElement&, Timeout)
{
    return AccessibilityReply::unsupported();
}

} // namespace venkal
