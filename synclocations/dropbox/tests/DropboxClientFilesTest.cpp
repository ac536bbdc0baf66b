/*
 * Runs the six requests of DropboxFileTransfer2 against the fixture's fake Dropbox and checks what
 * reaches the delegate. Most tests prepare files on the fake, start a request through run(), which
 * waits for the answer and returns the recording, and then compare that recording with the fake's
 * files and request counts. Tests about behaviour common to the requests loop over everyRequest().
 * The endpoints belong to a shared manager, so a test that points them elsewhere does so before
 * its first request.
 */
#include "synclocations/dropbox/tests/DropboxClientTestSupport.h"

#include "SilentServer.h"
#include "base/posix/HTTPIdleTimeout.h"
#include "base/testing/ScratchFolder.h"
#include "synclocations/cloudcache/testing/CloudCacheFixture.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace dropboxtesting;

// Passed as the secret together with an empty token, this makes a request work with the
// credentials in the store. With the store emptied or withheld, the same pair ends in result 3.
const QString kFilesSLT = QStringLiteral("SLT");

// Gives a null string when the delegate got no error, so a comparison with an expected message
// fails instead of reading an error that is not there.
QString delegateMessage(const RecordingDelegate& delegate)
{
    return delegate.error ? delegate.error->localizedDescription() : QString();
}

// Opening with WriteOnly truncates, so "second" fully replaces "first" when a file is written
// again. The QFile destructor flushes and closes, so the bytes are there for an upload once this
// returns. A failed ASSERT leaves only this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a download that wrote nothing shows up as a
// content mismatch.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DropboxClientFiles : public FakeDropboxTest {
protected:
    // Each test of this fixture starts with credentials in the store. Tests that need none remove
    // them, and tests that need a short lifetime store the account again with another value.
    void SetUp() override { storeSignedInAccount(); }

    // Runs one request on a new transfer object (of the fixture's access unless another is given)
    // and waits for its one delegate call.
    template <class Start>
    RecordingDelegate run(Start start, const std::optional<DropboxAccountAccess>& handed = std::nullopt)
    {
        // Declared before the transfer, which holds a pointer to it, so that the transfer is
        // destroyed first.
        RecordingDelegate delegate;
        DropboxFileTransfer2 transfer(handed.value_or(access), &delegate);
        start(transfer);
        // Set only once the starter has returned, so that the afterStarter check below can tell an
        // answer delivered later from one delivered inside the starter.
        delegate.starterReturned = true;
        EXPECT_TRUE(delegate.waitForCall());
        // Keeps events going a little after the first call. A second delegate call would otherwise
        // come too late for the count below to notice it.
        kestrintesting::runEventsFor(5);
        EXPECT_EQ(delegate.calls.size(), 1) << delegate.calls.join(',').toStdString();
        EXPECT_EQ(delegate.thread, std::this_thread::get_id());
        EXPECT_TRUE(delegate.afterStarter);
        return delegate;
    }

    ScratchFolder scratch;
};

TEST_F(DropboxClientFiles, TheListingFollowsTheCursorAndKeepsOnlyCloudWallets)
{
    dropbox.putFile("A.cwlt", "a");
    dropbox.putFile("D.CWLT", "x");
    dropbox.putFolder("x.cwlt");
    dropbox.putFile("B.cwlt", "b");
    dropbox.putFile("notes.txt", "n");
    dropbox.putFile("C.cwlt", "c");
    // The six entries put above fill three pages of two, hence one list_folder request and two
    // continue requests below.
    dropbox.setPageSize(2);
    const RecordingDelegate listed =
        run([](DropboxFileTransfer2& transfer) { transfer.getDropboxCloudWallets(kAccountId, QString(), kFilesSLT); });
    EXPECT_EQ(listed.result, 0u);
    // D.CWLT drops out for the case of its extension, x.cwlt because it is a folder, and notes.txt
    // for its extension. The comparison also fixes the order of the names.
    EXPECT_EQ(listed.wallets, (QStringList{"A.cwlt", "B.cwlt", "C.cwlt"}));
    EXPECT_EQ(dropbox.requestCount("/2/files/list_folder"), 1u);
    EXPECT_EQ(dropbox.requestCount("/2/files/list_folder/continue"), 2u);
}

