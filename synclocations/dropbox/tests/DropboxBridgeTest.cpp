/*
 * Runs the wallet bridge against a fake Dropbox and checks its result codes, the requests it sends
 * and the revisions it remembers. A download stores the file's revision by account and wallet
 * name; a later upload compares it with the server's and sends it along as the one to update. The
 * waiter tests cover how an asynchronous completion ends a blocking call. The store tests cover
 * the property list behind the revisions, and call forgetForTesting to drop the values in memory
 * so that the next read comes from the file.
 */
#include "synclocations/dropbox/tests/DropboxClientTestSupport.h"

#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "synclocations/dropbox/DropboxBridge.h"
#include "synclocations/dropbox/DropboxFileTransferSynchronousClient.h"
#include "synclocations/dropbox/DropboxSettings.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace dropboxtesting;
using namespace Sync;

const std::wstring kUid = kAccountId.toStdWString();
const std::wstring kSLT = L"SLT";

class DropboxBridge : public FakeDropboxTest {
protected:
    // The settings live outside the fixture, so they are forgotten before and after a test. By now
    // the home member exists, so nothing is remembered from an earlier test's folder.
    void SetUp() override
    {
        DropboxSettings::forgetForTesting();
        storeSignedInAccount();
        source = scratch.file("Home.cwlt");
        QFile file(QString::fromStdWString(source));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("local container");
    }
    void TearDown() override { DropboxSettings::forgetForTesting(); }

    // Later matches overwrite earlier ones, so this is the argument of the last upload, or empty
    // if there was none.
    std::string lastUploadArgument() const
    {
        std::string argument;
        for (const auto& request : dropbox.requests())
            if (request.target == "/2/files/upload")
                argument = request.header("Dropbox-API-Arg");
        return argument;
    }

    PrivateHome home;
    ScratchFolder scratch;
    std::wstring source;
};

TEST_F(DropboxBridge, AWalletNotInDropboxIsNotDownloaded)
{
    // The result is 4 for a wallet that is not there, and no download request is spent on it.
    EXPECT_EQ(DropboxBridgeDownloadWallet(access, kUid, L"", kSLT, L"Home.wlt", scratch.file("copy.cwlt")), 4u);
    EXPECT_EQ(dropbox.requestCount("/2/files/download"), 0u);
    EXPECT_EQ(getLastDownloadCloudRev(kUid, L"Home.wlt"), L"");
    // Neither the failed download nor the revision lookup above may create the settings file.
    EXPECT_FALSE(QFile::exists(DropboxSettings::filePath()));
}

TEST_F(DropboxBridge, AnUploadAfterTheDownloadUpdatesTheRevisionItDownloaded)
{
    const std::string rev = dropbox.putFile("Home.cwlt", "remote");
    // The caller asks for "Home.wlt" while the server holds the container "Home.cwlt". The
    // revision is stored under the wallet name, yet the upload below, which passes the container
    // name, still finds it.
    EXPECT_EQ(DropboxBridgeDownloadWallet(access, kUid, L"", kSLT, L"Home.wlt", scratch.file("copy.cwlt")), 0u);
    EXPECT_EQ(getLastDownloadCloudRev(kUid, L"Home.wlt"), std::wstring(rev.begin(), rev.end()));
    EXPECT_EQ(DropboxBridgeUploadWallet(access, kUid, L"", kSLT, source, L"Home.cwlt"), 0u);
    EXPECT_NE(lastUploadArgument().find("\"update\":\"" + rev + "\""), std::string::npos) << lastUploadArgument();
    EXPECT_EQ(dropbox.entry("Home.cwlt")->content, "local container");
}

TEST_F(DropboxBridge, TheFirstUploadAddsWithoutACheck)
{
    EXPECT_EQ(DropboxBridgeUploadWallet(access, kUid, L"", kSLT, source, L"Home.cwlt"), 0u);
    // With no remembered revision there is nothing to compare, so the upload uses the "add" mode.
    EXPECT_NE(lastUploadArgument().find("{\".tag\":\"add\"}"), std::string::npos) << lastUploadArgument();
    EXPECT_EQ(dropbox.entry("Home.cwlt")->content, "local container");
}

