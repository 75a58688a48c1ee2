#include "platform/session/lifecycle_notices.h"

namespace venkal {

LifecycleNotices::~LifecycleNotices() = default;

} // namespace venkal

#include "moc_lifecycle_notices.cpp"
