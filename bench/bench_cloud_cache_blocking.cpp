// 200 blocking existence checks in a row, as the sync thread makes them, against the fake cloud
// services on 127.0.0.1: once answered from a fresh list (each still a job on the thread's loop,
// its result delivered after its starter) and once listing the application folder again each
// time. Goal: under 2 s for the 200; a wait that sat out its one-second slice would take minutes.
#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "rest/testing/FakeDriveServer.h"
#include "rest/testing/FakeGraphServer.h"
#include "rest/testing/FakeOAuthServer.h"
#include "synclocations/cloudcache/BlockingCloudFiles.h"
#include "synclocations/gdrive/GDriveCache.h"
#include "synclocations/onedrive/OneDriveCache.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using cpplib::TCRefPtr;

constexpr int kCalls = 200;

// Runs the 200 checks per iteration; each must find the file.
void checks(benchmark::State& state, bool listEachTime, const std::function<void()>& invalidate,
            const std::function<uint32_t(bool&)>& doesFileExist)
{
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            if (listEachTime)
                invalidate();
            bool exists = false;
            if (doesFileExist(exists) != 0 || !exists) {
                state.SkipWithError("the check failed");
                return;
            }
        }
    }
    state.counters["calls"] = kCalls;
}

void OneDrive(benchmark::State& state, bool listEachTime)
{
    kestrintesting::ensureQtApplication();
    resttesting::FakeOAuthServer identity("/common/oauth2/v2.0/token");
    resttesting::FakeGraphServer graph;
    graph.addItem("approot", "A.cwlt", "wallet");
    cpprestlib::OneDriveEndpoints endpoints;
    endpoints.login = identity.base();
    endpoints.graph = graph.base();
    const TCRefPtr<Sync::OneDriveCache> cache(new Sync::OneDriveCache(GetPlatform(), L"refresh", endpoints));
    checks(
        state, listEachTime, [&] { cache->invalidate(); },
        [&](bool& exists) { return Sync::BlockingCloudFiles(cache).doesFileExist(L"A.cwlt", exists); });
}

void GoogleDrive(benchmark::State& state, bool listEachTime)
{
    kestrintesting::ensureQtApplication();
    resttesting::FakeOAuthServer oauth;
    resttesting::FakeDriveServer drive;
    const std::string folder = drive.addFile("Kestrin-Tandrel", "", "application/vnd.google-apps.folder");
    drive.setProperty(folder, "KestrinSyncFolder", "true");
    drive.addFile("A.cwlt", folder, "application/octet-stream", "wallet");
    cpprestlib::GoogleDriveEndpoints endpoints;
    endpoints.api = drive.base();
    endpoints.token = oauth.base();
    const TCRefPtr<Sync::GDriveCache> cache(new Sync::GDriveCache(
        GetPlatform(), L"refresh", endpoints, {}, {L"123456789012-bench.apps.googleusercontent.com", L"GOCSPX-bench"}));
    checks(
        state, listEachTime, [&] { cache->invalidate(); },
        [&](bool& exists) { return Sync::BlockingCloudFiles(cache).doesFileExist(L"A.cwlt", exists); });
}

void OneDriveFromTheFreshList(benchmark::State& state) { OneDrive(state, false); }
void OneDriveListingEachTime(benchmark::State& state) { OneDrive(state, true); }
void GoogleDriveFromTheFreshList(benchmark::State& state) { GoogleDrive(state, false); }
void GoogleDriveListingEachTime(benchmark::State& state) { GoogleDrive(state, true); }

} // namespace

BENCHMARK(OneDriveFromTheFreshList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OneDriveListingEachTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GoogleDriveFromTheFreshList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(GoogleDriveListingEachTime)->Unit(benchmark::kMillisecond)->Iterations(3);
