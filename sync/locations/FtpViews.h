#pragma once
#include "sync/locations/FtpPasswords.h"

#include <functional>
#include <memory>
#include <string>

namespace Sync {

class WalletView;

// The views of wallets in "ftp:" folders, which the sync locations make: the program hands them to
// every run, so that the engine syncs such folders without depending on the FTP code. A run without
// them refuses "ftp:" folders (sync message 100).
struct FtpViews {
    // The view of a wallet on an FTP server: its address (a SyncUrl with a file name) and the
    // location's name. An address without a password signs in with the one kept for its folder.
    std::function<std::unique_ptr<WalletView>(const std::wstring& address, const std::wstring& locationName)>
        createWalletView;
    // Drops every FTP connection kept between links; called at the start and end of each run.
    std::function<void()> releaseAllConnections;
    // Where the folders' passwords are kept; the folder targets the windows make are given them.
    FtpPasswords passwords;
};

} // namespace Sync
