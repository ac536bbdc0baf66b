/*
 * Checks the object that the windows use to inspect and change one wallet stored in a cloud
 * account. Each test syncs a local wallet into a fake drive, asks for "Home.cwlt" through a fresh
 * cache, and waits for each answer on the event loop. The first question that needs the file
 * downloads it and later ones reuse the copy; a password change is uploaded against the revision
 * that was downloaded. What reached the account is checked by opening the fake's stored file
 * again, independently of the object under test.
 */
#include "synclocations/clouddrive/app/CloudServiceCloudWallet.h"
#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "synclocations/clouddrive/CloudWalletView.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"
#include "synclocations/drivetable/CloudDrives.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace clouddrivetesting;
using kestrintesting::runEventsUntil;
using ReplyError = CloudServiceCloudWallet::Error;

namespace {

// Constructed before main runs, so it exists before the fixture's first SetUp.
const PrivateHome g_cloudWalletHome;

// One answer of a cloud wallet: once, later.
template <class Value>
struct Reply {
    int calls = 0;
    Value value{};
    ReplyError error;

    std::function<void(Value, const ReplyError&)> completion()
    {
        // Captures the Reply by pointer, so the Reply must not move or go away while its request
        // is pending.
        return [this](Value v, const ReplyError& e) {
            ++calls;
            value = v;
            error = e;
        };
    }
    // Good for one use per Reply, right after the call: the count must still be 0 here, which
    // shows that nothing was answered inside the call. The short extra run of the loop would
    // reveal a second answer.
    Reply& wait()
    {
        EXPECT_EQ(calls, 0) << "never inside the call";
        EXPECT_TRUE(runEventsUntil([this] { return calls > 0; }));
        kestrintesting::runEventsFor(10);
        EXPECT_EQ(calls, 1);
        return *this;
    }
    // Gives 0 when there is no error, so a test expecting a code such as 218 also fails if the
    // error is missing.
    qint64 code() const { return error ? error->code() : 0; }
    QString text() const { return error ? error->localizedDescription() : QString(); }
};

struct WalletService {
    const char* name;
    std::unique_ptr<FakeCloudDrive> (*make)();
};

// Starts each test with an account that holds one synced wallet, Home, with the password "secret"
// and the hint "the usual".
class CloudServiceCloudWalletTest : public ::testing::TestWithParam<WalletService> {
protected:
    void SetUp() override
    {
        Sync::setSyncDeviceId(0);
        // Has to come before the sync below, which creates the cloud container.
        Sync::CloudWalletView::setNewContainerIterationsForTesting(1000);
        fake = GetParam().make();
        target = fake->makeTarget("stored-token");
        // "Home.cwlt" with a password and a hint, as a sync leaves it.
        Computer computer{scratch.file("Home.wlt"), L"Drive"};
        {
            synctesting::TestWallet wallet(computer.walletPath);
            // The one card that the extracted wallet is later expected to contain. The enclosing
            // scope closes the wallet before the sync reads it.
            wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"1111");
            wallet.change([&] { return wallet.wallet.setPasswordHint(L"the usual"); });
        }
        ScriptedPrompter prompter;
        prompter.preload(L"Home", L"secret");
        const RunOutcome outcome = syncAs(computer, *target->syncLocation(), &prompter);
        ASSERT_EQ(outcome.state, 0u) << outcome.text();
    }

    std::shared_ptr<CloudServiceCloudWallet> cloudWallet()
    {
        // Each call builds a new cache and a new wallet object, so a second call starts without a
        // downloaded copy. The cache pointer is a temporary that ends with this statement, and
        // tests hold on to the wallet object alone.
        return cloudDriveOfKind(target->kind())
            ->makeCache(fake->windowCaches(), target)
            ->createCloudWalletWithName("Home.cwlt");
    }

    size_t downloads() const
    {
        // The two services write a download differently: "/download/" in the path or Google's
        // "alt=media" in the query. The condition adds 0 or 1, so a request matching both would
        // count once.
        size_t count = 0;
        for (const std::string& request : fake->apiRequests())
            count += request.find("/download/") != std::string::npos || request.find("alt=media") != std::string::npos;
        return count;
    }

