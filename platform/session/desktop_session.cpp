#include "platform/session/desktop_session.h"

namespace venkal {

DesktopSession::~DesktopSession() = default;

std::optional<std::uint64_t> DesktopSession::heldModifierFlags()
{
    return std::nullopt;
}

} // namespace venkal
