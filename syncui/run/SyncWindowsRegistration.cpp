#include "syncui/run/SyncWindowsRegistration.h"

#include "app/services/NeighbourServices.h"
#include "app/services/SyncWindowsService.h"
#include "syncui/run/SyncController.h"
#include "syncui/run/SyncDriver.h"

namespace {

// The sync manager, the cloud wallet information and the sync report windows are not built yet:
// the shell gets no manager and those two windows are not shown.
class SyncRunWindows : public SyncWindowsService {
public:
    std::unique_ptr<::SyncController> makeSyncController() override
    {
        return std::make_unique<syncui::SyncController>();
    }
    std::unique_ptr<SyncManagerController> makeSyncManagerController() override { return nullptr; }
    bool isSyncing() override { return SyncDriver::isSyncing(); }
    void showCloudWalletInfoWindow() override {}
    void showSyncReportWindowWithOpenWallet(const QString&) override {}
};

} // namespace

std::unique_ptr<SyncWindowsService> registerSyncWindows()
{
    auto service = std::make_unique<SyncRunWindows>();
    NeighbourServices::registerSyncWindows(service.get());
    return service;
}
