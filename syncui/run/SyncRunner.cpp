#include "syncui/run/SyncRunner.h"

#include "appkit/Alert.h"

#include "appkit/BookmarkController.h"
#include "appkit/KestrinError.h"
#include "appkit/PassCache.h"
#include "appkit/services/OpenWallets.h"
#include "sync/FolderTarget.h"
#include "sync/run/SyncMain.h"
#include "syncui/run/SyncRunPasswords.h"

#include <QThread>
#include <QUrl>

std::atomic<bool> SyncRunner::s_busy{false};

namespace {
constexpr int32_t kSyncInProgressError = 9;
}

SyncRunner::SyncRunner(const SyncLocationKinds& locations, std::shared_ptr<SyncSetup> setup,
                       std::shared_ptr<SyncDeviceFinder> deviceFinder, OpenWallets& wallets, QObject* parent)
    : QObject(parent), m_locations(locations), m_syncSetup(std::move(setup)), m_deviceFinder(std::move(deviceFinder)),
      m_openWallets(wallets)
{}

SyncRunner::~SyncRunner()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        s_busy = false;
    }
}

bool SyncRunner::isSyncing() { return s_busy; }

bool SyncRunner::runSyncWithWalletTargetLinks(std::vector<WalletTargetLink> links, Sync::SyncDelegate* delegate,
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
    closeWallets();
    if (!m_walletTargetLinksToSync->empty())
        openBookmarksForSyncingWallets(canPrompt);
    // The engine's thread reads the passwords from a copy taken now.
    m_thread = QThread::create(
        [this, passwords = std::make_shared<SyncRunPasswords>(PassCache::syncCache())] { syncThreadMain(passwords); });
    m_thread->start();
    return true;
}

void SyncRunner::closeWallets()
{
    PassCache& syncCache = PassCache::syncCache();
    syncCache.clear();
    for (const QUrl& url : m_openWallets.openWalletUrls()) {
        syncCache.addPassword(PassCache::appCache().passwordForWallet(url), url);
        m_openWallets.closeWallet(url);
    }
}

// Linux has no security-scoped resources: asking for the bookmarks keeps the approvals the user
// gave, and there is nothing to start or stop.
void SyncRunner::openBookmarksForSyncingWallets(bool canPrompt)
{
    BookmarkController bookmarks;
    for (const WalletTargetLink& link : *m_walletTargetLinksToSync) {
        bookmarks.getBookmarkForUrl(QUrl::fromLocalFile(link.walletPath), BookmarkController::WalletFile, canPrompt);
        if (link.target && link.target->kind() == Sync::kLocationFolder) {
            QString folder = link.target->location();
            if (!folder.endsWith('/'))
                folder += '/';
            bookmarks.getBookmarkForUrl(QUrl::fromLocalFile(folder), BookmarkController::Folder, canPrompt);
        }
    }
}

void SyncRunner::syncThreadMain(std::shared_ptr<Sync::SyncPasswordCache> passwords)
{
    const SyncResult result = SyncMain::performSyncOnLinks(m_locations, *m_walletTargetLinksToSync, m_syncDelegate,
                                                           m_syncSetup, m_deviceFinder, std::move(passwords));
    QMetaObject::invokeMethod(
        this, [this, result] { completeSync(result); }, Qt::QueuedConnection);
}

void SyncRunner::completeSync(SyncResult result)
{
    // The thread has nothing left to do but end.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    if (m_completion)
        m_completion(result);
    if (m_shouldReopenWallets)
        reopenWalletsAfterSync();
    s_busy = false;
    m_walletTargetLinksToSync.reset();
    m_completion = nullptr;
}

void SyncRunner::reopenWalletsAfterSync()
{
    for (const QUrl& url : PassCache::syncCache().walletUrls()) {
        m_openWallets.openWallet(url, [url](bool opened, const std::optional<ErrorObject>& error) {
            if (!opened && error)
                Alert::presentError(*error, nullptr);
            PassCache::syncCache().removePasswordForUrl(url);
        });
    }
}
