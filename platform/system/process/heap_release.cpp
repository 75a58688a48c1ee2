#include "platform/system/process/heap_release.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace venkal {

bool HeapRelease::configure()
{
#if defined(__GLIBC__)
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if ((tunables && std::strstr(tunables, "glibc.malloc.") != nullptr) || std::getenv("MALLOC_ARENA_MAX"))
        return false;
    // Setting either threshold also ends glibc's raising of both.
    const bool mapped = ::mallopt(M_MMAP_THRESHOLD, int(mappedBlockBytes)) == 1;
    const bool trimmed = ::mallopt(M_TRIM_THRESHOLD, int(trimmedTopBytes)) == 1;
    const bool arenas = ::mallopt(M_ARENA_MAX, arenaCount) == 1;
    return mapped && trimmed && arenas;
#else
    return false;
#endif
}

bool HeapRelease::releaseFreePages()
{
#if defined(__GLIBC__)
    return ::malloc_trim(0) == 1;
#else
    return false;
#endif
}

} // namespace venkal
