#pragma once

#include <QString>

#include <memory>

namespace venkal {
class AtspiAccessibilityClient;
}

namespace venkal::testing {

class TestDesktop;

// An accessibility client of a test desktop, as the program would make one on a user's
// desktop: the accessibility bus found through the desktop's session bus, the keyboard focus
// read from the desktop's X server. nullptr, with the reason in `error`, when there is none.
std::shared_ptr<AtspiAccessibilityClient> connectAccessibilityClient(const TestDesktop& desktop, QString* error);

} // namespace venkal::testing
