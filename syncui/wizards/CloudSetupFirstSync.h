#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/api/SyncResult.h"
#include "sync/delegate/SyncDelegate.h"
#include "sync/setup/SyncSetupModel.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OpenWallets;
class SyncDeviceFinder;
class SyncRunner;
class SyncSetup;
struct SyncLocationKinds;

// A cloud set-up wizard's first sync: one run of the link just set up, whose questions need no
// person (a missing wallet is created, a device is tried again at once, the password is the
// wizard's answer), but for another wallet of the same name met there, which is merged only on
// the user's word. Cancel stops the run at its next progress report. The run's delegate, on the
// sync thread.
class CloudSetupFirstSync : public Sync::SyncDelegate {
public:
    using PasswordAnswer =
        std::function<std::optional<std::wstring>(const std::wstring& displayName, bool lastPasswordWrong)>;

    // The set-up is the wizard's caller's and outlives this object.
    CloudSetupFirstSync(const SyncLocationKinds& locations, SyncSetup& setup, std::shared_ptr<SyncDeviceFinder> devices,
                        OpenWallets& wallets, PasswordAnswer password);
    // Waits for a run still going: it reaches this object.
    ~CloudSetupFirstSync() override;

    // Starts the run; `ended` is called on the main thread when it is over, whatever its outcome.
    // False, with the error, when the run cannot start (another is going).
    bool start(std::vector<WalletTargetLink> links, std::optional<ErrorObject>* error,
               std::function<void(SyncResult)> ended);
    // Whether a run was started (it stays so once the run is over).
    bool hasStarted() const { return m_started; }
    void cancel() { m_cancel = true; }

    bool reportProgress(int percent) override;
    std::optional<bool> walletDoesntExistShouldWeCreateIt(const std::wstring& walletName,
                                                          const std::wstring& location) override;
    bool differentWalletShouldWeMergeIt(const std::wstring& walletName, const std::wstring& location,
                                        Sync::DifferentWalletAt where) override;
    std::optional<std::wstring> iPhoneNotReady(const std::wstring& deviceName, unsigned retryCount) override;
    std::optional<std::wstring> promptForPassword(const std::wstring& displayName, bool lastPasswordWrong) override;

private:
    PasswordAnswer m_password;
    std::unique_ptr<SyncRunner> m_runner;
    bool m_started = false;
    // Written on the main thread, read on the sync thread.
    std::atomic<bool> m_cancel = false;
};
