// Parsing and writing a 10 MB JSON document of nested records and arrays, the shape of a large
// cloud-drive listing. Goals: parse at 50 MB/s or more, write at 100 MB/s or more. Sizes count
// characters (the document is mostly ASCII, so about as many UTF-8 bytes). Each repetition runs in
// a child process forked from the same state (see ChildFigures.h): one untimed run, then five timed
// ones; the median of nine repetitions counts.
//
// The written text is 40 MB of wide characters, above the largest size glibc takes from its heap:
// each write gets it freshly mapped and returns it on free, so each run pays the kernel's zeroing
// of 40 MB of new pages besides the writing, as the program does (it keeps glibc's defaults; on a
// virtual machine that zeroing takes from about 6 ms when it is quiet to 50 ms, with the memory
// traffic of whatever else runs: the write's figure is one of a quiet machine only). The page faults of each run and
// the kernel's milliseconds of it (system_ms, mostly that zeroing) are printed beside the figure.
#include "ChildFigures.h"

#include "rest/JSONParser.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

std::wstring makeDocument(size_t targetCharacters)
{
    std::wstring text = L"{\"kind\":\"drive#fileList\",\"items\":[";
    for (size_t i = 0; text.size() < targetCharacters; ++i) {
        const std::wstring n = std::to_wstring(i);
        if (i > 0)
            text += L',';
        text += L"{\"id\":\"0B" + n + L"xYzAbCdEfGh\",\"title\":\"Wallet \u00e9t\u00e9 " + n +
                L".cwlt\",\"mimeType\":\"application/octet-stream\",\"fileSize\":" +
                std::to_wstring(i * 7919 % 1000003) + L",\"version\":" + n + L",\"ratio\":" +
                std::to_wstring(i % 1000) + L".25e-1" +
                L",\"labels\":{\"starred\":false,\"hidden\":false,\"trashed\":" + (i % 2 ? L"true" : L"false") +
                L",\"restricted\":null},\"parents\":[{\"id\":\"root\",\"isRoot\":true},{\"id\":\"p" + n +
                L"\",\"isRoot\":false}],\"description\":\"line one\\nline \\\"two\\\" \\/ \\u00e9\\uD83D\\uDE00\"" +
                L",\"sizes\":[1,22,333,4444,55555,-6,0.5,1e3]}";
    }
    text += L"]}";
    return text;
}

const std::wstring& document()
{
    static const std::wstring text = makeDocument(10 * 1000 * 1000);
    return text;
}

constexpr int kTimedRuns = 5;
constexpr int kRepetitions = 9;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Hands the child's timed runs to the benchmark; false when the child failed.
bool report(benchmark::State& state, const std::vector<double>& seconds, const std::string& failure)
{
    if (seconds.empty()) {
        state.SkipWithError(failure.c_str());
        return false;
    }
    size_t run = 0;
    for (auto _ : state)
        state.SetIterationTime(seconds[run++]);
    return true;
}

void JsonParse(benchmark::State& state)
{
    const std::wstring& text = document(); // made before the fork: every child shares it
    std::string failure;
    const std::vector<double> seconds = figuresFromChild(
        kTimedRuns,
        [&text] {
            cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
            // Untimed: the first parse after the document was built sorted the millions of small
            // blocks the building freed, and took 15 times as long as the ones after it.
            parser->parse(text.c_str());
            std::vector<double> seconds;
            for (int run = 0; run < kTimedRuns; ++run) {
                const auto start = std::chrono::steady_clock::now();
                cpplib::TCRefPtr<cpprestlib::Value> tree = parser->parse(text.c_str());
                benchmark::DoNotOptimize(tree.get());
                seconds.push_back(secondsSince(start));
                tree = nullptr; // freeing the tree is not parsing
            }
            return seconds;
        },
        failure);
    if (report(state, seconds, failure))
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

rusage usageNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double systemSeconds(const rusage& usage)
{
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

void JsonWrite(benchmark::State& state)
{
    const std::wstring& text = document();
    std::string failure;
    // The seconds of each timed run, then the length written, and the page faults and the kernel's
    // seconds of them all.
    const std::vector<double> figures = figuresFromChild(
        kTimedRuns + 3,
        [&text] {
            cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
            const cpplib::TCRefPtr<cpprestlib::Value> tree = parser->parse(text.c_str());
            size_t written = tree->toJSON().size(); // untimed, as for the parse
            const rusage before = usageNow();
            std::vector<double> figures;
            for (int run = 0; run < kTimedRuns; ++run) {
                const auto start = std::chrono::steady_clock::now();
                const std::wstring json = tree->toJSON();
                written = json.size();
                benchmark::DoNotOptimize(json.data());
                figures.push_back(secondsSince(start));
            }
            figures.push_back(double(written));
            const rusage after = usageNow();
            figures.push_back(double(after.ru_minflt - before.ru_minflt));
            figures.push_back(systemSeconds(after) - systemSeconds(before));
            return figures;
        },
        failure);
    const std::vector<double> seconds(figures.begin(), figures.begin() + (figures.empty() ? 0 : kTimedRuns));
    if (!report(state, seconds, failure))
        return;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(figures[kTimedRuns]));
    state.counters["page_faults"] = figures[kTimedRuns + 1] / kTimedRuns;
    state.counters["system_ms"] = figures[kTimedRuns + 2] * 1000 / kTimedRuns;
}

} // namespace

BENCHMARK(JsonParse)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kTimedRuns)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(JsonWrite)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kTimedRuns)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
