/*
 * Runs SyncRunner on real wallet files and checks what happens around the sync itself. A start
 * returns at once while the engine works on another thread, so the tests wait in the event loop
 * until isSyncing() turns false. Before the engine starts, the open documents are closed and their
 * passwords put into syncPassCache; after the completion they are reopened from there if the third
 * argument of the start is true. Delegates are called on the engine's thread, which is why the
 * fields they share with the test are atomic.
 */
#include "syncui/run/SyncRunner.h"
#include "LocationStandIns.h"
#include "SyncRunFixture.h"
#include "WalletCards.h"
#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"
#include "sync/delegate/SyncDelegate.h"
#include "sync/locations/FolderTarget.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "sync/testing/TestWallet.h"
#include "syncui/run/SyncPassCache.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>

namespace {

// Answers every question no; notes how many documents were open while the engine ran, asking the
// main thread as the run's questions do.
class ObservingDelegate : public Sync::SyncDelegate {
public:
    explicit ObservingDelegate(WalletDocumentController& documents) : m_documents(documents) {}
    // Zero is reported at the start of a run. The count is taken on the main thread and this
    // thread blocks until it is there, so the main thread must be serving events, as waitUntil
    // does. Called on the main thread itself, this would wait for ever. Returning false lets the
    // run go on.
    bool reportProgress(int percent) override
    {
        if (percent == 0)
            QMetaObject::invokeMethod(
                &m_documents, [this] { openDuringRun = int(m_documents.documents().size()); },
                Qt::BlockingQueuedConnection);
        return false;
    }
    std::optional<bool> walletDoesntExistShouldWeCreateIt(const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    std::optional<std::wstring> iPhoneNotReady(const std::wstring&, unsigned) override { return std::nullopt; }
    std::optional<std::wstring> promptForPassword(const std::wstring&, bool) override
    {
        ++passwordQuestions;
        return std::nullopt;
    }
    // Starts at -1 so that a 0 proves the count was taken and found no document open.
    std::atomic<int> openDuringRun{-1};
    std::atomic<int> passwordQuestions{0};

private:
    WalletDocumentController& m_documents;
};

class SyncRunnerTest : public SyncRunFixture {
protected:
    // Links A with the folder R, sets direction 0 (both ways) and returns all links in the form a
    // run takes. A must already exist as a file where the run is meant to succeed.
    std::vector<WalletTargetLink> linkAToFolder()
    {
        auto target = std::make_shared<FolderTarget>(QString::fromStdWString(dir.file("R")), QStringLiteral("Copies"));
        ErrorObject error;
        WalletTargetLink made = setup->walletTargetLinks().createTargetLinkFromTarget(target, pathA, nullptr, &error);
        EXPECT_TRUE(made.target);
        EXPECT_EQ(setup->walletTargetLinks().setDirection(0, &made, nullptr), 0);
        return setup->walletTargetLinks().getAll();
    }

