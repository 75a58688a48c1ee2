#include "platform/system/process/core_dump_guard.h"

#include <sys/prctl.h>

namespace venkal {

bool CoreDumpGuard::forbidCoreDumps()
{
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && !isDumpable();
}

bool CoreDumpGuard::isDumpable()
{
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
}

} // namespace venkal
