#pragma once
#include "sync/testing/RecordingLog.h"
#include "synclocations/icloud/iCloudTarget.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One computer of a test: its local wallet, its iCloud target and its own sync data folder, and a
// sync run of the one link between them (the password is "secret"; a missing wallet is made when
// the run asks).
struct iCloudTestComputer {
    std::wstring walletPath;
    std::shared_ptr<iCloudTarget> target;
    std::wstring syncDataFolderName;

    // The link's state after the run.
    uint32_t sync(uint32_t direction, synctesting::RecordingLog& log);
    // The link's sync data folder.
    QString syncDataFolder() const;
};

// One run over a link of each computer (their wallets and targets may be the same); the links'
// states after the run.
std::vector<uint32_t> syncLinks(const std::vector<const iCloudTestComputer*>& computers, uint32_t direction,
                                synctesting::RecordingLog& log);

// Every line of the log, for a failing test's output.
std::string linesOf(const synctesting::RecordingLog& log);
