#include "platform/system/heap_release.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// GCC names the address sanitizer by a macro, clang by a feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VENKAL_HEAP_TEST_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VENKAL_HEAP_TEST_UNDER_ADDRESS_SANITIZER
#define VENKAL_HEAP_TEST_UNDER_ADDRESS_SANITIZER 0
#endif

namespace venkal {
namespace {

// glibc raises its mapping threshold to the size of each mapped block freed, so after one
// large read the next reads' megabytes came from (and stayed in) its arenas. Configured, a
// block of 4 MiB and more stays a mapping of its own whatever was freed before, and freeing it
// gives its memory back. Own process: the setting is the whole process's.
TEST(HeapReleaseOwnProcess, LargeBlocksStayMappingsOfTheirOwnAfterLargerOnesWereFreed)
{
#if defined(__SANITIZE_ADDRESS__) || VENKAL_HEAP_TEST_UNDER_ADDRESS_SANITIZER || !defined(__GLIBC__)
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

} // namespace
} // namespace venkal
