// A benchmark whose bound is passed in the repetitions VENKAL_PROBE_BREACH names (1-based, comma
// separated; "all" for every one), as a marginal leak passes its bound in some repetitions only.
// bench_status_check.cmake runs it under the figures' flags and judges its exit.

#include "bench/bench_status.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

bool breachesInRepetition(int repetition)
{
    const char* listed = std::getenv("VENKAL_PROBE_BREACH");
    if (!listed)
        return false;
    const std::string list(listed);
    if (list == "all")
        return true;
    std::set<int> chosen;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
        chosen.insert(std::atoi(item.c_str()));
    return chosen.count(repetition) != 0;
}

// The library calls a case once per repetition when its iterations are fixed.
int nextRepetition()
{
    static int done = 0;
    return ++done;
}

void BM_BoundCheckedAfterTheLoop(benchmark::State& state)
{
    const int repetition = nextRepetition();
    for (auto _ : state)
        benchmark::DoNotOptimize(repetition);
    if (breachesInRepetition(repetition))
        venkal::bench::failCase("planted: the memory grew past its bound in repetition " + std::to_string(repetition));
}
BENCHMARK(BM_BoundCheckedAfterTheLoop)->Iterations(10);

void BM_StepThatNeverHappens(benchmark::State& state)
{
    const int repetition = nextRepetition();
    int done = 0;
    for (auto _ : state) {
        if (++done == 5 && breachesInRepetition(repetition))
            venkal::bench::failCase("planted: the step never happened in repetition " + std::to_string(repetition));
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_StepThatNeverHappens)->Iterations(10);

} // namespace

VENKAL_BENCHMARK_MAIN();
