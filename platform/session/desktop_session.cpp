#include "platform/session/desktop_session.h"

namespace venkal {

DesktopSession::~DesktopSession() = default;

} // namespace venkal
