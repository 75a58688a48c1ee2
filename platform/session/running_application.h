#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace venkal {

// An application process on the desktop, as the frontmost-application lookup reports it.
struct RunningApplication {
    qint64 processIdentifier = 0;
    // The desktop-file id where one is known, else the window class.
    std::optional<QString> bundleIdentifier;
    // When the process started. With the pid it names one process: a pid the system gave to a
    // later process has another launch date.
    std::optional<QDateTime> launchDate;
    // The name the application shows (its window class's name where it gives no other).
    std::optional<QString> localizedName;

    bool operator==(const RunningApplication&) const = default;
};

} // namespace venkal
