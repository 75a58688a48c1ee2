#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace venkal {

// An application process on the desktop, as the frontmost-application lookup reports it.
struct RunningApplication {
    qint64 processIdentifier = 0;
    // The desktop-file id where one is known, else the window class.
    std::optional<QString> bundleIdentifier;

    bool operator==(const RunningApplication&) const = default;
};

} // namespace venkal