TEST_F(DropboxClientFiles, DownloadAndUploadCarryRevisionsAndRefuseStaleOnes)
{
    const std::string rev = dropbox.putFile("Home.cwlt", "first");
    const QString copy = scratch.filePath("copy.cwlt");
    // The wallet is asked for as Home.wlt but stored on the server as Home.cwlt; the request
    // translates the extension.
    const RecordingDelegate downloaded = run([&](DropboxFileTransfer2& transfer) {
        transfer.downloadWalletForUserID(kAccountId, QString(), kFilesSLT, "Home.wlt", copy);
    });
    EXPECT_EQ(downloaded.result, 0u);
    EXPECT_EQ(downloaded.revision.toStdString(), rev);
    EXPECT_EQ(readFile(copy), "first");

    writeFile(copy, "second");
    // A revision handed to the upload means: replace the file only if this is still its current
    // revision. Here it is, so the content changes and the file gets a new revision.
    const RecordingDelegate updated = run([&](DropboxFileTransfer2& transfer) {
        transfer.uploadWalletForUserID(kAccountId, QString(), kFilesSLT, copy, "Home.wlt", downloaded.revision);
    });
    EXPECT_EQ(updated.result, 0u);
    EXPECT_EQ(updated.revision.toStdString(), dropbox.entry("Home.cwlt")->rev);
    EXPECT_NE(updated.revision, downloaded.revision);
    EXPECT_EQ(dropbox.entry("Home.cwlt")->content, "second");

    // The same revision again, but the upload above has made it outdated, so the server reports a
    // conflict and the result is 7.
    const RecordingDelegate stale = run([&](DropboxFileTransfer2& transfer) {
        transfer.uploadWalletForUserID(kAccountId, QString(), kFilesSLT, copy, "Home.wlt", downloaded.revision);
    });
    EXPECT_EQ(stale.result, 7u);
    EXPECT_EQ(delegateMessage(stale), "Couldn't write to the target path because there was a file in the way.");
    // A null revision means adding a new file. Home.cwlt exists already, so this too is a conflict
    // and not an overwrite.
    const RecordingDelegate addOnto = run([&](DropboxFileTransfer2& transfer) {
        transfer.uploadWalletForUserID(kAccountId, QString(), kFilesSLT, copy, "Home.wlt", QString());
    });
    EXPECT_EQ(addOnto.result, 7u);
    // The revision is still that of the successful update, which shows that neither refused upload
    // touched the file.
    EXPECT_EQ(dropbox.entry("Home.cwlt")->rev, updated.revision.toStdString());

    const RecordingDelegate added = run([&](DropboxFileTransfer2& transfer) {
        transfer.uploadWalletForUserID(kAccountId, QString(), kFilesSLT, copy, "Travel.wlt", QString());
    });
    EXPECT_EQ(added.result, 0u);
    EXPECT_EQ(dropbox.entry("Travel.cwlt")->content, "second");
    const std::vector<kestrintesting::FakeHTTPServer::Request> requests = dropbox.requests();
    // The last request is the upload of Travel.wlt, so its argument shows what a null revision
    // turns into.
    const std::string argument = requests.back().header("Dropbox-API-Arg");
    EXPECT_NE(argument.find("\"mode\":{\".tag\":\"add\"}"), std::string::npos) << argument;
    // With autorename on, Dropbox would store a clashing file under another name and report
    // success, and the conflicts expected above would not arise.
    EXPECT_NE(argument.find("\"autorename\":false"), std::string::npos) << argument;
}

