/*
 * Implements the shell's sync window service by passing each request to a controller or to the
 * runner's static functions. The service itself holds just a reference to the location kinds,
 * which it hands to the controllers that need it. Callers see only the interface, because the
 * implementing class is local to this file and is reached through the factory function at the end.
 */
#include "syncui/run/SyncWindowsRegistration.h"

#include "appkit/services/SyncWindowsService.h"
#include "sync/locations/SyncLocationKinds.h"
#include "syncui/manager/CloudWalletInfoController.h"
#include "syncui/manager/SyncManagerController.h"
#include "syncui/report/SyncReportController.h"
#include "syncui/run/SyncController.h"
#include "syncui/run/SyncRunner.h"
#include "syncui/wizards/OpenSavePanelDelegateForiCloud.h"

namespace {

class SyncRunWindows : public SyncWindowsService {
public:
    explicit SyncRunWindows(const SyncLocationKinds& locations) : m_locations(locations) {}

    std::unique_ptr<SyncRunStarter> makeSyncController(OpenWallets& wallets) override
    {
        // The caller owns the new controller, which is given references to the wallets and
        // locations, not ownership of them.
        return std::make_unique<syncui::SyncController>(wallets, m_locations);
    }
    std::unique_ptr<SyncManagerOpener> makeSyncManagerController(OpenWallets& wallets) override
    {
        return std::make_unique<syncui::SyncManagerController>(wallets, m_locations);
    }
    // The run state is static in SyncRunner, so this answers for the whole process and needs no
    // controller to exist.
    bool isSyncing() override { return SyncRunner::isSyncing(); }
    bool stopReopeningWallets() override { return SyncRunner::stopReopeningWallets(); }
    // The controller is a temporary, destroyed as soon as this call returns.
    void showCloudWalletInfoWindow() override { CloudWalletInfoController().showCloudWalletInfoWindow(); }
    std::unique_ptr<OpenSavePanelDelegate> makeOpenSavePanelDelegate() override
    {
        return std::make_unique<OpenSavePanelDelegateForiCloud>();
    }
    void showSyncReportWindowWithOpenWallet(const QString& walletPath, const OpenWallets& wallets) override
    {
        syncui::SyncReportController(m_locations)
            .showSyncReportWindowWithOpenWallet(walletPath, wallets.recentWalletUrls());
    }

private:
    const SyncLocationKinds& m_locations;
};

} // namespace

std::unique_ptr<SyncWindowsService> makeSyncWindows(const SyncLocationKinds& locations)
{
    return std::make_unique<SyncRunWindows>(locations);
}