    // The cloud file as it is now, opened afresh with the password.
    std::pair<int32_t, std::wstring> openStored(const wchar_t* password)
    {
        const std::wstring path = scratch.file("fresh.cwlt");
        // The temporary stream is closed at the end of this statement, so the container below
        // reads a complete file. A file missing from the account leaves an empty one here.
        std::ofstream(std::filesystem::path(path), std::ios::binary) << fake->cloudFile("Home.cwlt").value_or("");
        cpplib::TCRefPtr<Sync::CloudWalletContainer> container =
            new Sync::CloudWalletContainer(GetPlatform()->getFileSystem()->makeFile(path.c_str()));
        // The first code that is not 0 is the one returned; the password is not tried on a
        // container that failed to load. The hint is read in either case.
        int32_t code = container->load();
        if (code == 0)
            code = container->setPassword(password);
        return {code, container->getPasswordHint()};
    }

    ScratchFolder scratch;
    std::unique_ptr<FakeCloudDrive> fake;
    std::shared_ptr<CloudDriveTarget> target;
};

INSTANTIATE_TEST_SUITE_P(CloudServiceCloudWallet, CloudServiceCloudWalletTest,
                         ::testing::Values(WalletService{"OneDrive", &makeFakeOneDrive},
                                           WalletService{"GoogleDrive", &makeFakeGoogleDrive}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CloudServiceCloudWalletTest, QuestionsDownloadOnceAndTheFileGoesWithTheObject)
{
    auto wallet = cloudWallet();
    ASSERT_TRUE(wallet);
    Reply<bool> exists;
    wallet->doesCloudWalletExistWithCompletion(exists.completion());
    EXPECT_TRUE(exists.wait().value);

    Reply<bool> hasPassword;
    wallet->doesCloudWalletHavePasswordWithCompletion(hasPassword.completion());
    EXPECT_TRUE(hasPassword.wait().value);
    EXPECT_FALSE(hasPassword.error);
    EXPECT_FALSE(wallet->revision().isEmpty()) << "the first question downloaded";
    const size_t downloaded = downloads();
    // The question about existence and the one about the password cost one download between them.
    EXPECT_EQ(downloaded, 1u);

    Reply<QString> hint;
    wallet->getHintWithCompletion(hint.completion());
    EXPECT_EQ(hint.wait().value, "the usual");
    EXPECT_EQ(downloads(), downloaded) << "a second question downloads nothing";
    // The revision speaks for the latest question: it is set when that question downloaded the
    // file and null when the copy at hand was enough.
    EXPECT_TRUE(wallet->revision().isNull());

    Reply<bool> wrong;
    wallet->isPasswordValid("not it", wrong.completion());
    // A wrong password is an ordinary "no" and not a failure, so there is no error.
    EXPECT_FALSE(wrong.wait().value);
    EXPECT_FALSE(wrong.error);

    const QString extracted = QString::fromStdWString(scratch.file("extracted.wlt"));
    Reply<bool> extract;
    wallet->extractWalletToFile(extracted, "secret", extract.completion());
    EXPECT_TRUE(extract.wait().value) << extract.text().toStdString();
    // The extracted file opens with the same password and holds the one card from SetUp.
    EXPECT_EQ(synctesting::contentOf(extracted.toStdWString(), L"secret").size(), 1u);

    Reply<bool> device, removed;
    // Naming a device and removing one both answer "no" without an error, so a caller cannot take
    // the missing error for success.
    wallet->setDeviceName("Laptop", true, device.completion());
    EXPECT_FALSE(device.wait().value);
    EXPECT_FALSE(device.error);
    wallet->removeDeviceId(7, removed.completion());
    EXPECT_FALSE(removed.wait().value);
    EXPECT_FALSE(removed.error);

    // The path is taken while the object still exists, because the object is what knows it and the
    // reset below destroys it.
    const QString downloadedPath = wallet->downloadedCloudWalletPath();
    EXPECT_TRUE(QFileInfo::exists(downloadedPath));
    wallet.reset();
    EXPECT_FALSE(QFileInfo::exists(downloadedPath)) << "released with the object";
}

TEST_P(CloudServiceCloudWalletTest, APasswordChangeIsUploadedOnTheRevisionDownloaded)
{
    auto wallet = cloudWallet();
    Reply<bool> wrongCurrent;
    // The arguments after the flag are the new password, the new hint and the current password.
    // The flag is false to set a password and true to remove it.
    wallet->changeCloudWalletPassword(false, "new secret", "the new one", "not it", wrongCurrent.completion());
    EXPECT_FALSE(wrongCurrent.wait().value);
    EXPECT_EQ(wrongCurrent.code(), 218);
    EXPECT_EQ(wrongCurrent.text(), "Cloud wallet unlock failed.");
    EXPECT_EQ(openStored(L"secret").first, 0) << "nothing was uploaded";

    wallet = cloudWallet();
    Reply<bool> changed;
    wallet->changeCloudWalletPassword(false, "new secret", "the new one", "secret", changed.completion());
    EXPECT_TRUE(changed.wait().value) << changed.text().toStdString();
    const auto [code, hint] = openStored(L"new secret");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(hint, L"the new one");

    // Another computer uploads between this object's download and its change.
    wallet = cloudWallet();
    // The hint is asked for its side effect: it makes the object download the file now, before the
    // other computer's upload.
    Reply<QString> opened;
    wallet->getHintWithCompletion(opened.completion());
    opened.wait();
    // The same bytes are uploaded again, so the content does not change and the refusal can come
    // just from the newer revision.
    const std::string others = fake->cloudFile("Home.cwlt").value_or("");
    fake->uploadFromElsewhere("Home.cwlt", others);
    Reply<bool> refused;
    wallet->changeCloudWalletPassword(false, "third", "", "new secret", refused.completion());
    EXPECT_FALSE(refused.wait().value);
    ASSERT_TRUE(refused.error);
    // Code 7 reports the conflict. The upload is refused instead of overwriting what the other
    // computer stored.
    EXPECT_EQ(refused.code(), 7);
    EXPECT_EQ(refused.error->domain(), "CloudCacheErrorDomain");
    EXPECT_EQ(refused.text(), QString("The wallet on %1 is newer than the wallet being uploaded.")
                                  .arg(QString::fromStdWString(fake->serviceName())));
    EXPECT_EQ(fake->cloudFile("Home.cwlt").value_or(""), others) << "the cloud file is left as it was";
}

TEST_P(CloudServiceCloudWalletTest, APasswordChangeLeavesNoWalletCopyBehind)
{
    auto wallet = cloudWallet();
    Reply<bool> changed;
    wallet->changeCloudWalletPassword(true, "", "", "secret", changed.completion());
    EXPECT_TRUE(changed.wait().value) << changed.text().toStdString();
    // The working copy lies beside the container under the same base name, so ".../Home.cwlt"
    // would have ".../Home.wlt". The wallet object is still alive here, which shows that the
    // change itself removes the copy and does not leave it to the destructor.
    const QFileInfo container(wallet->downloadedCloudWalletPath());
    // The copy worked on then holds the wallet without a password.
    EXPECT_FALSE(QFileInfo::exists(container.path() + '/' + container.completeBaseName() + ".wlt"));
}

TEST_P(CloudServiceCloudWalletTest, APasswordRemovalTheWalletRefusesIsReportedAndNothingIsUploaded)
{
    auto wallet = cloudWallet();
    Reply<bool> valid;
    // The right password given to this question does not carry over: the change below has to bring
    // the current password itself.
    wallet->isPasswordValid("secret", valid.completion());
    ASSERT_TRUE(valid.wait().value);
    const std::string before = fake->cloudFile("Home.cwlt").value_or("");
    // Without the current password the wallet stays locked and cannot drop its password.
    Reply<bool> removed;
    wallet->changeCloudWalletPassword(true, "", "", "", removed.completion());
    EXPECT_FALSE(removed.wait().value);
    // An error is set here, which tells a refusal apart from a cancelled object, whose "no" comes
    // without one.
    EXPECT_TRUE(removed.error);
    EXPECT_EQ(fake->cloudFile("Home.cwlt").value_or(""), before) << "nothing was uploaded";
}

TEST_P(CloudServiceCloudWalletTest, ACancelledObjectAnswersNoWithoutAnError)
{
    auto wallet = cloudWallet();
    // Cancelled before anything was asked. The completions still have to run, and later than the
    // call, or a waiting window would never hear back.
    wallet->cancel();
    Reply<bool> hasPassword, changed;
    wallet->doesCloudWalletHavePasswordWithCompletion(hasPassword.completion());
    EXPECT_FALSE(hasPassword.wait().value);
    EXPECT_FALSE(hasPassword.error);
    // The current password is the right one, so the "no" comes from the cancellation. The old
    // password still opening the stored file confirms that nothing changed there.
    wallet->changeCloudWalletPassword(false, "new", "", "secret", changed.completion());
    EXPECT_FALSE(changed.wait().value);
    EXPECT_FALSE(changed.error);
    EXPECT_EQ(openStored(L"secret").first, 0) << "nothing was uploaded";
}

} // namespace
