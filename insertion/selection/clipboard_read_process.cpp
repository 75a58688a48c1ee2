#include "insertion/selection/clipboard_read_process.h"

#include "clipboard-support/clipboard_read_reply.h"

namespace venkal {

std::optional<QString> ClipboardReadProcess::helperExecutablePath()
{
    return besideProgram(ClipboardReadReply::executableName);
}

std::optional<std::int32_t> ClipboardReadProcess::focusedProcessID()
{
    const std::optional<QString> helper = helperExecutablePath();
    if (!helper)
        return std::nullopt;
    const std::optional<FocusedApplicationReadReply> reply = read<FocusedApplicationReadReply>(
        {QLatin1String(FocusedApplicationReadReply::argument)}, *helper, focusedApplicationTimeoutSeconds, focusedApplicationReplyByteLimit);
    if (!reply || !reply->processID || *reply->processID < 1)
        return std::nullopt;
    return reply->processID;
}

} // namespace venkal
