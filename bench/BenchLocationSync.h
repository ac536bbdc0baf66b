#pragma once
// Whole sync runs of a 10,000-card wallet with a location, for the location benchmarks: the
// application object the fake servers need, private settings and data folders, and the timed
// two-way sync after ten local changes (the first sync, which creates the remote wallet, is not
// timed).
#include "BenchPrivateFolders.h"
#include "BenchWallet.h"

#include "sync/driver/SyncDeviceId.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/WalletEdits.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

// Made first: the fake servers' threads need the application object.
struct BenchApplication {
    BenchApplication()
    {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        platformlibposix::initPosixPlatform();
    }
};

// Ten new cards in the local wallet.
inline void changeLocalWallet(const std::wstring& path, int round)
{
    clouddrivetesting::OpenWallet wallet(path, kBenchPassword);
    const uint64_t category = wallet.wallet.addCategory((L"Bench " + std::to_wstring(round)).c_str());
    for (int i = 0; i < 10; ++i)
        wallet.wallet.addCard((L"New " + std::to_wstring(i)).c_str(), category, L"changed");
}

inline void syncAfterLocalChanges(benchmark::State& state, Sync::SyncLocation& location, const QString& walletName)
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
