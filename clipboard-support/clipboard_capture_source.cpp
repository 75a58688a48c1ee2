#include "clipboard-support/clipboard_capture_source.h"

#include <ctime>

namespace venkal {

ClipboardCaptureSource::~ClipboardCaptureSource() = default;

double ClipboardCaptureSource::uptimeSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace venkal
