#include "syncui/run/SyncWindowsRegistration.h"

#include "appkit/services/NeighbourServices.h"
#include "appkit/services/SyncWindowsService.h"
#include "syncui/manager/CloudWalletInfoController.h"
#include "syncui/manager/SyncManagerController.h"
#include "syncui/report/SyncReportController.h"
#include "syncui/run/SyncController.h"
#include "syncui/run/SyncRunner.h"

namespace {

class SyncRunWindows : public SyncWindowsService {
public:
    std::unique_ptr<SyncRunStarter> makeSyncController() override { return std::make_unique<syncui::SyncController>(); }
    std::unique_ptr<SyncManagerOpener> makeSyncManagerController() override
    {
        return std::make_unique<syncui::SyncManagerController>();
    }
    bool isSyncing() override { return SyncRunner::isSyncing(); }
    void showCloudWalletInfoWindow() override { CloudWalletInfoController().showCloudWalletInfoWindow(); }
    void showSyncReportWindowWithOpenWallet(const QString& walletPath) override
    {
        syncui::SyncReportController().showSyncReportWindowWithOpenWallet(walletPath);
    }
};

} // namespace

std::unique_ptr<SyncWindowsService> registerSyncWindows()
{
    auto service = std::make_unique<SyncRunWindows>();
    NeighbourServices::registerSyncWindows(service.get());
    return service;
}
