#pragma once
#include "sync/locations/SyncLocation.h"

#include <string>

namespace Sync {

// Where a wallet of a folder location lies: the location, one "/" unless it ends with one, and the
// wallet's file name, escaped for an address when the location is a server address ("ftp:",
// "sftp:", "http:", "https:").
std::wstring folderRemotePath(const std::wstring& location, const std::wstring& walletPath);

// A local folder or a server folder ("ftp://..."); the wallet there has the local wallet's name.
// Views of "ftp:" addresses are the run's FTP views (FtpViews.h).
class FolderSyncLocation : public SyncLocation {
public:
    FolderSyncLocation(const wchar_t* name, const wchar_t* location);

    std::unique_ptr<SyncLocation> clone() const override;
    std::unique_ptr<WalletView> createWalletView(const std::wstring& walletPath, MessageBoxes* messageBoxes,
                                                 const RunLocations& run, Log& log) override;
    bool ownsWalletView(WalletView* walletView, const std::wstring& walletPath) override;
    bool isWalletViewInLocation(WalletView* walletView) override;
    // Refuses a wallet that already lies in this folder (state 2), and an "ftp:" folder in a run
    // without FTP views (state 1).
    bool isAvailable(const std::wstring& walletPath, SyncLinkInfo& linkInfo, const RunLocations& run,
                     Log& log) override;
};

} // namespace Sync
