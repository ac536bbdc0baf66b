#pragma once
#include "sync/locations/SyncLocation.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace synctesting {

// A sync location for tests of the driver: every hook records its call as "<name> <hook>" in a
// journal that several locations may share, and can be told to answer false or to throw. Its
// views are FolderCopyWalletView views of the wallet in the folder `location`, unless makeView makes
// another kind.
class RecordingSyncLocation : public Sync::SyncLocation {
public:
    RecordingSyncLocation(const wchar_t* name, const wchar_t* location,
                          std::shared_ptr<std::vector<std::string>> journal);

    std::unique_ptr<Sync::SyncLocation> clone() const override;
    std::unique_ptr<Sync::WalletView> createWalletView(const std::wstring& walletPath, Sync::MessageBoxes* messageBoxes,
                                                       const Sync::RunLocations& run, Sync::Log& log) override;
    bool ownsWalletView(Sync::WalletView* walletView, const std::wstring& walletPath) override;
    bool isWalletViewInLocation(Sync::WalletView* walletView) override;
    void prepareForSync(const std::wstring& walletPath, uint32_t direction) override;
    bool isAvailable(const std::wstring& walletPath, Sync::SyncLinkInfo& linkInfo, const Sync::RunLocations& run,
                     Sync::Log& log) override;
    bool checkBeforeSync(Sync::WalletView& local, Sync::WalletView& remote, Sync::LastSyncView& lastSync,
                         Sync::SyncLinkInfo& linkInfo, Sync::Log& log) override;
    bool beforeSync(Sync::WalletView& local, Sync::WalletView& remote, Sync::LastSyncView& lastSync, uint32_t direction,
                    Sync::SyncLinkInfo& linkInfo, Sync::Log& log) override;
    void afterSync(Sync::WalletView& local, Sync::WalletView& remote, Sync::LastSyncView& lastSync, bool succeeded,
                   bool cancelled, bool changed, Sync::SyncLinkInfo& linkInfo, Sync::Log& log) override;

    // Hooks ("isAvailable", "checkBeforeSync", "beforeSync") that answer false.
    std::set<std::string> refuse;
    // A hook that throws a SyncException.
    std::string throwIn;
    // Makes the view for a wallet; by default a FolderCopyWalletView of the wallet in `location`.
    std::function<std::unique_ptr<Sync::WalletView>(const std::wstring& walletPath)> makeView;
    // Whether each createWalletView was given message boxes, in order.
    std::vector<bool> createdWithMessageBoxes;
    // The local view and whether the last-sync view keeps file sections, at each checkBeforeSync.
    std::vector<Sync::WalletView*> localViews;
    std::vector<bool> lastSyncKeepsSections;
    // Called inside afterSync.
    std::function<void()> onAfterSync;

    std::shared_ptr<std::vector<std::string>> journal;

private:
    void record(const std::string& hook, const std::string& detail = {});
    bool answer(const std::string& hook);

    // The views this location made, by the wallet they were made for.
    std::map<Sync::WalletView*, std::wstring> m_made;
};

} // namespace synctesting
