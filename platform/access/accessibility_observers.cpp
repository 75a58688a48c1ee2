#include "platform/access/accessibility_observers.h"

namespace venkal {

AccessibilityObserver::~AccessibilityObserver() = default;
AccessibilityObservation::~AccessibilityObservation() = default;
AccessibilityObservers::~AccessibilityObservers() = default;

} // namespace venkal