TEST_F(DropboxBridge, AWalletChangedSinceTheDownloadIsNotUploaded)
{
    dropbox.putFile("Home.cwlt", "remote");
    ASSERT_EQ(DropboxBridgeDownloadWallet(access, kUid, L"", kSLT, L"Home.wlt", scratch.file("copy.cwlt")), 0u);
    // This second put gives the file a new revision, so the one remembered from the download is
    // out of date.
    dropbox.putFile("Home.cwlt", "another computer's");
    // The mismatch is found before any content is sent: the result is 7 and the other computer's
    // file stays as it was.
    EXPECT_EQ(DropboxBridgeUploadWallet(access, kUid, L"", kSLT, source, L"Home.cwlt"), 7u);
    EXPECT_EQ(dropbox.requestCount("/2/files/upload"), 0u);
    EXPECT_EQ(dropbox.entry("Home.cwlt")->content, "another computer's");
}

TEST_F(DropboxBridge, AFailedRevisionRequestLeavesTheCheckToDropbox)
{
    const std::string rev = dropbox.putFile("Home.cwlt", "remote");
    ASSERT_EQ(DropboxBridgeDownloadWallet(access, kUid, L"", kSLT, L"Home.wlt", scratch.file("copy.cwlt")), 0u);
    // The revision check before the upload fails, but the upload goes ahead with the remembered
    // revision in "update" mode, which lets Dropbox itself refuse a changed file.
    dropbox.failNext("POST /2/files/get_metadata", resttesting::jsonReply(500, "Internal Server Error", "{}"));
    EXPECT_EQ(DropboxBridgeUploadWallet(access, kUid, L"", kSLT, source, L"Home.cwlt"), 0u);
    EXPECT_NE(lastUploadArgument().find("\"update\":\"" + rev + "\""), std::string::npos) << lastUploadArgument();
}

TEST_F(DropboxBridge, ExistenceRevisionAndAuthorizationAnswerThroughTheTable)
{
    // A location's table unless a test gives it another.
    const DropboxBridgeTable bridge(access);
    const std::string rev = dropbox.putFile("Home.cwlt", "remote");
    bool exists = false;
    EXPECT_EQ(bridge.doesWalletExist(kUid, L"", kSLT, L"Home.wlt", exists), 0u);
    EXPECT_TRUE(exists);
    // Starts at 99 so that the 0 expected below must have been written by the call.
    uint32_t result = 99;
    EXPECT_EQ(bridge.getWalletRevision(kUid, L"", kSLT, L"Home.wlt", result), std::wstring(rev.begin(), rev.end()));
    EXPECT_EQ(result, 0u);
    // A missing wallet is told by an empty revision together with the result 4.
    EXPECT_EQ(bridge.getWalletRevision(kUid, L"", kSLT, L"Missing.wlt", result), L"");
    EXPECT_EQ(result, 4u);

    std::wstring token = L"untouched";
    std::wstring uid = L"untouched";
    // For a working account the uid is filled in and the token is set to empty.
    EXPECT_EQ(bridge.isAccountUnauthorized(kUid, L"", kSLT, &token, &uid), 0u);
    EXPECT_EQ(uid, kUid);
    EXPECT_EQ(token, L"");
    // Both steps are needed: an access token that is still valid would keep working, and a live
    // grant could supply a new one.
    dropbox.expireAccessTokens();
    dropbox.revokeGrants();
    token = uid = L"untouched";
    // An unauthorized account gives 2 and leaves both output strings as they were.
    EXPECT_EQ(bridge.isAccountUnauthorized(kUid, L"", kSLT, &token, &uid), 2u);
    EXPECT_EQ(uid, L"untouched");
    EXPECT_EQ(token, L"untouched");
}

TEST(DropboxBridgeWaiter, ACompletionBeforeTheWaitEndsItAfterOnePass)
{
    kestrintesting::ensureQtApplication();
    DropboxFileTransferSynchronousClient waiter;
    // The completion comes before the wait starts and must not be lost, or runSynchronously would
    // block forever.
    waiter.DoesWalletExistCompleted(DoesWalletExistCompletedEventArgs(0, true));
    EXPECT_TRUE(waiter.stop());
    EXPECT_EQ(waiter.runSynchronously(), 0u);
    EXPECT_TRUE(waiter.walletExists());
}

