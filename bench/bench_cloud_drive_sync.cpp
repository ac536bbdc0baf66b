// OneDrive and Google Drive locations through their fakes on 127.0.0.1: the two-way sync of a
// 10,000-card wallet (200 categories of 50 cards, with a password) after ten local changes,
// through the whole sync run (access test, download, unpack, merge, pack, upload on the version
// downloaded), beside the same sync with a folder in the same run. The first sync, which creates
// the cloud wallet, is outside the timed part. Containers are made with the format's own key
// derivation count.
//
// Settings and sync data go to private folders; the wallets to $KESTRIN_BENCH_DIR or a new folder
// under the current one (see BenchWallet.h).
#include "BenchLocationSync.h"

#include "sync/locations/FolderSyncLocation.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"

#include <benchmark/benchmark.h>

namespace {

// Both services' fakes for the whole program; the locations find their caches there.
class CloudDriveBench : private BenchApplication, private BenchPrivateFolders {
public:
    std::unique_ptr<clouddrivetesting::FakeCloudDrive> oneDrive = clouddrivetesting::makeFakeOneDrive();
    std::unique_ptr<clouddrivetesting::FakeCloudDrive> googleDrive = clouddrivetesting::makeFakeGoogleDrive();
};

CloudDriveBench& bench()
{
    static CloudDriveBench shared;
    return shared;
}

enum Place { kOneDrive, kGoogleDrive, kFolder };

void BM_TwoWaySyncOf10000Cards(benchmark::State& state)
{
    CloudDriveBench& fakes = bench();
    switch (Place(state.range(0))) {
    case kOneDrive: {
        state.SetLabel("OneDrive");
        const auto target = fakes.oneDrive->makeTarget("bench-token");
        syncAfterLocalChanges(state, *target->syncLocation(), QStringLiteral("OneDriveHome.wlt"));
        break;
    }
    case kGoogleDrive: {
        state.SetLabel("Google Drive");
        const auto target = fakes.googleDrive->makeTarget("bench-token");
        syncAfterLocalChanges(state, *target->syncLocation(), QStringLiteral("GoogleDriveHome.wlt"));
        break;
    }
    case kFolder: {
        state.SetLabel("folder");
        QTemporaryDir remote;
        Sync::FolderSyncLocation location(L"Bench folder", remote.path().toStdWString().c_str());
        syncAfterLocalChanges(state, location, QStringLiteral("FolderHome.wlt"));
        break;
    }
    }
}
BENCHMARK(BM_TwoWaySyncOf10000Cards)
    ->Arg(kOneDrive)
    ->Arg(kGoogleDrive)
    ->Arg(kFolder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
