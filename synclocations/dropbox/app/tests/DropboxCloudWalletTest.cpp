/*
 * Puts DropboxCloudWallet's questions and changes to a fake Dropbox server that holds one real
 * container. The fixture signs an account in, packs a password-protected wallet into "Home.cwlt"
 * and notes the thread on which each HTTP client is made. Tests then work through wallet objects
 * made by name, either with a completion, which needs the event loop to run until the answer
 * comes, or with a direct call that returns the result and fills an error. What reached Dropbox is
 * judged by request counts, revisions and stored bytes. The device id and the settings file
 * outlive a fixture, so both are reset around each test.
 */
#include "synclocations/dropbox/app/DropboxCloudWallet.h"
#include "base/PlatformFactory.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/dropbox/DropboxSettings.h"
#include "synclocations/dropbox/tests/DropboxClientTestSupport.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <fstream>

using namespace dropboxtesting;

namespace {

// Built once, before the tests start, and shared by them all; this is why the fixture has to reset
// the device id itself.
const PrivateHome g_home;

// What a completion received, and on which thread.
struct Answered {
    bool done = false;
    bool result = false;
    QString hint;
    std::optional<ErrorObject> error;
    std::thread::id thread;
    // The completion holds a pointer to this object, which must therefore stay in place until the
    // answer has come. `done` is set last, so whoever sees it finds the other fields filled. A
    // plain bool is enough because the completion runs on the thread that waits.
    CloudWalletProtocol::Answer answer()
    {
        return [this](bool value, const std::optional<ErrorObject>& err) {
            result = value;
            error = err;
            thread = std::this_thread::get_id();
            done = true;
        };
    }
    // The answer is delivered through this thread's event loop, so merely blocking here would keep
    // it from arriving. False means that the limit passed without an answer; tests assert on it
    // before they read the result.
    bool wait()
    {
        return kestrintesting::runEventsUntil([this] { return done; }, 20000);
    }
};

class DropboxCloudWalletTest : public FakeDropboxTest {
protected:
    void SetUp() override
    {
        Sync::setSyncDeviceId(0);
        DropboxSettings::useFileForTesting(scratch.filePath("DropboxSettings.plist"));
        storeSignedInAccount();
        // The clients are made on the thread that asks Dropbox.
        DropboxClientsManager::shared().setHTTPClientFactory([this] {
            // The factory runs on the asking thread while the test's own thread may read the list,
            // hence the lock.
            std::lock_guard guard(threadsLock);
            requestThreads.push_back(std::this_thread::get_id());
            // Cancelling from within the request puts the cancel in the middle of a running
            // question without depending on timing.
            if (cancelOnRequest)
                cancelOnRequest->cancel();
            return cpprestlib::createHTTPClient();
        });
        putHomeWithPassword();
    }
    void TearDown() override
    {
        Sync::setSyncDeviceId(0);
        DropboxSettings::useFileForTesting(QString());
    }

    // "Home.cwlt" holding a wallet with the password "secret", the hint "the usual" and one card.
    void putHomeWithPassword()
    {
        const std::wstring wallet = scratch.file("Home.wlt");
        {
            // Each use of the wallet file has its own scope, so that one holder has let go of the
            // file before the next opens it.
            synctesting::TestWallet made(wallet);
            made.addCard(L"Visa", made.addCategory(L"Bank"), L"1111");
        }
        {
            WalletDatabaseFile file;
            ASSERT_TRUE(file.open(QString::fromStdWString(wallet), scratch.qtPath()));
            ASSERT_TRUE(file.providePassword("secret"));
            file.setPasswordHint("the usual");
            file.close();
        }
        const std::wstring container = scratch.file("Home.cwlt");
        cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
        cpplib::TCRefPtr<Sync::CloudWalletContainer> made =
            new Sync::CloudWalletContainer(files->makeFile(container.c_str()), 1000);
        // A failed assertion returns only from this helper, but googletest then skips the test
        // body, because a fatal failure was recorded during SetUp.
        ASSERT_EQ(made->packWallet(files->makeFile(wallet.c_str())), 0);
        dropbox.putFile("Home.cwlt", clouddrivetesting::readBytes(container));
    }

    // The empty token with the secret "SLT" makes the wallet take its credentials from the
    // access's store, which SetUp filled. Each call gives a new object that has downloaded nothing
    // yet, so tests use a second one to see what the server really holds.
    std::shared_ptr<DropboxCloudWallet> walletNamed(const QString& name)
    {
        return DropboxCloudWallet::create(access, kAccountId, QString(), "SLT", name);
    }