TEST_F(DropboxClientFiles, ExistenceAndRevisionTellFilesFromFoldersAndNothing)
{
    const std::string rev = dropbox.putFile("Home.cwlt", "x");
    dropbox.putFolder("Folder.cwlt");
    dropbox.putFile("Locked.cwlt", "x");
    dropbox.restrict("Locked.cwlt");
    // Starts the same check for different names. Each call goes through run(), so each has its own
    // transfer and delegate.
    const auto exists = [&](const char* name) {
        return run(
            [&](DropboxFileTransfer2& transfer) { transfer.doesWalletExist(kAccountId, QString(), kFilesSLT, name); });
    };
    const RecordingDelegate file = exists("Home.wlt");
    EXPECT_EQ(file.result, 0u);
    EXPECT_TRUE(file.exists);
    // A folder that bears the wallet's name is no wallet: the request succeeds and says the wallet
    // does not exist.
    const RecordingDelegate folder = exists("Folder.wlt");
    EXPECT_EQ(folder.result, 0u);
    EXPECT_FALSE(folder.exists);
    const RecordingDelegate missing = exists("Missing.wlt");
    // Nothing at the path is an answer and not a failure, so the result is 0. The error object
    // still carries the lookup message, so a caller must go by the result and not by the presence
    // of an error.
    EXPECT_EQ(missing.result, 0u);
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(delegateMessage(missing), "There is nothing at the given path.");
    const RecordingDelegate restricted = exists("Locked.wlt");
    // Here the lookup could not settle the question, so the result is 3, unlike for the missing
    // file.
    EXPECT_EQ(restricted.result, 3u);
    EXPECT_EQ(delegateMessage(restricted),
              " The file cannot be transferred because the content is restricted. For example, "
              "sometimes there are legal restrictions due to copyright claims.");

    // These names already end in .cwlt, which the path translation leaves as it is.
    const auto revision = [&](const char* name) {
        return run([&](DropboxFileTransfer2& transfer) {
            transfer.getWalletRevision(kAccountId, QString(), kFilesSLT, name);
        });
    };
    const RecordingDelegate ofFile = revision("Home.cwlt");
    EXPECT_EQ(ofFile.result, 0u);
    EXPECT_EQ(ofFile.revision.toStdString(), rev);
    const RecordingDelegate ofFolder = revision("Folder.cwlt");
    // Asking for a revision is stricter than asking for existence: a folder or a missing file has
    // no revision to give, so both end in result 4 where the check above gave 0.
    EXPECT_EQ(ofFolder.result, 4u);
    EXPECT_EQ(delegateMessage(ofFolder), "The cloud wallet was not found.");
    EXPECT_EQ(revision("Missing.cwlt").result, 4u);
}

using Starter = std::function<void(DropboxFileTransfer2&, const QString&, const QString&)>;

// Each of the six requests, started on a transfer object; files go in and out of the folder.
std::vector<std::pair<const char*, Starter>> everyRequest(const QString& folder)
{
    // The upload starter reads this file, so it has to exist before any starter runs.
    writeFile(folder + "/source.cwlt", "source");
    // The starters that need the folder copy it, because they run after this function has
    // returned. Token and secret stay parameters, so that a test can choose between a token of its
    // own and the stored credentials.
    return {
        {"check", [](DropboxFileTransfer2& t, const QString& token,
                     const QString& secret) { t.isDropboxAccountUnauthorized(kAccountId, token, secret); }},
        {"list", [](DropboxFileTransfer2& t, const QString& token,
                    const QString& secret) { t.getDropboxCloudWallets(kAccountId, token, secret); }},
        {"download",
         [folder](DropboxFileTransfer2& t, const QString& token, const QString& secret) {
             t.downloadWalletForUserID(kAccountId, token, secret, "Home.wlt", folder + "/copy.cwlt");
         }},
        {"upload",
         [folder](DropboxFileTransfer2& t, const QString& token, const QString& secret) {
             t.uploadWalletForUserID(kAccountId, token, secret, folder + "/source.cwlt", "Home.wlt", QString());
         }},
        {"exists", [](DropboxFileTransfer2& t, const QString& token,
                      const QString& secret) { t.doesWalletExist(kAccountId, token, secret, "Home.wlt"); }},
        {"revision", [](DropboxFileTransfer2& t, const QString& token,
                        const QString& secret) { t.getWalletRevision(kAccountId, token, secret, "Home.wlt"); }},
    };
}

