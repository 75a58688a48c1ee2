#pragma once

namespace venkal::XDisplayCheck {

// Whether the X display the program would use can be opened, checked before the application
// object exists: Qt's X11 platform otherwise aborts with advice to reinstall. Says why on
// stderr when it cannot. A platform other than X11 chosen explicitly is left to Qt (true).
bool canOpenDisplay(int argc, char** argv);

}  // namespace venkal::XDisplayCheck
