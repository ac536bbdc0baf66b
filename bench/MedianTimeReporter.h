#pragma once
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

// Keeps each benchmark's time (the median when repeated) and counters, so that a closing table can
// set one program's time beside another's.
class MedianTimeReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the library's own console output does.
    MedianTimeReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
                for (const auto& [name, counter] : run.counters)
                    counters[run.run_name.function_name][name] = counter.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // In the benchmark's own unit; 0 when it did not run.
    double time(const std::string& name) const
    {
        const auto found = times.find(name);
        return found == times.end() ? 0 : found->second;
    }
    double counter(const std::string& name, const std::string& counterName) const
    {
        const auto found = counters.find(name);
        if (found == counters.end())
            return 0;
        const auto value = found->second.find(counterName);
        return value == found->second.end() ? 0 : value->second;
    }

    std::map<std::string, double> times;
    std::map<std::string, std::map<std::string, double>> counters;
};
