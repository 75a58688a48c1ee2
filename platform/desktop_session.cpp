#include "platform/desktop_session.h"

namespace venkal {

DesktopSession::~DesktopSession() = default;

} // namespace venkal
