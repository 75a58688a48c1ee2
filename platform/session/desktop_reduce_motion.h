#pragma once

namespace venkal {

// The desktop's animation switch ("enable-animations" of the GNOME interface settings), read
// by a child process off the GUI thread's critical path: until the first answer, and where the
// desktop has no such switch, animations stay on. GUI thread.
namespace DesktopReduceMotion {

// Whether the desktop asks for reduced motion now (the panels then drop their animations).
bool isOn();
// Starts one read; the answer replaces the cached value when it arrives. Harmless to call again.
void refresh();
// Tests and still pictures.
void setForTesting(bool on);
// "false" (animations off) turns reduce motion on; anything else leaves it off.
bool fromSetting(const char* output);

} // namespace DesktopReduceMotion

} // namespace venkal
