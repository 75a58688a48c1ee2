#include "platform/session/machine_sleep_notices.h"

namespace venkal {

MachineSleepNotices::~MachineSleepNotices() = default;

} // namespace venkal
