// Parsing and writing a 10 MB JSON document of nested records and arrays, the shape of a large
// cloud-drive listing. Goals: parse at 50 MB/s or more, write at 100 MB/s or more. Sizes count
// characters (the document is mostly ASCII, so about as many UTF-8 bytes). Each is run once untimed
// first, then five times; the median counts.
//
// The written text is 40 MB of wide characters, above the largest size glibc takes from its heap:
// each write gets it freshly mapped and returns it on free, so each run pays the kernel's zeroing
// of 40 MB of new pages besides the writing, as the program does (it keeps glibc's defaults; on a
// loaded virtual machine that zeroing takes from 30 to 100 ms). The page faults of each run are
// printed beside the figure.
#include "rest/JSONParser.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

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

void JsonParse(benchmark::State& state)
{
    const std::wstring& text = document();
    cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
    // Untimed: the first parse after the document was built sorted the millions of small blocks
    // the building freed, and took 15 times as long as the ones after it.
    parser->parse(text.c_str());
    for (auto _ : state) {
        cpplib::TCRefPtr<cpprestlib::Value> tree = parser->parse(text.c_str());
        benchmark::DoNotOptimize(tree.get());
        state.PauseTiming(); // freeing the tree is not parsing
        tree = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

long minorPageFaults()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void JsonWrite(benchmark::State& state)
{
    cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
    const cpplib::TCRefPtr<cpprestlib::Value> tree = parser->parse(document().c_str());
    size_t written = tree->toJSON().size(); // untimed, as for the parse
    const long faultsBefore = minorPageFaults();
    for (auto _ : state) {
        const std::wstring text = tree->toJSON();
        written = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
    state.counters["page_faults"] =
        benchmark::Counter(double(minorPageFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(JsonParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(JsonWrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
