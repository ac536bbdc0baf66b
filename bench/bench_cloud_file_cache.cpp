// Comparing a cloud account's listing of 1,000 files with 1,000 known ones, once identical and
// once with 1 % new versions. Goal: 20 ms or less each. The cache works in memory (no folder), as
// the cloud caches use it.
#include "base/PlatformFactory.h"
#include "synclocations/filecache/CloudFileCache.h"

#include <benchmark/benchmark.h>

namespace {

using cpplib::TCRefPtr;

TCRefPtr<cpprestlib::Value> listing(int changedEvery)
{
    TCRefPtr<cpprestlib::Value> entries = Sync::CloudFileCache::beginListing();
    for (int i = 0; i < 1000; ++i) {
        const std::wstring id = L"0123456789ABCDEF!" + std::to_wstring(i);
        const std::wstring version =
            L"\"{" + id + L"}," + (changedEvery && i % changedEvery == 0 ? L"2" : L"1") + L"\"";
        Sync::CloudFileCache::addListingEntry(entries, L"Wallet " + std::to_wstring(i) + L".cwlt", &id, &version);
    }
    return entries;
}

void commit(benchmark::State& state, int changedEvery)
{
    const TCRefPtr<cpprestlib::Value> known = listing(0);
    for (auto _ : state) {
        state.PauseTiming();
        TCRefPtr<Sync::CloudFileCache> cache(new Sync::CloudFileCache(GetPlatform(), nullptr));
        cache->commitListing(known);
        const TCRefPtr<cpprestlib::Value> listed = listing(changedEvery);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache->commitListing(listed));
    }
}

void CommitListingIdentical(benchmark::State& state) { commit(state, 0); }
void CommitListingOnePercentChanged(benchmark::State& state) { commit(state, 100); }

} // namespace

BENCHMARK(CommitListingIdentical)->Unit(benchmark::kMillisecond);
BENCHMARK(CommitListingOnePercentChanged)->Unit(benchmark::kMillisecond);
