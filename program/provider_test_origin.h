#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace venkal {

// An internal test run may put every web provider's API (Notion, Todoist, Flomo, Gmail, Google
// Calendar) at a loopback fake of its own, handed in an environment variable as the test
// backend's origin is. The variable is honoured only in internal test mode and only in a build
// whose own test backend is a loopback origin (the test configuration), and only in the exact
// form "http://127.0.0.1:<port>": a release build's provider requests never follow a variable
// from outside, whatever its mode.
namespace provider_test_origin {

inline constexpr const char* variable = "VENKAL_TEST_PROVIDER_ORIGIN";

// The origin to use, from the variable's value (none when unset), or none.
std::optional<QUrl> effective(
    const std::optional<QString>& handed, bool internalTestMode, const QString& buildTestBackendOrigin);

// Reads the variable under this process's mode and build and, when it stands, moves every web
// provider to it. Run once at start-up, before anything asks a provider.
void applyFromEnvironment();

} // namespace provider_test_origin

} // namespace venkal
