#include "platform/session/machine_sleep_notices.h"

namespace venkal {

MachineSleepNotices::~MachineSleepNotices() = default;

} // namespace venkal

#include "moc_machine_sleep_notices.cpp"
