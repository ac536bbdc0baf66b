#pragma once
#include "appkit/services/SyncWindowsService.h"
#include "sync/api/SyncResult.h"
#include "sync/delegate/SyncDelegate.h"
#include "sync/setup/SyncSetupModel.h"
#include "syncui/run/SynchronizationWindow.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SyncRunner;
class SyncSetup;
struct SyncLocationKinds;

namespace syncui {

// The user's side of a sync run: chooses the links from the set-up and the preferences, shows the
// "Synchronization" window (the list to confirm, or the progress view that starts by itself),
// starts the run through the driver, answers the engine's progress and questions from its threads
// as sheets of the window, and afterwards offers the sync log. Main thread, except the delegate
// calls.
class SyncController : public QObject, public SyncRunStarter, public Sync::SyncDelegate {
    Q_OBJECT
public:
    // A run closes the open wallets and opens them again. The set-up is read and the run's locations
    // make their views with `locations`, which outlives the controller.
    SyncController(OpenWallets& wallets, const SyncLocationKinds& locations, QObject* parent = nullptr);
    ~SyncController() override;

    void setAvailableTargets(std::shared_ptr<SyncDeviceFinder> targets) override;
    // Returns when the window has closed; nothing while a run is active.
    void synchronizeUsingStartMethod(SyncStartMethod method) override;
    QString passwordToReopenWallet(const QUrl& url) override;
    void viewSyncLog();

    SyncRunner& syncRunner();
    // The address last typed in the address sheet of a phone that could not be found.
    QString ipAddressEntered() const;
    void setIpAddressEntered(const QString& address);
    // The window while it is up.
    SynchronizationWindow* window() const { return m_window; }
    bool canPromptDuringSync() const { return m_canPromptDuringSync; }

    bool reportProgress(int percent) override;
    std::optional<bool> walletDoesntExistShouldWeCreateIt(const std::wstring& walletName,
                                                          const std::wstring& location) override;
    bool differentWalletShouldWeMergeIt(const std::wstring& walletName, const std::wstring& location,
                                        Sync::DifferentWalletAt where) override;
    std::optional<std::wstring> iPhoneNotReady(const std::wstring& deviceName, unsigned retryCount) override;
    std::optional<std::wstring> promptForPassword(const std::wstring& location, bool lastPasswordWrong) override;
    std::optional<std::wstring> promptForLoginPassword(const std::wstring& site, const std::wstring& userName,
                                                       bool lastPasswordWrong) override;

private:
    void performSynchronization();
    void completeRun(SyncResult result);
    void showSyncErrors(bool errors);
    // Cancel or the close button: before the run the window closes, during it the run is cancelled.
    bool windowShouldClose();
    void updateProgress(int percent);
    // What askFromSyncThread answers once the user pressed Cancel: no alert is shown.
    static constexpr int kCancelledAnswer = -1;
    // An alert on the main thread for a question of the sync thread; the button picked.
    int askFromSyncThread(const QString& title, const QString& information, const QString& first,
                          const QString& second);
    std::optional<QString> askIPhoneNotReady(const QString& deviceName, unsigned retryCount);
    // The password sheet, prepared by `prepare`; no answer when cancelled.
    std::optional<QString> askPassword(const std::function<void(SyncPasswordSheet&)>& prepare);

    std::shared_ptr<SyncSetup> m_syncSetup;
    std::shared_ptr<SyncDeviceFinder> m_availableTargets;
    std::vector<WalletTargetLink> m_walletTargetLinksToSync;
    bool m_runInProgressMode = false;
    bool m_canPromptDuringSync = true;
    std::unique_ptr<SyncRunner> m_syncRunner;
    OpenWallets& m_openWallets;
    const SyncLocationKinds& m_locations;
    SyncStartMethod m_syncStartMethod = SyncStartMethod::SyncNow;
    // Written on the main thread, read from any.
    mutable std::mutex m_ipAddressMutex;
    QString m_ipAddressEntered;
    QPointer<SynchronizationWindow> m_window;
    std::atomic<bool> m_cancelSync{false};
    std::atomic<bool> m_closingSync{false};
    std::atomic<bool> m_syncHasStarted{false};
};

} // namespace syncui
