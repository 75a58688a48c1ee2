#include "platform/access/secure_input_monitor.h"

namespace venkal {

SecureInputMonitor::~SecureInputMonitor() = default;

} // namespace venkal

#include "moc_secure_input_monitor.cpp"
