#pragma once

// What the end-to-end benchmarks share besides their spans: how many runs they make, the median
// of their runs and the bench's own fixed waits, named, so that a reader sees what no span includes.

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace venkal::bench {

// How many runs a bench makes: VENKAL_E2E_RUNS, else 20.
inline int runs()
{
    return qEnvironmentVariableIsSet("VENKAL_E2E_RUNS") ? qEnvironmentVariableIntValue("VENKAL_E2E_RUNS") : 20;
}

// -1 for no runs.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct FixedWait {
    const char* name;
    int milliseconds;
};

// "fixed waits of the bench (<why none adds to a span>):", then one line a wait.
inline void printFixedWaits(const char* whyOutsideTheSpans, std::initializer_list<FixedWait> waits)
{
    std::printf("fixed waits of the bench (%s):\n", whyOutsideTheSpans);
    for (const FixedWait& wait : waits)
        std::printf("  %5d ms %s\n", wait.milliseconds, wait.name);
}

} // namespace venkal::bench
