#include "platform/input/pasteboard.h"

namespace venkal {

PasteboardOwner::~PasteboardOwner() = default;
SystemPasteboard::~SystemPasteboard() = default;

} // namespace venkal
