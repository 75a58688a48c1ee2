#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace venkal::bench {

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
// program's exit status: 1 when a case ended with an error or none was selected.
inline int runSpecifiedBenchmarks()
{
    FailureWatchingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    return ran == 0 || reporter.failed() ? 1 : 0;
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