    ScratchFolder scratch;
    std::mutex threadsLock;
    std::vector<std::thread::id> requestThreads;
    // Not owned. The wallet it points to has to outlive the questions asked while it is set, and
    // the test clears it before asking one that should succeed.
    DropboxCloudWallet* cancelOnRequest = nullptr;
};

TEST_F(DropboxCloudWalletTest, QuestionsRunOffTheMainThreadAndAnswerOnIt)
{
    const auto wallet = walletNamed("Home.wlt");
    Answered exists;
    wallet->doesCloudWalletExistWithCompletion(exists.answer());
    // The completion must not run before the call returns; a caller could otherwise be answered
    // while still setting itself up.
    EXPECT_FALSE(exists.done) << "never inside the call";
    ASSERT_TRUE(exists.wait());
    EXPECT_TRUE(exists.result);
    EXPECT_FALSE(exists.error);
    EXPECT_EQ(exists.thread, std::this_thread::get_id());
    std::lock_guard guard(threadsLock);
    // Checked first because the loop below would pass on an empty list without proving anything.
    ASSERT_FALSE(requestThreads.empty());
    for (const std::thread::id& thread : requestThreads)
        EXPECT_NE(thread, std::this_thread::get_id());
    // "Home.wlt" is asked for as "Home.cwlt".
    bool askedForContainer = false;
    // The quote after the name ties the match to the end of the JSON string, so a longer name that
    // merely begins with "Home.cwlt" would not count.
    for (const auto& request : dropbox.requests())
        askedForContainer |= request.body.find("Home.cwlt\"") != std::string::npos;
    EXPECT_TRUE(askedForContainer);
}

// A missing wallet is a plain "no" for the existence question, without an error. The questions
// that need its content fail with 220 instead. The error is reset between them so that an earlier
// 220 cannot stand in for a later one.
TEST_F(DropboxCloudWalletTest, AWalletNotInDropboxIsNotThere)
{
    const auto wallet = walletNamed("Missing.wlt");
    std::optional<ErrorObject> error;
    EXPECT_FALSE(wallet->doesCloudWalletExist(&error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(wallet->doesCloudWalletHavePassword(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "com.zoverivir.Kestrin.Tandrel.ErrorDomain");
    EXPECT_EQ(error->code(), 220);
    EXPECT_EQ(error->localizedDescription(), "Cloud wallet was not found.");
    error.reset();
    EXPECT_EQ(wallet->getHint(&error), QString());
    EXPECT_EQ(error->code(), 220);
    error.reset();
    EXPECT_FALSE(wallet->isPasswordValid("secret", &error));
    EXPECT_EQ(error->code(), 220);
}

TEST_F(DropboxCloudWalletTest, PasswordHintCheckAndExtraction)
{
    const auto wallet = walletNamed("Home.cwlt");
    std::optional<ErrorObject> error;
    EXPECT_TRUE(wallet->doesCloudWalletHavePassword(&error));
    EXPECT_EQ(wallet->getHint(&error), "the usual");
    // A wrong password is an answer and not a failure, so the error stays unset.
    EXPECT_FALSE(wallet->isPasswordValid("wrong", &error));
    EXPECT_FALSE(error);
    // Three questions to the same object have cost one download: the container is kept after the
    // first.
    const size_t downloads = dropbox.requestCount("/2/files/download");
    EXPECT_EQ(downloads, 1u);

    const QString empty = scratch.filePath("empty.wlt");
    const auto other = walletNamed("Home.wlt");
    // The wallet has a password, so extracting with none is refused with 211. This is a second
    // object, and its own download makes the total two; the extraction below reuses what the first
    // object already has.
    EXPECT_FALSE(other->extractWalletToFile(empty, QString(), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 211);

    const QString extracted = scratch.filePath("extracted.wlt");
    error.reset();
    ASSERT_TRUE(wallet->extractWalletToFile(extracted, "secret", &error))
        << error->localizedDescription().toStdString();
    EXPECT_EQ(synctesting::contentOf(extracted.toStdWString(), L"secret").size(), 1u);
    EXPECT_EQ(dropbox.requestCount("/2/files/download"), 2u) << "one download per object";
}

// The first object is released before the check, and a new one downloads the container again. The
// new hint and password are thus read from what Dropbox stores, not from a local copy.
TEST_F(DropboxCloudWalletTest, APasswordChangeIsUploadedAndOpensWithTheNewPassword)
{
    const std::string revisionBefore = dropbox.entry("Home.cwlt")->rev;
    {
        const auto wallet = walletNamed("Home.wlt");
        Answered changed;
        wallet->changeCloudWalletPassword(false, "fresh", "a new hint", "secret", changed.answer());
        ASSERT_TRUE(changed.wait());
        EXPECT_TRUE(changed.result) << (changed.error ? changed.error->localizedDescription().toStdString() : "");
    }
    EXPECT_NE(dropbox.entry("Home.cwlt")->rev, revisionBefore);
    const auto fresh = walletNamed("Home.wlt");
    std::optional<ErrorObject> error;
    EXPECT_EQ(fresh->getHint(&error), "a new hint");
    EXPECT_TRUE(fresh->isPasswordValid("fresh", &error));
}

TEST_F(DropboxCloudWalletTest, APasswordChangeLeavesNoWalletCopyBehind)
{
    const auto wallet = walletNamed("Home.wlt");
    std::optional<ErrorObject> error;
    // Passing true with no new password removes the password, whereas false in the other tests
    // sets a new one.
    ASSERT_TRUE(wallet->changeCloudWalletPassword(true, QString(), QString(), "secret", &error))
        << error->localizedDescription().toStdString();
    const QFileInfo container(wallet->downloadedCloudWalletPath());
    // The copy worked on then holds the wallet without a password.
    EXPECT_FALSE(QFileInfo::exists(container.path() + '/' + container.completeBaseName() + ".wlt"));
}

TEST_F(DropboxCloudWalletTest, APasswordTheWalletRefusesIsReportedAndNothingIsUploaded)
{
    const std::string revisionBefore = dropbox.entry("Home.cwlt")->rev;
    const auto wallet = walletNamed("Home.wlt");
    std::optional<ErrorObject> error;
    // A character outside the basic plane cannot be part of a wallet password.
    EXPECT_FALSE(
        wallet->changeCloudWalletPassword(false, QString::fromUtf8("fresh\xF0\x9F\x98\x80"), "hint", "secret", &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(dropbox.entry("Home.cwlt")->rev, revisionBefore);
    // Asked of a new object, so the old password is tried on the server's copy and not on the one
    // the refused change worked on.
    EXPECT_TRUE(walletNamed("Home.wlt")->isPasswordValid("secret", &error));
}

TEST_F(DropboxCloudWalletTest, APasswordChangeOverAnotherComputersUploadIsRefused)
{
    const auto wallet = walletNamed("Home.wlt");
    std::optional<ErrorObject> error;
    // This question downloads the container and so fixes the revision the wallet believes is
    // current. Without it the change would fetch the newer revision itself and find no conflict.
    ASSERT_TRUE(wallet->doesCloudWalletHavePassword(&error));
    const std::string othersBytes = dropbox.entry("Home.cwlt")->content;
    // The bytes are the same and only the revision moves, which shows that the refusal rests on
    // the revision and not on a comparison of content.
    dropbox.putFile("Home.cwlt", othersBytes); // a newer revision
    const std::string othersRevision = dropbox.entry("Home.cwlt")->rev;
    EXPECT_FALSE(wallet->changeCloudWalletPassword(false, "fresh", "hint", "secret", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 206);
    EXPECT_EQ(dropbox.entry("Home.cwlt")->rev, othersRevision);
}

TEST_F(DropboxCloudWalletTest, TheDeviceEntryIsCreatedStoredAndUploaded)
{
    const auto wallet = walletNamed("Home.wlt");
    const size_t uploads = dropbox.requestCount("/2/files/upload");
    Answered named;
    wallet->setDeviceName("Ann's laptop", true, named.answer());
    ASSERT_TRUE(named.wait());
    EXPECT_TRUE(named.result) << (named.error ? named.error->localizedDescription().toStdString() : "");
    // SetUp left the id at 0, so a value other than 0 shows that naming the device also gave this
    // computer its id.
    const int64_t id = Sync::getSyncDeviceId();
    EXPECT_NE(id, 0);
    EXPECT_EQ(dropbox.requestCount("/2/files/upload"), uploads + 1);

    const std::wstring stored = scratch.file("stored.cwlt");
    {
        std::ofstream out(std::filesystem::path(stored), std::ios::binary);
        out << dropbox.entry("Home.cwlt")->content;
    }
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    cpplib::TCRefPtr<Sync::CloudWalletContainer> container =
        new Sync::CloudWalletContainer(files->makeFile(stored.c_str()));
    // No password is set on the container before the list is read: the devices can be listed
    // without it.
    ASSERT_EQ(container->load(), 0);
    bool listed = false;
    for (const auto& device : container->getDevices())
        listed |= int64_t(device->getId()) == id;
    EXPECT_TRUE(listed);
}

// With the device id still 0 there is no entry to look for. The call succeeds at once and does not
// even download the container, as the unchanged request count shows.
TEST_F(DropboxCloudWalletTest, AComputerThatNeverSyncedHasNothingToRemove)
{
    const auto wallet = walletNamed("Home.wlt");
    const size_t requests = dropbox.requests().size();
    std::optional<ErrorObject> error;
    EXPECT_TRUE(wallet->removeDeviceId(true, &error));
    EXPECT_EQ(dropbox.requests().size(), requests);
}

TEST_F(DropboxCloudWalletTest, ADeviceListThatCannotBeStoredIsReported)
{
    const auto wallet = walletNamed("Home.wlt");
    std::optional<ErrorObject> error;
    // Brings the container to disk first, because the obstacle has to take the place of a file
    // that is already there.
    ASSERT_TRUE(wallet->doesCloudWalletHavePassword(&error));
    // A folder in the container's place: nothing can be renamed over it.
    const QString path = wallet->downloadedCloudWalletPath();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(wallet->setDeviceName("Laptop", false, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 219);
    EXPECT_TRUE(error->localizedDescription().startsWith("Can't save changes to cloud wallet. ("))
        << error->localizedDescription().toStdString();
    QDir().rmdir(path);
}

TEST_F(DropboxCloudWalletTest, ACancelDuringTheDownloadAnswersNo)
{
    const auto wallet = walletNamed("Home.wlt");
    cancelOnRequest = wallet.get();
    Answered exists;
    wallet->doesCloudWalletExistWithCompletion(exists.answer());
    ASSERT_TRUE(exists.wait());
    // A cancelled question still answers, so a caller that waits is not left hanging.
    EXPECT_FALSE(exists.result);

    // The next question clears the flag first.
    cancelOnRequest = nullptr;
    // Cancels while nothing is running. If a question did not clear the flag when it starts, this
    // leftover cancel would make the next one answer no.
    wallet->cancel();
    Answered again;
    wallet->doesCloudWalletHavePasswordWithCompletion(again.answer());
    ASSERT_TRUE(again.wait());
    EXPECT_TRUE(again.result);
}

// An upload needs the downloaded container: none yet, or one that vanished since, is 215 and
// nothing reaches Dropbox.
TEST_F(DropboxCloudWalletTest, AnUploadWithoutItsDownloadedContainerIsRefused)
{
    const auto uploads = [this] {
        size_t count = 0;
        for (const auto& request : dropbox.requests())
            count += request.target.find("files/upload") != std::string::npos;
        return count;
    };
    const auto wallet = walletNamed("Home.wlt");
    std::optional<ErrorObject> error;
    EXPECT_FALSE(wallet->uploadCloudWallet(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 215);
    EXPECT_EQ(error->localizedDescription(), "The cloud wallet has not been downloaded");

    ASSERT_TRUE(wallet->doesCloudWalletExist(&error));
    ASSERT_TRUE(QFile::remove(wallet->downloadedCloudWalletPath()));
    // Cleared so that the second 215 has to come from the second upload.
    error.reset();
    EXPECT_FALSE(wallet->uploadCloudWallet(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 215);
    EXPECT_EQ(uploads(), 0u);
}

TEST_F(DropboxCloudWalletTest, ReleasingTheObjectRemovesItsDownloadedFile)
{
    QString path;
    {
        const auto wallet = walletNamed("Home.wlt");
        std::optional<ErrorObject> error;
        ASSERT_TRUE(wallet->doesCloudWalletExist(&error));
        // Copied out while the object lives, since the file is looked for again after the object
        // is gone. The check inside the scope makes the later absence meaningful.
        path = wallet->downloadedCloudWalletPath();
        EXPECT_TRUE(QFile::exists(path));
    }
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
