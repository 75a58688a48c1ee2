#include "platform/access/accessibility_client.h"

namespace venkal {

AccessibilityReadMemo::~AccessibilityReadMemo() = default;

AccessibilityClient::~AccessibilityClient() = default;

std::unique_ptr<AccessibilityReadMemo> AccessibilityClient::openReadMemo()
{
    return nullptr;
}

AccessibilityReply AccessibilityClient::processIdentifier(const AccessibilityElement&, Timeout)
{
    return AccessibilityReply::unsupported();
}

AccessibilityReply AccessibilityClient::copyParameterizedAttributeValue(
    const AccessibilityElement&, const QString&, const AccessibilityValue&, Timeout)
{
    return AccessibilityReply::unsupported();
}

} // namespace venkal
