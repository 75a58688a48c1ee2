#pragma once

// Counts the runs of text Qt shapes. Every run Qt lays out goes through the text shaper's one
// entry point; the definition below, in the test program, comes first for Qt's calls: it counts
// each and hands it to the shaper's. Included by one source of a test program (it defines the
// entry point), read through shapedTextRuns().

#include <dlfcn.h>

#include <atomic>

namespace venkal::testing {

inline std::atomic<int>& shapedTextRunCount()
{
    static std::atomic<int> count { 0 };
    return count;
}

// The runs shaped so far in the process.
inline int shapedTextRuns()
{
    return shapedTextRunCount().load();
}

}  // namespace venkal::testing

extern "C" __attribute__((visibility("default"))) int hb_shape_full(
    void* font, void* buffer, const void* features, unsigned int featureCount, const char* const* shapers)
{
    using Shape = int (*)(void*, void*, const void*, unsigned int, const char* const*);
    static const auto library = reinterpret_cast<Shape>(::dlsym(RTLD_NEXT, "hb_shape_full"));
    ++venkal::testing::shapedTextRunCount();
    return library ? library(font, buffer, features, featureCount, shapers) : 0;
}
