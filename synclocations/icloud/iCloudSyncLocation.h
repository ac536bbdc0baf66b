#pragma once
#include "sync/locations/ObjectHolder.h"
#include "sync/locations/SyncLocation.h"

class iCloudClient;

namespace Sync {

// One iCloud Drive account as the sync run's place (kind 7). Its location text is the account's
// identity token as the set-up archive writes it, in Base64; the client is set by the target.
// Views of the same wallet and account are shared by the links of a run.
class iCloudSyncLocation : public SyncLocation {
public:
    iCloudSyncLocation(const wchar_t* name, const wchar_t* location);

    std::unique_ptr<SyncLocation> clone() const override;
    std::unique_ptr<WalletView> createWalletView(const std::wstring& walletPath, MessageBoxes* messageBoxes,
                                                 const RunLocations& run, Log& log) override;
    bool ownsWalletView(WalletView* walletView, const std::wstring& walletPath) override;
    bool isWalletViewInLocation(WalletView* walletView) override;
    // Merges the file's conflict versions into the working copy for directions 0 and 2; for
    // direction 1 they are only resolved, and direction 3 leaves them. Always goes on.
    bool beforeSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, uint32_t direction,
                    SyncLinkInfo& linkInfo, Log& log) override;

    const ObjectHolder<iCloudClient>& client() const { return m_client; }
    void setClient(ObjectHolder<iCloudClient> client) { m_client = std::move(client); }

private:
    ObjectHolder<iCloudClient> m_client;
};

} // namespace Sync