    std::shared_ptr<SyncSetup> setup = std::make_shared<SyncSetup>(standins::locationKinds().targetClasses);
};

} // namespace

// Starts with A and B open although only A is linked: a run closes every document, not just the
// wallets it syncs.
TEST_F(SyncRunnerTest, ARunClosesEveryWalletSyncsAndReopensThemWithoutAPrompt)
{
    ASSERT_NO_FATAL_FAILURE(makeWalletsThatDiffer());
    openDocument(pathA, "pa");
    openDocument(pathB, "pb");
    const std::vector<WalletTargetLink> links = linkAToFolder();

    SyncRunner runner(standins::locationKinds(), setup, nullptr, documents());
    ObservingDelegate delegate(documents());
    std::optional<SyncResult> result;
    bool syncingDuringCompletion = false;
    bool onMainThread = false;
    int storedResult = -1;
    std::optional<ErrorObject> error;
    // The completion only records what it sees, for the checks after the run. It comes on the main
    // thread, while isSyncing() is still true and the result is already stored.
    ASSERT_TRUE(runner.runSyncWithWalletTargetLinks(links, &delegate, true, false, &error, [&](SyncResult code) {
        result = code;
        syncingDuringCompletion = SyncRunner::isSyncing();
        onMainThread = QThread::currentThread() == qApp->thread();
        storedResult = SyncMain::lastSyncResult();
        // The wallets come back after the completion.
        EXPECT_TRUE(documents().documents().isEmpty());
    }));
    EXPECT_TRUE(SyncRunner::isSyncing());
    // Waits for both conditions, because the completion arrives before the run counts as over.
    ASSERT_TRUE(apptesting::waitUntil([&] { return result.has_value() && !SyncRunner::isSyncing(); }, 60000));
    // Reopening takes longer still. The cache is empty once the passwords have been used for it.
    ASSERT_TRUE(apptesting::waitUntil(
        [&] { return documents().documents().size() == 2 && syncPassCache().walletUrls().isEmpty(); }));

    EXPECT_EQ(delegate.openDuringRun, 0);
    EXPECT_EQ(delegate.passwordQuestions, 0);
    EXPECT_TRUE(syncingDuringCompletion);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(static_cast<int>(*result), storedResult);
    EXPECT_NE(*result, SyncResult::Failed);
    EXPECT_NE(documents().documentForURL(QUrl::fromLocalFile(pathA)), nullptr);
    EXPECT_NE(documents().documentForURL(QUrl::fromLocalFile(pathB)), nullptr);
    EXPECT_TRUE(syncPassCache().walletUrls().isEmpty());
    EXPECT_TRUE(seams.modal.allRun());
    EXPECT_TRUE(seams.alerts.shown().isEmpty());

    // The documents are closed before their files are opened directly below.
    documents().closeAllDocuments();
    // Here was only in A and Shared in both, so finding the two names on each side shows that the
    // card was copied to R.
    const std::set<std::wstring> expected{L"Shared", L"Here"};
    EXPECT_EQ(cardNames(pathA, L"pa"), expected);
    EXPECT_EQ(cardNames(remoteA, L"pa"), expected);
}

namespace {

// Holds the run at its first progress call until released.
class HoldingDelegate : public Sync::SyncDelegate {
public:
    bool reportProgress(int percent) override
    {
        if (percent == 0) {
            reached = true;
            // Blocks the engine's thread and leaves the main thread free to try other starts. The
            // test has to set released, or the run never ends.
            while (!released)
                QThread::msleep(1);
        }
        return false;
    }
    std::optional<bool> walletDoesntExistShouldWeCreateIt(const std::wstring&, const std::wstring&) override
    {
        return false;
    }
    std::optional<std::wstring> iPhoneNotReady(const std::wstring&, unsigned) override { return std::nullopt; }
    std::optional<std::wstring> promptForPassword(const std::wstring&, bool) override { return std::nullopt; }
    std::atomic<bool> reached{false};
    std::atomic<bool> released{false};
};

} // namespace

TEST_F(SyncRunnerTest, ASecondStartDuringARunIsRefusedAndTheFirstRunCompletes)
{
    {
        // The inner scope destroys the object, and so lets go of the file, before the run needs
        // it.
        synctesting::TestWallet a(pathA.toStdWString(), 13, L"pa");
    }
    const std::vector<WalletTargetLink> links = linkAToFolder();
    SyncRunner first(standins::locationKinds(), setup, nullptr, documents());
    SyncRunner second(standins::locationKinds(), setup, nullptr, documents());
    HoldingDelegate delegate;
    int firstCompletions = 0;
    ASSERT_TRUE(first.runSyncWithWalletTargetLinks(links, &delegate, true, false, nullptr,
                                                   [&](SyncResult) { ++firstCompletions; }));
    // From here on the run is certainly in progress and cannot finish by itself.
    ASSERT_TRUE(apptesting::waitUntil([&] { return delegate.reached.load(); }));

    std::optional<ErrorObject> error;
    bool secondCompleted = false;
    // The list is empty here, but the error must be the one for a sync in progress, so that check
    // comes before any look at the links.
    EXPECT_FALSE(second.runSyncWithWalletTargetLinks({}, nullptr, true, false, &error,
                                                     [&](SyncResult) { secondCompleted = true; }));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), 9);
    EXPECT_EQ(error->localizedDescription(), "Could not start sync because there is already another sync in progress");
    // The runner that is already busy refuses as well, and does so without an error object or a
    // completion.
    EXPECT_FALSE(first.runSyncWithWalletTargetLinks({}, nullptr, true, false, nullptr, {}));
    EXPECT_TRUE(SyncRunner::isSyncing());

    delegate.released = true;
    ASSERT_TRUE(apptesting::waitUntil([&] { return !SyncRunner::isSyncing(); }, 60000));
    EXPECT_EQ(firstCompletions, 1);
    EXPECT_FALSE(secondCompleted);
}

TEST_F(SyncRunnerTest, AQuitRunLeavesTheWalletsClosedWithTheirPasswordsKept)
{
    {
        synctesting::TestWallet a(pathA.toStdWString(), 13, L"pa");
    }
    {
        synctesting::TestWallet b(pathB.toStdWString(), 13, L"pb");
    }
    openDocument(pathA, "pa");
    openDocument(pathB, "pb");
    // The document stays open, but the application no longer knows its password when the run
    // closes it.
    PassCache::appCache().removePasswordForUrl(QUrl::fromLocalFile(pathB));
    SyncRunner runner(standins::locationKinds(), setup, nullptr, documents());
    bool completed = false;
    // The false in third place says not to reopen, as when the application is quitting.
    ASSERT_TRUE(runner.runSyncWithWalletTargetLinks(linkAToFolder(), nullptr, false, false, nullptr,
                                                    [&](SyncResult) { completed = true; }));
    ASSERT_TRUE(apptesting::waitUntil([&] { return completed && !SyncRunner::isSyncing(); }, 60000));
    // Gives a reopening that might have been queued the chance to show itself before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(documents().documents().isEmpty());
    EXPECT_EQ(syncPassCache().passwordForWallet(QUrl::fromLocalFile(pathA)), "pa");
    // A wallet whose password the application did not keep is carried with an empty one.
    const QString kept = syncPassCache().passwordForWallet(QUrl::fromLocalFile(pathB));
    // Checked separately because a null QString also compares equal to an empty one. Null would
    // mean that the cache has no entry for B.
    EXPECT_FALSE(kept.isNull());
    EXPECT_EQ(kept, "");
}

TEST_F(SyncRunnerTest, WithNoWalletOpenTheRunReopensNothing)
{
    // An entry left from before, for a wallet that is not open. If the run did not drop it, B
    // would be opened at the end.
    syncPassCache().addPassword("stale", QUrl::fromLocalFile(pathB));
    SyncRunner runner(standins::locationKinds(), setup, nullptr, documents());
    std::optional<SyncResult> result;
    ASSERT_TRUE(runner.runSyncWithWalletTargetLinks({}, nullptr, true, false, nullptr,
                                                    [&](SyncResult code) { result = code; }));
    ASSERT_TRUE(apptesting::waitUntil([&] { return result.has_value() && !SyncRunner::isSyncing(); }, 60000));
    // Nothing to sync is an error of the run.
    EXPECT_EQ(*result, SyncResult::Failed);
    EXPECT_TRUE(syncPassCache().walletUrls().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(documents().documents().isEmpty());
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
}