TEST_F(DropboxClientFiles, ARefusedTokenIsNotAuthorizedForEveryRequest)
{
    dropbox.putFile("Home.cwlt", "x");
    for (const auto& [name, start] : everyRequest(scratch.qtPath())) {
        SCOPED_TRACE(name);
        // The token is given directly, so the stored credentials, which would work, are not used.
        // The name start is a structured binding, which a C++17 lambda cannot capture by default,
        // so the capture binds a reference to it explicitly.
        const RecordingDelegate refused =
            run([&, &start = start](DropboxFileTransfer2& transfer) { start(transfer, "bogus", ""); });
        EXPECT_EQ(refused.result, 2u);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->domain(), "DropboxCloudSyncErrorDomain");
    }
}

TEST_F(DropboxClientFiles, StoredCredentialsThatAreMissingGiveAnAccessErrorWithoutErrorObject)
{
    store->remove(kAccountId);
    // Counted after the set-up, so that an equal count at the end proves that none of the six
    // requests reached the server.
    const size_t before = dropbox.requests().size();
    for (const auto& [name, start] : everyRequest(scratch.qtPath())) {
        SCOPED_TRACE(name);
        const RecordingDelegate missing =
            run([&, &start = start](DropboxFileTransfer2& transfer) { start(transfer, "", kFilesSLT); });
        EXPECT_EQ(missing.result, 3u);
        // No error object comes along here, unlike with a refused token, so callers must cope with
        // a result other than 0 that has no message.
        EXPECT_FALSE(missing.error);
    }
    EXPECT_EQ(dropbox.requests().size(), before);
}

TEST_F(DropboxClientFiles, ATransferHandedNoStoreFindsNoCredentialsAndSendsNothing)
{
    // The fixture's store keeps the account; this transfer was handed no store at all.
    const size_t before = dropbox.requests().size();
    for (const auto& [name, start] : everyRequest(scratch.qtPath())) {
        SCOPED_TRACE(name);
        // A default-constructed access still counts as a given one, so run() does not fall back on
        // the fixture's access.
        const RecordingDelegate none =
            run([&, &start = start](DropboxFileTransfer2& transfer) { start(transfer, "", kFilesSLT); },
                DropboxAccountAccess());
        EXPECT_EQ(none.result, 3u);
        EXPECT_FALSE(none.error);
    }
    EXPECT_EQ(dropbox.requests().size(), before);
}

TEST_F(DropboxClientFiles, AnExpiredAccessTokenIsRefreshedOnceAndTheRequestSucceeds)
{
    dropbox.putFile("Home.cwlt", "x");
    // The tokens expire on the server only. The stored credentials still look good, so the client
    // learns of it from the refused request.
    dropbox.expireAccessTokens();
    const size_t tokenRequestsBefore = dropbox.requestCount("/oauth2/token");
    const RecordingDelegate answered = run(
        [](DropboxFileTransfer2& transfer) { transfer.doesWalletExist(kAccountId, QString(), kFilesSLT, "Home.wlt"); });
    EXPECT_EQ(answered.result, 0u);
    EXPECT_TRUE(answered.exists);
    EXPECT_EQ(dropbox.requestCount("/oauth2/token"), tokenRequestsBefore + 1);
    // Two metadata requests: the one refused for its expired token, and its repetition with the
    // new token.
    EXPECT_EQ(dropbox.requestCount("/2/files/get_metadata"), 2u);
    // The new token is kept, so the next request needs no refresh.
    run([](DropboxFileTransfer2& transfer) { transfer.doesWalletExist(kAccountId, QString(), kFilesSLT, "Home.wlt"); });
    EXPECT_EQ(dropbox.requestCount("/oauth2/token"), tokenRequestsBefore + 1);

    // A token about to run out is refreshed before the request.
    storeSignedInAccount(30);
    // The counts are taken anew, so that the checks below cover only the request with the
    // short-lived token.
    const size_t beforeSoonExpiring = dropbox.requestCount("/oauth2/token");
    const size_t metadataBefore = dropbox.requestCount("/2/files/get_metadata");
    run([](DropboxFileTransfer2& transfer) { transfer.doesWalletExist(kAccountId, QString(), kFilesSLT, "Home.wlt"); });
    EXPECT_EQ(dropbox.requestCount("/oauth2/token"), beforeSoonExpiring + 1);
    // One metadata request and not two as above: the refresh came first, so no request was spent
    // on an expired token.
    EXPECT_EQ(dropbox.requestCount("/2/files/get_metadata"), metadataBefore + 1);
}

