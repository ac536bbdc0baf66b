#include "syncui/run/SyncRunner.h"

#include "appkit/BookmarkController.h"
#include "appkit/KestrinError.h"
#include "appkit/PassCache.h"
#include "appkit/services/OpenWallets.h"
#include "sync/locations/FolderTarget.h"
#include "sync/run/SyncMain.h"
#include "syncui/run/SyncPassCache.h"
#include "syncui/run/SyncRunPasswords.h"
#include "syncui/run/WalletsReopening.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <utility>

std::atomic<bool> SyncRunner::s_busy{false};
std::weak_ptr<SyncRunner::Reopening> SyncRunner::s_reopening;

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
        [this, passwords = std::make_shared<SyncRunPasswords>(syncPassCache())] { syncThreadMain(passwords); });
    m_thread->start();
    return true;
}

void SyncRunner::closeWallets()
{
    PassCache& syncCache = syncPassCache();
    syncCache.clear();
    m_walletsClosedForRun = m_openWallets.openWalletUrls();
    m_notBackedUp.clear();
    for (const QUrl& url : m_walletsClosedForRun) {
        syncCache.addPassword(PassCache::appCache().passwordForWallet(url), url);
        // Told with the run's one alert: an alert of its own would hold the run until answered.
        if (const std::optional<QString> backupFailure = m_openWallets.closeWallet(url))
            m_notBackedUp.append({url, *backupFailure});
    }
}

// Linux has no security-scoped resources: asking for the bookmarks keeps the approvals the user
// gave, and there is nothing to start or stop. Only local files and folders have bookmarks: a
// server address ("ftp:" and the like) is no path.
void SyncRunner::openBookmarksForSyncingWallets(bool canPrompt)
{
    BookmarkController bookmarks;
    for (const WalletTargetLink& link : *m_walletTargetLinksToSync) {
        if (QDir::isAbsolutePath(link.walletPath))
            bookmarks.getBookmarkForUrl(QUrl::fromLocalFile(link.walletPath), BookmarkController::WalletFile,
                                        canPrompt);
        if (link.target && link.target->isPlainFolder()) {
            QString folder = link.target->location();
            if (!QDir::isAbsolutePath(folder))
                continue;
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
    m_walletTargetLinksToSync.reset();
    m_completion = nullptr;
    if (m_shouldReopenWallets) {
        reopenWalletsAfterSync();
        return;
    }
    s_busy = false;
    m_walletsClosedForRun.clear();
    if (!m_notBackedUp.isEmpty())
        WalletsReopening::tell({}, std::exchange(m_notBackedUp, {}), true);
}

namespace {

// The window the run was started from (a wizard, the sync manager) and the windows it is modal
// over, lowest first.
QList<QPointer<QWidget>> modalWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* window = QApplication::activeModalWidget(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        if (window->isModal() || window->windowModality() != Qt::NonModal)
            windows.prepend(window);
    return windows;
}

} // namespace

// The run ends, and another may start, once the last wallet it closed has answered, when the
// answers can no longer come (the document controller went first), or at Quit: a new run would
// otherwise close the wallets opened so far and clear the passwords of those still to open.
struct SyncRunner::Reopening {
    explicit Reopening(WalletsReopening wallets) : wallets(std::move(wallets)) {}
    ~Reopening() { end(); }
    void end()
    {
        if (!std::exchange(ended, true))
            s_busy = false;
    }

    WalletsReopening wallets;
    bool ended = false;
};

void SyncRunner::reopenWalletsAfterSync()
{
    QList<QUrl> wallets = std::exchange(m_walletsClosedForRun, {});
    QList<WalletsReopening::Failure> notBackedUp = std::exchange(m_notBackedUp, {});
    if (wallets.isEmpty()) {
        s_busy = false;
        if (!notBackedUp.isEmpty())
            WalletsReopening::tell({}, notBackedUp, false);
        return;
    }
    // The reopened windows come to the front; the windows the run was started from go back in front
    // of them.
    auto reopening = std::make_shared<Reopening>(
        WalletsReopening(std::move(wallets), std::move(notBackedUp), [modal = modalWindows()] {
            for (const QPointer<QWidget>& window : modal)
                if (window && window->isVisible())
                    window->raise();
            if (!modal.isEmpty() && modal.last() && modal.last()->isVisible())
                modal.last()->activateWindow();
        }));
    s_reopening = reopening;
    reopenWallet(m_openWallets, std::move(reopening), 0);
}

// One wallet a turn of the event loop, the next from the answer of the one before: opening a large
// wallet is the longest the main thread is busy after a run, and several in one turn would add up.
void SyncRunner::reopenWallet(OpenWallets& openWallets, std::shared_ptr<Reopening> reopening, qsizetype index)
{
    const QUrl url = reopening->wallets.wallets().at(index);
    openWallets.openWallet(url, syncPassCache().passwordForWallet(url),
                           [&openWallets, url, reopening, index](bool opened, const std::optional<ErrorObject>& error) {
                               // Stopped at Quit: the sync cache may be the quit run's by now.
                               if (reopening->wallets.isStopped())
                                   return;
                               syncPassCache().removePasswordForUrl(url);
                               reopening->wallets.answered(url, opened, error);
                               if (index + 1 < reopening->wallets.wallets().size())
                                   reopenWallet(openWallets, reopening, index + 1);
                               else
                                   reopening->end();
                           });
}

bool SyncRunner::stopReopeningWallets()
{
    if (const std::shared_ptr<Reopening> reopening = s_reopening.lock(); reopening && !reopening->ended) {
        reopening->wallets.stop();
        // The wallets not asked yet keep no password.
        for (const QUrl& url : reopening->wallets.wallets())
            syncPassCache().removePasswordForUrl(url);
        reopening->end();
    }
    return !s_busy;
}
