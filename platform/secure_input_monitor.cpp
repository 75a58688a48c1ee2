#include "platform/secure_input_monitor.h"

namespace venkal {

SecureInputMonitor::~SecureInputMonitor() = default;

} // namespace venkal
