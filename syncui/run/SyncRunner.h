#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/api/SyncResult.h"
#include "sync/setup/SyncSetupModel.h"
#include "syncui/run/WalletsReopening.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;
class SyncDeviceFinder;
class SyncSetup;
struct SyncLocationKinds;

namespace Sync {
class SyncDelegate;
class SyncPasswordCache;
} // namespace Sync

// The one way the application starts a sync run: at most one run per process; every open wallet is
// closed for the run (its password kept in the sync cache) and reopened afterwards, one a turn of the
// event loop, the run lasting until the last has answered; the engine runs on a thread of its own and
// its result comes back to the completion on the main thread.
class OpenWallets;

class SyncRunner : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(SyncResult)>;

    // The open wallets close for the run and open again after it; the run's locations make their
    // views with `locations`, which outlives the runner.
    SyncRunner(const SyncLocationKinds& locations, std::shared_ptr<SyncSetup> setup,
               std::shared_ptr<SyncDeviceFinder> deviceFinder, OpenWallets& wallets, QObject* parent = nullptr);
    // Waits for a run still going (only when the application goes away under one).
    ~SyncRunner() override;

    // False, with the error "already another sync in progress", when a run is active. Main thread.
    bool runSyncWithWalletTargetLinks(std::vector<WalletTargetLink> links, Sync::SyncDelegate* delegate,
                                      bool reopenWallets, bool canPrompt, std::optional<ErrorObject>* error,
                                      Completion completion);
    static bool isSyncing();
    // Quit: a run that is opening its wallets again opens no more of them and ends now, and its
    // alert is not shown. True when no run is active afterwards (false while the engine still runs).
    // Main thread.
    static bool stopReopeningWallets();

private:
    void closeWallets();
    void openBookmarksForSyncingWallets(bool canPrompt);
    void syncThreadMain(std::shared_ptr<Sync::SyncPasswordCache> passwords);
    void completeSync(SyncResult result);
    // The run stays active until the last wallet it closed has answered.
    void reopenWalletsAfterSync();
    struct Reopening;
    static void reopenWallet(OpenWallets& openWallets, std::shared_ptr<Reopening> reopening, qsizetype index);

    const SyncLocationKinds& m_locations;
    std::shared_ptr<SyncSetup> m_syncSetup;
    std::shared_ptr<SyncDeviceFinder> m_deviceFinder;
    OpenWallets& m_openWallets;
    std::optional<std::vector<WalletTargetLink>> m_walletTargetLinksToSync;
    Sync::SyncDelegate* m_syncDelegate = nullptr;
    bool m_shouldReopenWallets = true;
    Completion m_completion;
    QThread* m_thread = nullptr;
    // The wallets this run closed: only these open again after it.
    QList<QUrl> m_walletsClosedForRun;
    // Those whose backup at close could not be made, and why: named in the run's one alert.
    QList<WalletsReopening::Failure> m_notBackedUp;

    static std::atomic<bool> s_busy;
    static std::weak_ptr<Reopening> s_reopening;
};
