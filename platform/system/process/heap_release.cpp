#include "platform/system/process/heap_release.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under a sanitizer's allocator glibc's tunables change nothing, and trimming its arenas is not
// only useless but unsafe: glibc sets them up lazily, flagging them ready before they are, so two
// threads whose trims are the process's first use of glibc's allocator can walk a half-made
// arena (the sanitizer build's history claims, trimmed on pooled threads, crashed that way).

namespace venkal {

bool HeapRelease::configure()
{
#if defined(VENKAL_GLIBC_ALLOCATOR)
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
#if defined(VENKAL_GLIBC_ALLOCATOR)
    return ::malloc_trim(0) == 1;
#else
    return false;
#endif
}

} // namespace venkal
