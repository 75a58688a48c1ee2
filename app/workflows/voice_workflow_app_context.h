#pragma once

#include "app/storage/ordered_json_writer.h"

#include <QString>

#include <optional>

namespace venkal {

struct RunningApplication;

// The application in front when the request was spoken. Only ever sent. A plain value of the
// hub's, since a content action handed to planning carries it too.
struct VoiceWorkflowAppContext {
    std::optional<QString> appName;
    // The desktop-file id of the frontmost application, else its WM_CLASS.
    std::optional<QString> appBundleIdentifier;
    std::optional<QString> windowTitle;

    // The context of the application the frontmost-application lookup reports, whose bundle
    // identifier is already the desktop-file id where one is known, else the window class.
    static VoiceWorkflowAppContext frontmost(const RunningApplication& application, const std::optional<QString>& windowTitle = {});

    bool operator==(const VoiceWorkflowAppContext&) const = default;
    OrderedJsonObject encode() const;
};

} // namespace venkal
