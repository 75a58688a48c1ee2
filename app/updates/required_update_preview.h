#pragma once

#include <QString>

namespace venkal {

class AppState;

// The internal test tools around the required-update state. Both do nothing at all unless
// internal test mode and the internal test interface are both on.
//
// Shows the blocking update state with made-up values (this version, "9.9.9-test", the
// download page), says so on the status line and logs "diagnostics_preview_opened"; no
// "app_force_update_required" and no update check.
void presentDiagnosticsRequiredUpdatePreview(AppState& hub, const QString& source);
// Ends the update state (a real verdict too), says so and logs "diagnostics_preview_cleared".
void clearDiagnosticsRequiredUpdatePreview(AppState& hub, const QString& source);

} // namespace venkal
