#include "platform/lifecycle_notices.h"

namespace venkal {

LifecycleNotices::~LifecycleNotices() = default;

} // namespace venkal