TEST(DropboxBridgeWaiter, AStopFromAnotherThreadEndsTheWait)
{
    kestrintesting::ensureQtApplication();
    DropboxFileTransferSynchronousClient waiter;
    std::thread other([&] {
        // The pause makes it likely that the main thread is already waiting when the completion
        // arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        waiter.UploadWalletCompleted(UploadWalletCompletedEventArgs(7, QString()));
    });
    EXPECT_EQ(waiter.runSynchronously(), 7u);
    // The thread uses the waiter by reference, so it is joined before the waiter goes out of
    // scope.
    other.join();
}

class DropboxBridgeRevisionStore : public ::testing::Test {
protected:
    DropboxBridgeRevisionStore() { DropboxSettings::forgetForTesting(); }
    // This body runs before the home member is destroyed, so the settings are dropped while their
    // folder still exists.
    ~DropboxBridgeRevisionStore() override { DropboxSettings::forgetForTesting(); }
    PrivateHome home;
};

TEST_F(DropboxBridgeRevisionStore, RevisionsAreKeptPerAccountAndFileInThePropertyList)
{
    // The folder part of the path is dropped: the revision is found again below under "Home.wlt"
    // alone.
    setLastDownloadCloudRev(L"dbid:A", L"/home/ann/Home.wlt", L"5f01");
    // An empty revision is stored as a value. Reading it gives an empty string, whereas a revision
    // never set gives no value at all.
    setLastSyncCloudRev(L"dbid:A", L"Home.wlt", L"");
    setLastSyncCloudRev(L"dbid:B", L"Travel.wlt", L"5f02");
    // Passing no value does not erase what is there, so "5f02" is still read back below.
    DropboxSettings::setLastSyncCloudRev(std::nullopt, "dbid:B", "Travel.wlt"); // nothing to store
    DropboxSettings::forgetForTesting();                                        // read again from the file

    EXPECT_EQ(getLastDownloadCloudRev(L"dbid:A", L"Home.wlt"), L"5f01");
    EXPECT_EQ(DropboxSettings::getLastSyncCloudRevForUid("dbid:A", "Home.wlt"), QString(""));
    EXPECT_EQ(getLastSyncCloudRev(L"dbid:B", L"Travel.wlt"), L"5f02");
    EXPECT_FALSE(DropboxSettings::getLastDownloadCloudRevForUid("dbid:B", "Travel.wlt"));

    QFile file(DropboxSettings::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<key>dbid:A</key>")) << text.constData();
    EXPECT_TRUE(text.contains("<key>Home.wlt</key>"));
    EXPECT_TRUE(text.contains("<key>LastDownloadCloudRev</key>"));
    EXPECT_TRUE(text.contains("<string>5f01</string>"));
    EXPECT_TRUE(text.contains("<key>LastSyncCloudRev</key>"));
}

TEST_F(DropboxBridgeRevisionStore, AnUnreadableFileIsAnEmptyStore)
{
    {
        QFile file(DropboxSettings::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text breaks off inside a closing tag, so it cannot be parsed.
        file.write("<plist><dict><key>dbid:A</key><dict><key>Home.wlt</key");
    }
    EXPECT_EQ(getLastSyncCloudRev(L"dbid:A", L"Home.wlt"), L"");
    // A setter must still work after the failed read and replace the broken file with a readable
    // one.
    setLastSyncCloudRev(L"dbid:A", L"Home.wlt", L"5f09");
    DropboxSettings::forgetForTesting();
    EXPECT_EQ(getLastSyncCloudRev(L"dbid:A", L"Home.wlt"), L"5f09");
}

TEST_F(DropboxBridgeRevisionStore, SettersOnTwoThreadsAtOnceLoseNothing)
{
    // The threads write to different accounts but share one store. If one saved a copy taken
    // before the other's change, revisions would go missing.
    const auto writeMany = [](const std::wstring& uid) {
        for (int i = 0; i < 100; ++i)
            setLastSyncCloudRev(uid, L"W" + std::to_wstring(i) + L".wlt", L"rev" + std::to_wstring(i));
    };
    std::thread first(writeMany, L"dbid:A");
    std::thread second(writeMany, L"dbid:B");
    first.join();
    second.join();
    DropboxSettings::forgetForTesting();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(getLastSyncCloudRev(L"dbid:A", L"W" + std::to_wstring(i) + L".wlt"), L"rev" + std::to_wstring(i));
        EXPECT_EQ(getLastSyncCloudRev(L"dbid:B", L"W" + std::to_wstring(i) + L".wlt"), L"rev" + std::to_wstring(i));
    }
}

} // namespace
