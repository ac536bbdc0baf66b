// A Dropbox location through the fake Dropbox on 127.0.0.1: the two-way sync of a 10,000-card wallet
// (200 categories of 50 cards, with a password) after ten local changes, through the whole sync
// run (download, unpack, merge, pack, upload with the revision check), beside the same sync with a
// folder; and 200 blocking existence checks through the bridge (a waiter that sat out its
// one-second slice would show at once). The first sync, which creates the cloud wallet, is outside
// the timed part.
//
// Settings, sync data and the revision store go to private folders; the wallets to
// $KESTRIN_BENCH_DIR or a new folder under the current one (see BenchWallet.h).
#include "BenchWallet.h"

#include "rest/testing/FakeDropboxServer.h"
#include "sync/FolderSyncLocation.h"
#include "sync/PasswordPrompter.h"
#include "sync/SyncDeviceId.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/WalletEdits.h"
#include "synclocations/dropbox/DropboxBridge.h"
#include "synclocations/dropbox/DropboxClientsManager.h"
#include "synclocations/dropbox/DropboxSyncLocation.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

namespace {

const QString kAccount = QStringLiteral("dbid:bench");

// Made first: the fake's thread needs the application object.
struct Application {
    Application()
    {
        static int argc = 1;
        static char name[] = "bench_dropbox_sync";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

// The process's Dropbox pointed at one fake account, and private data folders.
class DropboxBench : private Application {
public:
    DropboxBench()
    {
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            QDir(m_private.path()).mkpath(QString::fromLatin1(variable));
            qputenv(variable, (m_private.path() + "/" + variable).toLocal8Bit());
        }
        platformlibposix::initPosixPlatform();
        DropboxClientsManager& manager = DropboxClientsManager::shared();
        manager.setupWithAppKey(QStringLiteral("q8nd2kr7vmx4zte"));
        manager.setEndpoints(DropboxEndpoints::allAt(QString::fromStdWString(dropbox.base())));
        auto store = std::make_shared<MemoryDropboxCredentialStore>();
        DropboxCredentials credentials;
        credentials.accountId = kAccount;
        credentials.accessToken = QString::fromStdString(dropbox.issueAccessToken());
        credentials.refreshToken = QStringLiteral("unused");
        credentials.expiresAt = QDateTime::currentSecsSinceEpoch() + 14400;
        store->save(credentials);
        manager.setCredentialStore(store);
    }

    resttesting::FakeDropboxServer dropbox{"q8nd2kr7vmx4zte", kAccount.toStdString(), "Bench", "bench@example.com"};

private:
    QTemporaryDir m_private;
};

DropboxBench& bench()
{
    static DropboxBench shared;
    return shared;
}

// Ten new cards in the local wallet.
void changeLocalWallet(const std::wstring& path, int round)
{
    clouddrivetesting::OpenWallet wallet(path, kBenchPassword);
    const uint64_t category = wallet.wallet.addCategory((L"Bench " + std::to_wstring(round)).c_str());
    for (int i = 0; i < 10; ++i)
        wallet.wallet.addCard((L"New " + std::to_wstring(i)).c_str(), category, L"changed");
}

void syncAfterLocalChanges(benchmark::State& state, Sync::SyncLocation& location, const QString& walletName)
{
    BenchWallet wallet(walletName, 200, 50);
    clouddrivetesting::ScriptedPrompter prompter;
    prompter.preload(QFileInfo(walletName).completeBaseName().toStdWString().c_str(), kBenchPassword);
    clouddrivetesting::Computer computer{wideCString(wallet.path), wideCString(walletName + "-data"), 0};
    Sync::setSyncDeviceId(0);
    if (clouddrivetesting::syncAs(computer, location, &prompter).state != 0) {
        state.SkipWithError("the first sync failed");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeLocalWallet(computer.walletPath, ++round);
        state.ResumeTiming();
        if (clouddrivetesting::syncAs(computer, location, &prompter).state != 0)
            state.SkipWithError("a sync failed");
    }
}

void BM_DropboxTwoWaySyncOf10000Cards(benchmark::State& state)
{
    bench();
    Sync::DropboxSyncLocation location(L"Bench Dropbox", kAccount.toStdWString().c_str(), L"", L"SLT",
                                       kAccount.toStdWString().c_str());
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
            if (Sync::DropboxBridgeDoesWalletExist(uid, L"", L"SLT", L"Home.wlt", exists) != 0 || !exists)
                state.SkipWithError("an existence check failed");
        }
    }
}
BENCHMARK(BM_200BlockingExistenceChecks)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
