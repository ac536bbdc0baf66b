#pragma once
#include "sync/locations/SyncLocation.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/testing/RecordingLog.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace clouddrivetesting {

// One computer of a test: its wallet, its sync device id (0 until a run gives it one) and the sync
// data folder of its link, so that two computers in one process keep their own last-sync copies.
struct Computer {
    std::wstring walletPath;
    std::wstring syncDataFolderName;
    int64_t deviceId = 0;
};

// Answers the passwords in order, then gives up; records whether each question was forced.
class ScriptedPrompter : public Sync::WalletPasswordPrompter {
public:
    DBWallet::KeptPassword prompt(const wchar_t* displayName, bool lastPasswordWrong) override;

    std::deque<std::wstring> answers;
    std::vector<bool> forced;
};

// What one run left: its log and the link's state.
struct RunOutcome {
    std::unique_ptr<synctesting::RecordingLog> log;
    uint32_t state = 0;
    bool has(const std::wstring& fragment) const { return log->count(fragment) != 0; }
    std::wstring text() const;
};

// Runs one two-way sync of each of the computer's wallets with the location (the run's answer to
// "create the wallet there?" is yes), as that computer: its device id is put in the settings before
// and read back after.
RunOutcome syncAs(Computer& computer, Sync::SyncLocation& location, Sync::WalletPasswordPrompter* prompter,
                  const std::vector<std::wstring>& moreWallets = {});

// A location that runs a hook after each link before handing on to the location it wraps.
class HookedLocation : public Sync::SyncLocation {
public:
    HookedLocation(Sync::SyncLocation& inner, std::function<void()> afterLink);

    std::unique_ptr<SyncLocation> clone() const override;
    std::unique_ptr<Sync::WalletView> createWalletView(const std::wstring& walletPath, Sync::MessageBoxes* messageBoxes,
                                                       const Sync::RunLocations& run, Sync::Log& log) override;
    bool ownsWalletView(Sync::WalletView* walletView, const std::wstring& walletPath) override;
    bool isWalletViewInLocation(Sync::WalletView* walletView) override;
    void prepareForSync(const std::wstring& walletPath, uint32_t direction) override;
    bool checkBeforeSync(Sync::WalletView& local, Sync::WalletView& remote, Sync::LastSyncView& lastSync,
                         Sync::SyncLinkInfo& linkInfo, Sync::Log& log) override;
    void afterSync(Sync::WalletView& local, Sync::WalletView& remote, Sync::LastSyncView& lastSync, bool succeeded,
                   bool cancelled, bool changed, Sync::SyncLinkInfo& linkInfo, Sync::Log& log) override;

private:
    Sync::SyncLocation& m_inner;
    std::function<void()> m_afterLink;
};

std::string readBytes(const std::wstring& path);

} // namespace clouddrivetesting
