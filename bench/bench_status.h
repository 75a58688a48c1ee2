#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace venkal::bench {

// What failCase throws; runSpecifiedBenchmarks catches it.
class CaseFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The case gives no figure: a bound it checks was passed, or what it measures never happened.
// The library's own error (State::SkipWithError) is lost once it repeats a case, as every row of
// the figures' table does: with aggregates only it builds them from the other repetitions and
// never hands the failed run to a reporter, and when the first repetition failed it crashes
// building them. So the failure leaves the library at once, unwinding the case (its desktop,
// helpers and files end with it), and the program ends with the message and a failing status;
// the cases after it are not run.
[[noreturn]] inline void failCase(const std::string& why)
{
    throw CaseFailed(why);
}

// A case that ends with an error (a bound it checks was passed, or what it measures never
// happened) prints its message and no figure; the program must then end with a failing
// status too, or a script or a person running the table reads the breach as a pass.
class FailureWatchingReporter : public benchmark::BenchmarkReporter {
public:
    explicit FailureWatchingReporter(benchmark::BenchmarkReporter* shown)
        : m_shown(shown)
    {
    }

    bool ReportContext(const Context& context) override
    {
        m_shown->SetOutputStream(&GetOutputStream());
        m_shown->SetErrorStream(&GetErrorStream());
        return m_shown->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_failed = m_failed || run.error_occurred;
        m_shown->ReportRuns(runs);
    }

    void Finalize() override { m_shown->Finalize(); }

    bool failed() const { return m_failed; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_shown;
    bool m_failed = false;
};

// Runs the cases the command line selected, shown as the library shows them, and answers the
// program's exit status: 1 when a case failed (failCase) or ended with an error, or none was
// selected.
inline int runSpecifiedBenchmarks()
{
    FailureWatchingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    try {
        const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
        return ran == 0 || reporter.failed() ? 1 : 0;
    } catch (const CaseFailed& failure) {
        std::cout.flush();
        std::cerr << "ERROR: " << failure.what() << "\n"
                  << "A case failed; the cases after it were not run.\n";
        return 1;
    }
}

} // namespace venkal::bench

// BENCHMARK_MAIN(), with the failing status of runSpecifiedBenchmarks().
#define VENKAL_BENCHMARK_MAIN()                                                                    \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                    \
            return 1;                                                                              \
        const int status = venkal::bench::runSpecifiedBenchmarks();                               \
        benchmark::Shutdown();                                                                     \
        return status;                                                                             \
    }                                                                                              \
    static_assert(true, "")
