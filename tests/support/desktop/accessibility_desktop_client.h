#pragma once

#include "platform/linux/atspi/atspi_accessibility_client.h"

#include <QString>

#include <memory>

namespace venkal::testing {

class TestDesktop;

// An accessibility client of a test desktop, as the program would make one on a user's
// desktop: the accessibility bus found through the desktop's session bus, the keyboard focus
// read from the desktop's X server. nullptr, with the reason in `error`, when there is none.
std::shared_ptr<AtspiAccessibilityClient> connectAccessibilityClient(const TestDesktop& desktop, QString* error);
// The same with options of the test's own (their focused process is the desktop's).
std::shared_ptr<AtspiAccessibilityClient> connectAccessibilityClient(
    const TestDesktop& desktop, AtspiAccessibilityClient::Options options, QString* error);
// The same from the desktop's session bus address and display alone (a child process of the
// test on a desktop its parent made).
std::shared_ptr<AtspiAccessibilityClient> connectAccessibilityClient(
    const QString& sessionBusAddress, const QByteArray& displayName, AtspiAccessibilityClient::Options options, QString* error);

} // namespace venkal::testing
