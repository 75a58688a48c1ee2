#include "platform/system/process/heap_release.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A sanitizer brings an allocator of its own in place of glibc's, whose arenas then hold
// nothing: its tunables change nothing, and trimming them is not only useless but unsafe. glibc
// sets up its arenas lazily, flagging them ready before they are, so two threads whose trims
// are the process's first use of glibc's allocator can walk a half-made arena (the sanitizer
// build's history claims, trimmed on pooled threads, crashed that way).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VENKAL_ALLOCATOR_REPLACED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) \
    || __has_feature(hwaddress_sanitizer)
#define VENKAL_ALLOCATOR_REPLACED 1
#endif
#endif
#if defined(__GLIBC__) && !defined(VENKAL_ALLOCATOR_REPLACED)
#define VENKAL_GLIBC_ALLOCATOR 1
#endif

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
