#pragma once

#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace venkal::testing {

// A test of where an answer shows runs where the person may have no tray (GNOME without an
// extension): on the test's private session bus nobody watches for tray items and the X server
// has no tray, so the tray's status line cannot be what the test sees. A desktop that does offer
// one fails the test instead of letting it pass for the wrong reason.
inline ::testing::AssertionResult desktopHasNoTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "this desktop offers a tray; run the test on its private session bus "
                                            "(dbus-run-session) and display";
}

} // namespace venkal::testing
