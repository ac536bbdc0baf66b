/*
 * Sets up the scratch paths for the sync run tests, writes the wallets and opens them as
 * documents, turning the asynchronous open into a call that waits.
 */
#include "SyncRunFixture.h"

#include "ApplicationState.h"
#include "WalletCards.h"
#include "app/WalletDocument.h"
#include "appkit/UserPreferences.h"
#include "sync/testing/TestWallet.h"

#include <filesystem>

void SyncRunFixture::SetUp()
{
    ShellTest::SetUp();
    // Creates only the folder R; the three paths below are names without files yet.
    std::filesystem::create_directories(dir.path() / "R");
    pathA = QString::fromStdWString(dir.file("A.wlt"));
    pathB = QString::fromStdWString(dir.file("B.wlt"));
    remoteA = QString::fromStdWString(dir.file("R/A.wlt"));
}

void SyncRunFixture::openDocument(const QString& path, const QString& password)
{
    const QUrl url = QUrl::fromLocalFile(path);
    bool done = false;
    // The callback only reports the end; success is judged by the document lookup below.
    documents().openWallet(url, password, [&](bool, const std::optional<ErrorObject>&) { done = true; });
    ASSERT_TRUE(apptesting::waitUntil([&] { return done; }));
    ASSERT_NE(documents().documentForURL(url), nullptr);
}

void SyncRunFixture::makeWalletsThatDiffer()
{
    // The leading :: picks the free function, as the bare name would call this method again.
    ASSERT_NO_FATAL_FAILURE(::makeWalletsThatDiffer(pathA, remoteA, L"pa"));
    synctesting::TestWallet b(pathB.toStdWString(), 13, L"pb");
}
