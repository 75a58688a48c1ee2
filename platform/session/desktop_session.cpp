#include "platform/session/desktop_session.h"

namespace venkal {

DesktopSession::~DesktopSession() = default;

std::optional<std::uint64_t> DesktopSession::heldModifierFlags()
{
    return std::nullopt;
}

QCoro::Task<bool> DesktopSession::activateApplication(RunningApplication)
{
    co_return false;
}

} // namespace venkal
