#pragma once

#include <QString>

namespace venkal {

enum class WritebackFixtureLaunchResult { launched, unavailable, failed };

// Opens the writeback test fixture application from the internal Diagnostics page: the bundle
// folder "~/Applications/Venkal Writeback Fixture.app", whose executable
// "venkal-writeback-fixture" is started on this desktop.
namespace WritebackFixtureLauncher {

QString bundlePath();
WritebackFixtureLaunchResult launch();

} // namespace WritebackFixtureLauncher

} // namespace venkal
