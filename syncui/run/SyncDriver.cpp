/*
 * Runs one sync at a time on a thread of its own. The start closes the open wallets, keeps their
 * passwords in the sync cache, asks for the bookmarks and starts the thread; the thread queues
 * completeSync back to the driver's thread, which cleans up, reports the result and reopens the
 * wallets. The static s_busy spans all of this, for every driver in the process.
 */
#include "syncui/run/SyncDriver.h"
#include "appkit/Alert.h"

#include "appkit/BookmarkController.h"
#include "appkit/KestrinError.h"
#include "appkit/PassCache.h"
#include "appkit/services/OpenWallets.h"
#include "sync/FolderTarget.h"
#include "sync/SyncPasswordCache.h"
#include "sync/run/SyncMain.h"
#include "syncui/run/SyncRunPasswords.h"

#include <QThread>
#include <QUrl>

std::atomic<bool> SyncDriver::s_busy{false};

namespace {
constexpr int32_t kSyncInProgressError = 9;
}

SyncDriver::SyncDriver(std::shared_ptr<SyncSetup> setup, std::shared_ptr<AvailableTargets> availableTargets,
                       QObject* parent)
    : QObject(parent), m_syncSetup(std::move(setup)), m_availableTargets(std::move(availableTargets))
{}

SyncDriver::~SyncDriver()
{
    // A thread still set means completeSync has not run, and its queued call is dropped with this
    // object. The destructor therefore waits and clears the busy flag and the password cache
    // itself.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        s_busy = false;
        Sync::setSyncPasswordCache(nullptr);
    }
}

bool SyncDriver::isSyncing() { return s_busy; }

// Returns false, with the error set if wanted, when a run is active; the completion is not called
// then. The delegate is kept as a plain pointer and has to outlive the run.
bool SyncDriver::runSyncWithWalletTargetLinks(std::vector<WalletTargetLink> links, Sync::SyncDelegate* delegate,
                                              bool reopenWallets, bool canPrompt, std::optional<ErrorObject>* error,
                                              Completion completion)
{
    if (s_busy) {
        if (error)
            *error = KestrinError::errorWithCode(kSyncInProgressError);
        return false;
    }
    m_walletTargetLinksToSync = std::move(links);
    m_syncDelegate = delegate;
    m_shouldReopenWallets = reopenWallets;
    m_completion = std::move(completion);
    s_busy = true;
    // Has to come before the password copy below, because it fills the cache that is copied.
    closeWallets();
    if (!m_walletTargetLinksToSync->empty())
        openBookmarksForSyncingWallets(canPrompt);
    // The engine's thread reads the passwords from a copy taken now.
    Sync::setSyncPasswordCache(std::make_shared<SyncRunPasswords>(PassCache::syncCache()));
    m_thread = QThread::create([this] { syncThreadMain(); });
    m_thread->start();
    return true;
}

void SyncDriver::closeWallets()
{
    PassCache& syncCache = PassCache::syncCache();
    syncCache.clear();
    OpenWallets* wallets = OpenWallets::shared();
    if (!wallets)
        return;
    for (const QUrl& url : wallets->openWalletUrls()) {
        // The password is taken over while the wallet is still open, before closing it.
        syncCache.addPassword(PassCache::appCache().passwordForWallet(url), url);
        wallets->closeWallet(url);
    }
}

// Linux has no security-scoped resources: asking for the bookmarks keeps the approvals the user
// gave, and there is nothing to start or stop.
void SyncDriver::openBookmarksForSyncingWallets(bool canPrompt)
{
    BookmarkController bookmarks;
    for (const WalletTargetLink& link : *m_walletTargetLinksToSync) {
        bookmarks.getBookmarkForUrl(QUrl::fromLocalFile(link.walletPath), BookmarkController::WalletFile, canPrompt);
        // Only folder locations have a path to ask for. The slash marks it as a folder: '/home/a'
        // becomes '/home/a/'.
        if (link.target && link.target->isKindOfClass(QStringLiteral("FolderTarget"))) {
            QString folder = link.target->location();
            if (!folder.endsWith('/'))
                folder += '/';
            bookmarks.getBookmarkForUrl(QUrl::fromLocalFile(folder), BookmarkController::Folder, canPrompt);
        }
    }
}

void SyncDriver::syncThreadMain()
{
    SyncMain::performSyncOnLinks(*m_walletTargetLinksToSync, m_syncDelegate, m_syncSetup, m_availableTargets);
    // Read on the sync thread right after the run and passed on by value.
    const int32_t result = SyncMain::lastSyncResult();
    QMetaObject::invokeMethod(
        this, [this, result] { completeSync(result); }, Qt::QueuedConnection);
}

void SyncDriver::completeSync(int32_t result)
{
    // The thread has nothing left to do but end.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    Sync::setSyncPasswordCache(nullptr);
    // Called while s_busy is still true, so a new sync started from the completion is refused. The
    // wallets are not yet reopened at this point.
    if (m_completion)
        m_completion(result);
    if (m_shouldReopenWallets)
        reopenWalletsAfterSync();
    s_busy = false;
    m_walletTargetLinksToSync.reset();
    m_completion = nullptr;
}

void SyncDriver::reopenWalletsAfterSync()
{
    OpenWallets* wallets = OpenWallets::shared();
    if (!wallets)
        return;
    for (const QUrl& url : PassCache::syncCache().walletUrls()) {
        wallets->openWallet(url, [url](bool opened, const std::optional<ErrorObject>& error) {
            if (!opened && error)
                Alert::presentError(*error, nullptr);
            // The password stays in the cache until the wallet's opening has been answered, then
            // goes whether it opened or not.
            PassCache::syncCache().removePasswordForUrl(url);
        });
    }
}
