#pragma once

#include "platform/system/tasks/helper_process.h"

#include <cstdint>
#include <optional>

namespace venkal {

// The application's side of the clipboard helper program (HelperProcess: found beside the
// program, run for one read, its output collected under a byte limit and a time-out, always
// reaped). Blocks the calling thread: run it inside a BoundedInputReadCoordinator read.
class ClipboardReadProcess : public HelperProcess {
public:
    ClipboardReadProcess() = delete;

    // The reply byte limits of the two reads.
    static constexpr std::int64_t clipboardReplyByteLimit = 135'266'304;
    static constexpr std::int64_t focusedApplicationReplyByteLimit = 1'024;
    static constexpr double focusedApplicationTimeoutSeconds = 0.75;

    // The clipboard helper beside this program's executable; none when that cannot be found.
    static std::optional<QString> helperExecutablePath();

    // The process that holds the keyboard focus, read by the helper: none unless it answers
    // with an id of 1 or more.
    static std::optional<std::int32_t> focusedProcessID();
};

} // namespace venkal
