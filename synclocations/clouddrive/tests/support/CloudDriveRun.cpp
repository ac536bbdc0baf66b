/*
 * Runs the sync driver for tests without a user. syncAs turns a computer's wallets into links to
 * one location, runs them with a recording log and returns that log with the first link's state.
 * ScriptedPrompter supplies the passwords, and HookedLocation wraps a location so that a test can
 * act between a link's sync and its follow-up work.
 */
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"

#include "sync/delegate/MessageBoxes.h"
#include "sync/delegate/StepCounter.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/driver/SyncDriver.h"
#include "sync/testing/PlainRun.h"
#include "sync/views/WalletView.h"

#include <QString>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace clouddrivetesting {

namespace {

class YesMessageBoxes : public Sync::MessageBoxes {
public:
    int walletDoesntExistShouldWeCreateIt(const wchar_t*, const wchar_t*) override { return Sync::kAnswerYes; }
    const wchar_t* iPhoneNotReady(const wchar_t*, unsigned) override { return nullptr; }
};

} // namespace

DBWallet::KeptPassword ScriptedPrompter::prompt(const wchar_t*, bool lastPasswordWrong)
{
    // Recorded before looking for an answer, so the size of the list is the number of questions,
    // including those that found no answer left.
    forced.push_back(lastPasswordWrong);
    DBWallet::KeptPassword answer;
    if (!answers.empty()) {
        answer.assign(answers.front().c_str());
        answers.pop_front();
    }
    return answer;
}

// Needs a log, as has() does; a RunOutcome that did not come from syncAs has a null one.
std::wstring RunOutcome::text() const
{
    std::wstring all;
    for (const auto& line : log->lines)
        all += std::to_wstring(line.kind) + L": " + line.text + L"\n";
    return all;
}

RunOutcome syncAs(Computer& computer, Sync::SyncLocation& location, Sync::WalletPasswordPrompter* prompter,
                  const std::vector<std::wstring>& moreWallets)
{
    Sync::setSyncDeviceId(computer.deviceId);
    Sync::SyncLinkList links;
    // The computer's own wallet goes first, because the state returned is that of the first link.
    // With wallet A and moreWallets {B, C} there are three links, steps.total is 3 and the state
    // is A's.
    std::vector<std::wstring> wallets{computer.walletPath};
    wallets.insert(wallets.end(), moreWallets.begin(), moreWallets.end());
    for (const std::wstring& wallet : wallets) {
        Sync::SyncLinkInfo link;
        link.walletPath = wallet;
        link.direction = 0;
        link.location = location.getLocation();
        link.kind = location.getKind();
        // The links only point at the caller's location, so it must live until the run ends.
        link.syncLocation = &location;
        link.name = location.getName();
        link.syncDataFolderName = computer.syncDataFolderName;
        links.push_back(link);
    }
    RunOutcome outcome;
    outcome.log = std::make_unique<synctesting::RecordingLog>();
    std::atomic<bool> cancelled{false};
    Sync::StepCounter steps;
    steps.total = int(links.size());
    YesMessageBoxes yes;
    Sync::runSyncDriver(links, synctesting::plainRun(), cancelled, *outcome.log, &yes, steps, prompter);
    outcome.state = links.front().state;
    // The run may have given the computer a new id; keeping it lets the next syncAs continue as
    // the same computer.
    computer.deviceId = Sync::getSyncDeviceId();
    return outcome;
}

// Kind, name and place are copied from the inner location, but the calls go to it by reference, so
// it must outlive this object.
HookedLocation::HookedLocation(Sync::SyncLocation& inner, std::function<void()> afterLink)
    : SyncLocation(inner.getKind(), inner.getName().c_str(), inner.getLocation().c_str()), m_inner(inner),
      m_afterLink(std::move(afterLink))
{}

// The clone is one of the inner location, so it does not run the hook.
std::unique_ptr<Sync::SyncLocation> HookedLocation::clone() const { return m_inner.clone(); }

std::unique_ptr<Sync::WalletView> HookedLocation::createWalletView(const std::wstring& walletPath,
                                                                   Sync::MessageBoxes* messageBoxes,
                                                                   const Sync::RunLocations& run, Sync::Log& log)
{
    return m_inner.createWalletView(walletPath, messageBoxes, run, log);
}

bool HookedLocation::ownsWalletView(Sync::WalletView* walletView, const std::wstring& walletPath)
{
    return m_inner.ownsWalletView(walletView, walletPath);
}

bool HookedLocation::isWalletViewInLocation(Sync::WalletView* walletView)
{
    return m_inner.isWalletViewInLocation(walletView);
}

void HookedLocation::prepareForSync(const std::wstring& walletPath, uint32_t direction)
{
    m_inner.prepareForSync(walletPath, direction);
}

bool HookedLocation::checkBeforeSync(Sync::WalletView& local, Sync::WalletView& remote, Sync::LastSyncView& lastSync,
                                     Sync::SyncLinkInfo& linkInfo, Sync::Log& log)
{
    return m_inner.checkBeforeSync(local, remote, lastSync, linkInfo, log);
}

void HookedLocation::afterSync(Sync::WalletView& local, Sync::WalletView& remote, Sync::LastSyncView& lastSync,
                               bool succeeded, bool cancelled, bool changed, Sync::SyncLinkInfo& linkInfo,
                               Sync::Log& log)
{
    // The hook comes first, so what it changes is already there when the inner location finishes
    // the link. It must not be empty, since calling an empty std::function throws.
    m_afterLink();
    m_inner.afterSync(local, remote, lastSync, succeeded, cancelled, changed, linkInfo, log);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readBytes(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace clouddrivetesting
