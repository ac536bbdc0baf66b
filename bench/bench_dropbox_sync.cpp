// A Dropbox location through the fake Dropbox on 127.0.0.1: the two-way sync of a 10,000-card wallet
// (200 categories of 50 cards, with a password) after ten local changes, through the whole sync
// run (download, unpack, merge, pack, upload with the revision check), beside the same sync with a
// folder; and 200 blocking existence checks through the bridge (a waiter that sat out its
// one-second slice would show at once). The first sync, which creates the cloud wallet, is outside
// the timed part.
//
// Settings, sync data and the revision store go to private folders; the wallets to
// $KESTRIN_BENCH_DIR or a new folder under the current one (see BenchWallet.h).
#include "BenchLocationSync.h"

#include "rest/testing/FakeDropboxServer.h"
#include "sync/locations/FolderSyncLocation.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/dropbox/DropboxBridge.h"
#include "synclocations/dropbox/DropboxClientsManager.h"
#include "synclocations/dropbox/DropboxSyncLocation.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

namespace {

const QString kAccount = QStringLiteral("dbid:bench");

// The process's Dropbox pointed at one fake account, its credentials in the bench's store, and
// private data folders.
class DropboxBench : private BenchApplication, private BenchPrivateFolders {
public:
    DropboxBench()
    {
        DropboxClientsManager& manager = DropboxClientsManager::shared();
        manager.setupWithAppKey(QStringLiteral("q8nd2kr7vmx4zte"));
        manager.setEndpoints(DropboxEndpoints::allAt(QString::fromStdWString(dropbox.base())));
        DropboxCredentials credentials;
        credentials.accountId = kAccount;
        credentials.accessToken = QString::fromStdString(dropbox.issueAccessToken());
        credentials.refreshToken = QStringLiteral("unused");
        credentials.expiresAt = QDateTime::currentSecsSinceEpoch() + 14400;
        store->save(credentials);
    }

    resttesting::FakeDropboxServer dropbox{"q8nd2kr7vmx4zte", kAccount.toStdString(), "Bench", "bench@example.com"};
    std::shared_ptr<MemoryDropboxCredentialStore> store = std::make_shared<MemoryDropboxCredentialStore>();
    DropboxAccountAccess access{store, nullptr};
};

DropboxBench& bench()
{
    static DropboxBench shared;
    return shared;
}

void BM_DropboxTwoWaySyncOf10000Cards(benchmark::State& state)
{
    bench();
    Sync::DropboxSyncLocation location(L"Bench Dropbox", kAccount.toStdWString().c_str(), L"", L"SLT",
                                       kAccount.toStdWString().c_str(), Sync::DropboxBridgeTable(bench().access));
    syncAfterLocalChanges(state, location, QStringLiteral("DropboxHome.wlt"));
}
BENCHMARK(BM_DropboxTwoWaySyncOf10000Cards)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FolderTwoWaySyncOf10000Cards(benchmark::State& state)
{
    bench();
    QTemporaryDir remote;
    Sync::FolderSyncLocation location(L"Bench folder", remote.path().toStdWString().c_str());
    syncAfterLocalChanges(state, location, QStringLiteral("FolderHome.wlt"));
}
BENCHMARK(BM_FolderTwoWaySyncOf10000Cards)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_200BlockingExistenceChecks(benchmark::State& state)
{
    bench().dropbox.putFile("Home.cwlt", "x");
    const std::wstring uid = kAccount.toStdWString();
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            bool exists = false;
            if (Sync::DropboxBridgeDoesWalletExist(bench().access, uid, L"", L"SLT", L"Home.wlt", exists) != 0 ||
                !exists)
                state.SkipWithError("an existence check failed");
        }
    }
}
BENCHMARK(BM_200BlockingExistenceChecks)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
