#pragma once
#include <functional>
#include <memory>
#include <string>

namespace Sync {

class WalletView;

// What the FTP location kind of the sync locations installs here, so that folder locations with
// an "ftp:" address and the sync run reach it without the engine depending on it.
struct FtpLocationHooks {
    // The view of a wallet on an FTP server: its address (a SyncUrl with a file name) and the
    // location's name.
    std::function<std::unique_ptr<WalletView>(const std::wstring& address, const std::wstring& locationName)>
        createWalletView;
    // Whether the view is one that createWalletView made.
    std::function<bool(WalletView& walletView)> isFtpWalletView;
    // Drops every FTP connection kept between links; called at the start and end of each run.
    std::function<void()> releaseAllConnections;
};

// Installed once at start-up, before any run.
void setFtpLocationHooks(FtpLocationHooks hooks);
const FtpLocationHooks& ftpLocationHooks();

// Calls the installed releaseAllConnections, if any.
void releaseAllFtpConnections();

} // namespace Sync
