#pragma once

#include <cstddef>

// VENKAL_GLIBC_ALLOCATOR: the process allocates with glibc's allocator. A sanitizer brings one
// of its own in place of glibc's, whose arenas then hold nothing (GCC names the sanitizers by
// macros, clang by features).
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

// How this process's allocator gives memory back after large reads. glibc serves blocks below
// a threshold from its arenas and keeps what is freed there for reuse; each time a large block
// it had mapped on its own is freed, it raises that threshold to the block's size (up to
// 32 MiB) and the trim threshold to twice that. From then on the megabytes a finished read
// passed through (a clipboard of megabytes, a 4 MiB field's text and the D-Bus message it came
// in) were served from, and stayed in, the arenas of the threads that read them: 15-40 MB a
// read, resident for good (the tops of thread arenas are never trimmed by malloc_trim). Fixed
// thresholds keep every block of 4 MiB and more a mapping of its own, given back when freed,
// and hand an arena's free top back once it passes 8 MiB.
// glibc also gives each new thread that allocates an arena of its own, up to eight per core:
// the program's dozen threads allocate little and rarely at once, yet each arena keeps its own
// free pages and its own part-used pages (0.4 MiB of the start's resident memory for the
// threads' eight arenas; a second arena that all threads shared still held 1 MiB resident at
// 10 s, most of it the interface texts' and the theme fonts' builders of the start, for
// 0.65 MiB of live blocks). One arena serves every thread: small blocks come from each thread's
// own cache without the lock, and the main arena's top is the one that is trimmed.
struct HeapRelease {
    static constexpr std::size_t mappedBlockBytes = std::size_t(4) * 1024 * 1024;
    static constexpr std::size_t trimmedTopBytes = std::size_t(8) * 1024 * 1024;
    static constexpr int arenaCount = 1;

    // Sets both thresholds and the arena count, once, at program start (before other threads
    // allocate). Nothing is changed when a person set the allocator's own tunables
    // (GLIBC_TUNABLES naming glibc.malloc, MALLOC_ARENA_MAX) or the allocator is not glibc's.
    // True when all three were set.
    static bool configure();

    // Gives back every whole free page of every arena (glibc's malloc_trim), once the
    // start-up is over: the window's first pictures, the font and keymap tables are built
    // from large transient blocks whose free space stays below the trim threshold and would
    // otherwise stay resident for good. Safe from any thread. True when memory was given back;
    // under a sanitizer's allocator, which leaves glibc's arenas unused, nothing is done.
    static bool releaseFreePages();
};

} // namespace venkal
