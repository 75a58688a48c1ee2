#include "platform/accessibility_client.h"

namespace venkal {

AccessibilityClient::~AccessibilityClient() = default;

} // namespace venkal
