#include "platform/access/permission_probe.h"

namespace venkal {

PermissionProbe::~PermissionProbe() = default;

} // namespace venkal
