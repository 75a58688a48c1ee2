#pragma once

#include <QString>

namespace venkal {

class AppState;
enum class InterfaceLanguage;

// Whether a Smart Actions panel's shortcut is refused because a recording holds the
// microphone: a benchmark recording says so on the status line; a recording in progress also
// records the error and shows it on the status panel. Shared by every panel's toggle.
bool refusedWhileRecording(AppState& hub, InterfaceLanguage language, const QString& assistantName);

} // namespace venkal