TEST_F(DropboxClientFiles, ATokenLifetimeOutOfAllRangeIsBoundedNotAddedUp)
{
    dropbox.putFile("Home.cwlt", "x");
    // The largest signed 64-bit number and its negative. Adding the first to the current time
    // would overflow, so the lifetime has to be bounded before the expiry is worked out.
    for (const char* lifetime : {"9223372036854775807", "-9223372036854775807"}) {
        SCOPED_TRACE(lifetime);
        // The short lifetime makes the next request refresh its token first, which is how the
        // reply below gets used.
        storeSignedInAccount(30);
        // Replaces the answer to the next token request. The access token in it is one the fake
        // has issued, so the wallet request that follows is accepted and only the lifetime is odd.
        dropbox.failNext("POST /oauth2/token",
                         resttesting::jsonReply(200, "OK",
                                                "{\"access_token\": \"" + dropbox.issueAccessToken() +
                                                    "\", \"token_type\": \"bearer\", \"expires_in\": " + lifetime +
                                                    "}"));
        const RecordingDelegate answered = run([](DropboxFileTransfer2& transfer) {
            transfer.doesWalletExist(kAccountId, QString(), kFilesSLT, "Home.wlt");
        });
        EXPECT_EQ(answered.result, 0u);
        const std::optional<DropboxCredentials> kept = store->load(kAccountId);
        ASSERT_TRUE(kept);
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        // The huge negative lifetime must end up at about the present. The 5 seconds allow for
        // time passing between the storing and this check.
        EXPECT_GE(kept->expiresAt, now - 5);
        // The huge positive lifetime may give at most 366 days, which is 31622400 seconds from
        // now.
        EXPECT_LE(kept->expiresAt, now + 366LL * 24 * 3600);
        // The next request works out the time left without running over.
        run([](DropboxFileTransfer2& transfer) {
            transfer.doesWalletExist(kAccountId, QString(), kFilesSLT, "Home.wlt");
        });
    }
}

TEST_F(DropboxClientFiles, ARevokedGrantIsNotAuthorized)
{
    // Both steps are needed: the expired token forces a refresh, and the revoked grant makes that
    // refresh fail. The outcome is the same result 2 as for a refused token.
    dropbox.expireAccessTokens();
    dropbox.revokeGrants();
    const RecordingDelegate checked = run([](DropboxFileTransfer2& transfer) {
        transfer.isDropboxAccountUnauthorized(kAccountId, QString(), kFilesSLT);
    });
    EXPECT_EQ(checked.result, 2u);
    ASSERT_TRUE(checked.error);
}

TEST_F(DropboxClientFiles, TheAuthorizationCheckNamesTheAccount)
{
    const RecordingDelegate stored = run([](DropboxFileTransfer2& transfer) {
        transfer.isDropboxAccountUnauthorized(kAccountId, QString(), kFilesSLT);
    });
    EXPECT_EQ(stored.result, 0u);
    EXPECT_EQ(stored.account.dropboxUid, kAccountId);
    // The account comes back with the pair that was passed in, the empty token and the fixed
    // secret, so it can be used for later requests as it is.
    EXPECT_EQ(stored.account.userToken, QString());
    EXPECT_EQ(stored.account.userSecret, kFilesSLT);
    EXPECT_EQ(stored.account.displayName, "Ann Example");

    const QString token = QString::fromStdString(dropbox.issueAccessToken());
    const RecordingDelegate bare =
        run([&](DropboxFileTransfer2& transfer) { transfer.isDropboxAccountUnauthorized("old-uid", token, "secret"); });
    EXPECT_EQ(bare.result, 0u);
    // The request was made for "old-uid", yet the answer names the account the token belongs to.
    // The secret passed in is dropped, as the token works by itself.
    EXPECT_EQ(bare.account.dropboxUid, kAccountId);
    EXPECT_EQ(bare.account.userToken, token);
    EXPECT_EQ(bare.account.userSecret, QString());
}

