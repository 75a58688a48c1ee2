#include "platform/system/process/heap_release.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace venkal {
namespace {

// The program gives pages back on pooled threads (each claim of the dictation history starts
// one), so two of those can be the process's first use of glibc's allocator at once. Under a
// sanitizer, whose allocator leaves glibc's unused, glibc then set its arenas up in one thread
// while the other walked them half made, and the process crashed. Own process: the first use
// must be the process's.
TEST(HeapReleaseOwnProcess, PagesGivenBackFromManyThreadsAtOnceAsTheAllocatorsFirstUse)
{
    constexpr int kThreads = 8;
    std::atomic<int> waiting { 0 };
    std::atomic<bool> go { false };
    std::atomic<int> returned { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            ++waiting;
            while (!go)
                std::this_thread::yield();
            static_cast<void>(HeapRelease::releaseFreePages());
            ++returned;
        });
    }
    while (waiting < kThreads)
        std::this_thread::yield();
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(returned, kThreads);
#if !defined(VENKAL_GLIBC_ALLOCATOR)
    EXPECT_FALSE(HeapRelease::releaseFreePages()) << "glibc's arenas hold nothing under the sanitizer's allocator";
#endif
}

// glibc raises its mapping threshold to the size of each mapped block freed, so after one
// large read the next reads' megabytes came from (and stayed in) its arenas. Configured, a
// block of 4 MiB and more stays a mapping of its own whatever was freed before, and freeing it
// gives its memory back. Own process: the setting is the whole process's.
TEST(HeapReleaseOwnProcess, LargeBlocksStayMappingsOfTheirOwnAfterLargerOnesWereFreed)
{
#if !defined(VENKAL_GLIBC_ALLOCATOR)
    GTEST_SKIP() << "glibc's allocator is not this build's (the sanitizer replaces it): run this test in a build without it";
#else
    ASSERT_TRUE(HeapRelease::configure());
    const auto mappedBytes = [] { return mallinfo2().hblkhd; };
    constexpr std::size_t kFreedFirst = std::size_t(12) * 1024 * 1024;
    constexpr std::size_t kReadAfter = std::size_t(6) * 1024 * 1024;
    void* first = std::malloc(kFreedFirst);
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, kFreedFirst);
    std::free(first);

    const std::size_t before = mappedBytes();
    void* after = std::malloc(kReadAfter);
    ASSERT_NE(after, nullptr);
    std::memset(after, 2, kReadAfter);
    EXPECT_GE(mappedBytes(), before + kReadAfter) << "a 6 MiB block came from an arena";
    std::free(after);
    EXPECT_EQ(mappedBytes(), before);
#endif
}

// Threads that allocate at once share the main thread's arena instead of each making its own
// (glibc's malloc_info lists one <heap> per arena): a second arena the threads shared kept a
// megabyte resident for some 650 KiB of their blocks. Own process: the setting is the whole
// process's, and arenas made before it stay.
TEST(HeapReleaseOwnProcess, ThreadsThatAllocateShareTheMainArena)
{
#if !defined(VENKAL_GLIBC_ALLOCATOR)
    GTEST_SKIP() << "glibc's allocator is not this build's (the sanitizer replaces it): run this test in a build without it";
#else
    ASSERT_TRUE(HeapRelease::configure());
    constexpr int kThreads = 8;
    std::atomic<int> holding { 0 };
    std::atomic<bool> release { false };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            // All hold a block at the same time, so none can take an arena another left
            // (volatile: a block nobody reads is otherwise never allocated).
            void* volatile block = std::malloc(1024);
            ++holding;
            while (!release)
                std::this_thread::yield();
            std::free(block);
        });
    }
    while (holding < kThreads)
        std::this_thread::yield();
    char* report = nullptr;
    std::size_t length = 0;
    FILE* stream = open_memstream(&report, &length);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(malloc_info(0, stream), 0);
    std::fclose(stream);
    const std::string info(report, length);
    std::free(report);
    release = true;
    for (auto& thread : threads)
        thread.join();
    int arenas = 0;
    for (std::size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1))
        ++arenas;
    EXPECT_EQ(arenas, 1) << info;
#endif
}

} // namespace
} // namespace venkal
