#pragma once
#include "sync/api/SyncResult.h"
#include "sync/delegate/MessageBoxes.h"
#include "sync/driver/SyncDriver.h"
#include "sync/log/Log.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/setup/SyncSetupModel.h"

#include <memory>
#include <vector>

class SyncDeviceFinder;
class SyncSetup;
struct SyncLocationKinds;

namespace Sync {
class SyncDelegate;
class SyncPasswordCache;
} // namespace Sync

// One sync run and everything it holds: its links and their records, its log, its step counter and
// flags, its message boxes and password prompter. Everything it needs comes in through the
// constructor; the result goes back from perform, which runs on the calling (sync) thread.
class SyncRun {
public:
    struct Inputs {
        // What the locations make their views with; outlives the run.
        const SyncLocationKinds& locations;
        std::vector<WalletTargetLink> links;
        // May be null: no progress, no to every question, no passwords.
        Sync::SyncDelegate* delegate = nullptr;
        // Saved at the end, with the links whose wallet is gone switched off; may be null.
        std::shared_ptr<SyncSetup> setup;
        // Where the phone locations find their device; may be null.
        std::shared_ptr<SyncDeviceFinder> deviceFinder;
        // The passwords of the wallets the application closed for the run; may be null.
        std::shared_ptr<Sync::SyncPasswordCache> passwords;
    };

    explicit SyncRun(Inputs inputs);
    ~SyncRun();
    SyncRun(const SyncRun&) = delete;
    SyncRun& operator=(const SyncRun&) = delete;

    // Once. A Sync::SyncException ends the run as failed; any other exception leaves here and
    // nothing is stored.
    SyncResult perform();

    // What the run shares with its progress thread, which may outlive it.
    struct Shared;

private:
    void preloadPasswords();
    void switchOffSkippedLinks();
    void store(SyncResult result);

    const Inputs m_inputs;
    Sync::SyncLinkList m_records;
    std::shared_ptr<Shared> m_shared;
    Sync::Log m_log;
    Sync::DelegateMessageBoxes m_messageBoxes;
    Sync::PasswordPrompter m_prompter;
};