TEST_F(DropboxClientFiles, TransportFailuresEndInOneCallWithTheTransportsError)
{
    // Nothing normally listens on this port of the local machine, so connecting is refused.
    DropboxClientsManager::shared().setEndpoints(DropboxEndpoints::allAt("http://127.0.0.1:1"));
    for (const auto& [name, start] : everyRequest(scratch.qtPath())) {
        SCOPED_TRACE(name);
        const RecordingDelegate failed =
            run([&, &start = start](DropboxFileTransfer2& transfer) { start(transfer, "", kFilesSLT); });
        EXPECT_EQ(failed.result, 3u);
        ASSERT_TRUE(failed.error);
        // The transport's own error is handed on instead of one from the Dropbox domain, so the
        // cause stays visible.
        EXPECT_EQ(failed.error->domain(), "NSURLErrorDomain");
    }
}

// A server that takes the connection and never answers: the transport gives up once nothing has
// moved for its idle time (shortened here), and each request ends in its one call.
TEST_F(DropboxClientFiles, AServerThatNeverAnswersEndsEachRequestAtTheTransportsIdleTimeOut)
{
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    DropboxClientsManager::shared().setEndpoints(DropboxEndpoints::allAt(silent.base()));
    // Kept as a named object so that it lasts through the loop. At 300 ms each, the six requests
    // take about two seconds, where the default would take a minute apiece.
    const cloudcachetesting::ShortIdleTimeout idle(std::chrono::milliseconds(300));
    for (const auto& [name, start] : everyRequest(scratch.qtPath())) {
        SCOPED_TRACE(name);
        const RecordingDelegate failed =
            run([&, &start = start](DropboxFileTransfer2& transfer) { start(transfer, "", kFilesSLT); });
        EXPECT_EQ(failed.result, 3u);
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->domain(), "NSURLErrorDomain");
        // The domain is the same as for a refused connection; the message is what shows that the
        // idle time ended the request.
        EXPECT_EQ(delegateMessage(failed), "The server stopped answering");
    }
}

TEST(DropboxTransport, GivesUpAfterAMinuteWithoutAByteByDefault)
{
    // Runs without the fixture and without the shortened time, so it sees the value that applies
    // by default.
    EXPECT_EQ(httpIdleTimeout(), std::chrono::seconds(60));
}

TEST_F(DropboxClientFiles, ARequestOnAnotherThreadEndsOnThatThread)
{
    dropbox.putFile("Home.cwlt", "x");
    std::thread::id worker;
    // Lives outside the worker's function, because it is read after the transfer and the thread
    // are done.
    RecordingDelegate delegate;
    QThread* thread = QThread::create([&] {
        worker = std::this_thread::get_id();
        DropboxFileTransfer2 transfer(access, &delegate);
        transfer.doesWalletExist(kAccountId, QString(), kFilesSLT, "Home.wlt");
        delegate.starterReturned = true;
        // Waiting inside the worker keeps the transfer alive until its answer is in. Without it
        // the function would end and destroy the transfer with the request still open.
        delegate.waitForCall();
    });
    thread->start();
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return thread->isFinished(); }));
    // The caller owns what QThread::create returns, and a QThread may be deleted only after it has
    // finished, which the line above makes sure of. That also makes it sound to read the delegate
    // from here.
    delete thread;
    EXPECT_EQ(delegate.calls, QStringList{"DoesWalletExistCompleted"});
    EXPECT_EQ(delegate.thread, worker);
    EXPECT_TRUE(delegate.afterStarter);
    EXPECT_TRUE(delegate.exists);
}

} // namespace
