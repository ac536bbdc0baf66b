/*
 * Runs one sync for a set-up wizard and answers the questions the run asks through its delegate
 * methods. start hands the links and this object to the runner, which then calls back for
 * progress, missing wallets and passwords. The only state shared between the threads is the cancel
 * flag.
 */
#include "syncui/wizards/CloudSetupFirstSync.h"

#include "syncui/run/DifferentWalletQuestion.h"
#include "syncui/run/SyncRunner.h"

CloudSetupFirstSync::CloudSetupFirstSync(const SyncLocationKinds& locations, SyncSetup& setup,
                                         std::shared_ptr<SyncDeviceFinder> devices, OpenWallets& wallets,
                                         PasswordAnswer password)
    : m_password(std::move(password)),
      // The set-up is the caller's: the runner gets it without owning it.
      m_runner(std::make_unique<SyncRunner>(locations, std::shared_ptr<SyncSetup>(&setup, [](SyncSetup*) {}),
                                            std::move(devices), wallets))
{}

// The runner goes first, while the cancel flag and the overrides it may still call are alive; the
// default order would destroy the flag before it.
CloudSetupFirstSync::~CloudSetupFirstSync() { m_runner.reset(); }

bool CloudSetupFirstSync::start(std::vector<WalletTargetLink> links, std::optional<ErrorObject>* error,
                                std::function<void(SyncResult)> ended)
{
    // Clears an earlier cancel, which would otherwise stop the new run at its first report.
    m_cancel = false;
    // Set before the call so that hasStarted is already true for anything that asks during it; the
    // result then corrects it if the run was refused.
    m_started = true;
    m_started = m_runner->runSyncWithWalletTargetLinks(std::move(links), this, true, true, error, std::move(ended));
    return m_started;
}

// True asks the run to stop; the percentage is not used.
bool CloudSetupFirstSync::reportProgress(int) { return m_cancel; }

std::optional<bool> CloudSetupFirstSync::walletDoesntExistShouldWeCreateIt(const std::wstring&, const std::wstring&)
{
    return true;
}

bool CloudSetupFirstSync::differentWalletShouldWeMergeIt(const std::wstring& walletName, const std::wstring& location)
{
    return userChoosesToMergeDifferentWalletFromSyncThread(nullptr, walletName, location);
}

std::optional<std::wstring> CloudSetupFirstSync::iPhoneNotReady(const std::wstring&, unsigned)
{
    return std::wstring();
}

std::optional<std::wstring> CloudSetupFirstSync::promptForPassword(const std::wstring& displayName,
                                                                   bool lastPasswordWrong)
{
    return m_password(displayName, lastPasswordWrong);
}
