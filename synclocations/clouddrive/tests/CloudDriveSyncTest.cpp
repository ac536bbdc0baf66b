/*
 * Runs whole synchronizations of local wallets against a fake cloud drive, with the same tests for
 * OneDrive and Google Drive. The fixture sets up two computers, A and B, that share one account,
 * one prompter and the cloud wallet Home.cwlt, but have their own wallet file and sync data
 * folder. A test edits the wallets, runs the computers in a chosen order and compares wallet
 * contents, stored cloud bytes, log lines and requests. The order of the runs matters, as a
 * computer sees the other's changes only after that one has uploaded them.
 */
#include "base/PlatformFactory.h"
#include "base/qt/ErrorObject.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/log/BaseLog.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/setup/SyncSetup.h"
#include "sync/testing/PlainRun.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "synclocations/clouddrive/CloudDriveSyncLocation.h"
#include "synclocations/clouddrive/CloudWalletView.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"
#include "synclocations/clouddrive/tests/support/WalletEdits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

using namespace clouddrivetesting;
using synctesting::contentOf;
using synctesting::TestWallet;

namespace {

// The calling thread's computer name while the object lives: the thread gets a host name namespace
// of its own (which takes root) and goes back to the one it had afterwards. why() says what failed.
class RenamedComputer {
public:
    // The namespace is opened before unshare leaves it, as this descriptor is the only way back.
    explicit RenamedComputer(const char* name) : m_original(open("/proc/thread-self/ns/uts", O_RDONLY | O_CLOEXEC))
    {
        // The steps run in order and stop at the first failure. unshare has to come before
        // sethostname, or the new name would be given to the whole machine instead of this
        // thread's namespace.
        if (geteuid() != 0)
            m_why = "renaming the computer takes root";
        else if (m_original < 0 || unshare(CLONE_NEWUTS) != 0 || sethostname(name, std::strlen(name)) != 0)
            m_why = std::string("no host name of the test's own: ") + std::strerror(errno);
    }
    // setns moves the calling thread, so the object must be destroyed on the thread that made it.
    // The descriptor is closed only after it has been used.
    ~RenamedComputer()
    {
        if (m_original >= 0) {
            setns(m_original, CLONE_NEWUTS);
            close(m_original);
        }
    }
    // A copy would close the same descriptor a second time and could switch the namespace back too
    // early.
    RenamedComputer(const RenamedComputer&) = delete;
    RenamedComputer& operator=(const RenamedComputer&) = delete;

    const std::string& why() const { return m_why; }

private:
    int m_original;
    std::string m_why;
};

// New containers derive their keys quickly: every unlock derives again.
constexpr uint32_t kFastIterations = 1000;

using Content = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

// The parameter of the tests below: name becomes the suffix of the test's name, and make gives a
// fresh fake of that service.
struct SyncedService {
    const char* name;
    std::unique_ptr<FakeCloudDrive> (*make)();
};

class CloudDriveSyncTest : public ::testing::TestWithParam<SyncedService> {
protected:
    // Every test keeps its settings (device id) and sync folders to itself: the last-sync copies
    // of another test's wallets of the same names would make its cloud wallet a stranger.
    const PrivateHome home;
    // Both wallets are called Home.wlt and so meet in the same Home.cwlt. The separate folders and
    // sync data names let one process play two computers without mixing their files.
    void SetUp() override
    {
        Sync::setSyncDeviceId(0);
        Sync::CloudWalletView::setNewContainerIterationsForTesting(kFastIterations);
        fake = GetParam().make();
        target = fake->makeTarget("refresh-1");
        std::filesystem::create_directories(scratch.path() / "A");
        std::filesystem::create_directories(scratch.path() / "B");
        a.walletPath = scratch.file("A/Home.wlt");
        a.syncDataFolderName = L"Drive-A";
        b.walletPath = scratch.file("B/Home.wlt");
        b.syncDataFolderName = L"Drive-B";
        prompter.preload(L"Home", L"secret");
    }

    // A's wallet: category Bank with Visa, Amex and Note.
    void makeHomeOfA()
    {
        TestWallet wallet(a.walletPath);
        bank = wallet.addCategory(L"Bank");
        visa = wallet.addCard(L"Visa", bank, L"1111");
        amex = wallet.addCard(L"Amex", bank, L"2222");
        note = wallet.addCard(L"Note", bank, L"three");
    }

    Sync::SyncLocation& location() { return *target->syncLocation(); }

    // For runs that must succeed. A failure is recorded with the run's log and the test goes on;
    // tests that expect another state call syncAs themselves.
    RunOutcome sync(Computer& computer)
    {
        RunOutcome outcome = syncAs(computer, location(), &prompter);
        EXPECT_EQ(outcome.state, 0u) << outcome.text();
        return outcome;
    }

    // Empty when the drive has no such file, so callers that need the file check for that first.
    std::string cloudBytes() { return fake->cloudFile("Home.cwlt").value_or(std::string()); }

    // The device entries of the stored cloud wallet, opened with the wallet's password.
    std::map<uint64_t, std::wstring> cloudDevices()
    {
        const std::wstring stored = scratch.file("devices.cwlt");
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the container reads them.
        std::ofstream(std::filesystem::path(stored), std::ios::binary) << cloudBytes();
        cpplib::TCRefPtr<Sync::CloudWalletContainer> container =
            new Sync::CloudWalletContainer(GetPlatform()->getFileSystem()->makeFile(stored.c_str()));
        std::map<uint64_t, std::wstring> devices;
        // A container that does not load or open gives an empty map, which then fails the caller's
        // comparison with the entries it expects.
        if (container->load() != 0 || container->setPassword(L"secret") != 0)
            return devices;
        for (const auto& device : container->getDevices())
            devices[device->getId()] = device->getName();
        return devices;
    }

    // The device id is set outside the fixture and would otherwise still be there after the test.
    void TearDown() override { Sync::setSyncDeviceId(0); }

    ScratchFolder scratch;
    // Members are destroyed in reverse order: the target is let go before the fake that made it,
    // and the scratch folder goes after both.
    std::unique_ptr<FakeCloudDrive> fake;
    std::shared_ptr<CloudDriveTarget> target;
    Computer a, b;
    ScriptedPrompter prompter;
    // Filled by makeHomeOfA and 0 until then. The ids also find the same cards and category in B's
    // wallet once B has synchronized.
    uint64_t bank = 0, visa = 0, amex = 0, note = 0;
};

// The third argument names each instance after its service. These names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CloudDriveSync, CloudDriveSyncTest,
                         ::testing::Values(SyncedService{"OneDrive", &makeFakeOneDrive},
                                           SyncedService{"GoogleDrive", &makeFakeGoogleDrive}),
                         [](const auto& info) { return std::string(info.param.name); });

// B starts empty and receives A's cards. Then both change their wallets without seeing each
// other's work, and further runs must bring the two to the same content.
TEST_P(CloudDriveSyncTest, TwoComputersConvergeThroughTheCloudWallet)
{
    makeHomeOfA();
    sync(a);
    ASSERT_FALSE(cloudBytes().empty()) << "Home.cwlt is in the application folder";
    EXPECT_NE(a.deviceId, 0) << "a device entry was made and its id stored";

    {
        // The block ends the wallet object before the run opens the same file.
        TestWallet empty(b.walletPath);
    }
    // B starts without an id, so its first run has to make an entry of its own rather than share
    // A's.
    b.deviceId = 0;
    sync(b);
    EXPECT_NE(b.deviceId, 0);
    EXPECT_NE(b.deviceId, a.deviceId);
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), contentOf(a.walletPath, L"secret"));
    EXPECT_EQ(contentOf(b.walletPath, L"secret").size(), 3u);

    {
        OpenWallet wallet(a.walletPath, L"secret");
        wallet.wallet.addCard(L"Passport", bank, L"P-1");
        EXPECT_EQ(wallet.editNotes(visa, L"1111 edited"), 0u);
    }
    {
        OpenWallet wallet(b.walletPath, L"secret");
        wallet.wallet.addCard(L"Library", bank, L"L-9");
        EXPECT_EQ(wallet.deleteCard(note), 0u);
    }
    // Three runs are needed. A uploads Passport and the Visa edit, B merges them with Library and
    // the deletion of Note and uploads the result, and A's second run fetches what B did.
    sync(a);
    sync(b);
    sync(a);

    // Each entry is a card's title with its category and notes. Note is gone because B deleted it,
    // although A still had it during its own run.
    const Content expected{{L"Visa", {L"Bank", L"1111 edited"}},
                           {L"Amex", {L"Bank", L"2222"}},
                           {L"Passport", {L"Bank", L"P-1"}},
                           {L"Library", {L"Bank", L"L-9"}}};
    EXPECT_EQ(contentOf(a.walletPath, L"secret"), expected);
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), expected);

    // The stored cloud wallet opens with the wallet's password, lists both computers and holds the
    // same cards.
    std::set<uint64_t> ids;
    for (const auto& [id, name] : cloudDevices())
        ids.insert(id);
    EXPECT_EQ(ids, (std::set<uint64_t>{uint64_t(a.deviceId), uint64_t(b.deviceId)}));
    const std::wstring stored = scratch.file("stored.cwlt"), extracted = scratch.file("extracted.wlt");
    std::ofstream(std::filesystem::path(stored), std::ios::binary) << cloudBytes();
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    cpplib::TCRefPtr<Sync::CloudWalletContainer> container =
        new Sync::CloudWalletContainer(files->makeFile(stored.c_str()));
    // The container is read first, then unlocked, then extracted: the wallet inside cannot be
    // taken out without the key.
    ASSERT_EQ(container->load(), 0);
    ASSERT_EQ(container->setPassword(L"secret"), 0);
    ASSERT_EQ(container->extractWallet(files->makeFile(extracted.c_str())), 0);
    EXPECT_EQ(contentOf(extracted, L"secret"), expected);
}

// The user removes the account as a location; meanwhile the account's wallet is made anew
// elsewhere (here: another wallet's upload put in its place). Set up again, the same account files
// its sync data under the same name, which holds nothing of the earlier set-up: the wallet the user
// takes from it is synchronized as on a first sync, not refused as "a different wallet".
TEST_P(CloudDriveSyncTest, TheSameAccountSetUpAgainAfterItsRemovalStartsClean)
{
    SyncSetup setup{Sync::TargetClassTable()};
    // Links the account to A's wallet and returns the sync data name the account has afterwards.
    // It is called for the first set-up and again for the second, which must give the same name.
    const auto linkTo = [&](const std::shared_ptr<CloudDriveTarget>& account) {
        ErrorObject error;
        const WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(
            account, QString::fromStdWString(a.walletPath), nullptr, &error);
        EXPECT_TRUE(made.target);
        return account->syncDataFolderName().toStdWString();
    };
    makeHomeOfA();
    a.syncDataFolderName = linkTo(target);
    EXPECT_EQ(a.syncDataFolderName, fake->serviceName() + L"-acct");
    // These runs leave real sync data under that name, so the second set-up has something old it
    // could wrongly pick up.
    sync(a);
    sync(a);
    ASSERT_TRUE(setup.targetQuickList().removeTarget(*target));

    b.walletPath = scratch.file("B/Other.wlt");
    {
        TestWallet theirs(b.walletPath);
        theirs.addCard(L"Theirs", theirs.addCategory(L"Elsewhere"), L"new");
    }
    prompter.preload(L"Other", L"secret");
    sync(b);
    const std::optional<std::string> other = fake->cloudFile("Other.cwlt");
    ASSERT_TRUE(other);
    fake->uploadFromElsewhere("Home.cwlt", *other);
    // A's local file becomes the same wallet that now lies in the cloud as Home.cwlt. Neither has
    // anything in common with the Home wallet of the earlier runs, so a leftover last-sync copy
    // would not fit them.
    std::filesystem::copy_file(std::filesystem::path(b.walletPath), std::filesystem::path(a.walletPath),
                               std::filesystem::copy_options::overwrite_existing);

    // A new target made with the same token stands for the same account being added again.
    const std::shared_ptr<CloudDriveTarget> again = fake->makeTarget("refresh-1");
    EXPECT_EQ(linkTo(again), a.syncDataFolderName);
    const RunOutcome outcome = syncAs(a, *again->syncLocation(), &prompter);
    EXPECT_EQ(outcome.state, 0u) << outcome.text();
    EXPECT_FALSE(outcome.has(L"different wallet")) << outcome.text();
    EXPECT_EQ(contentOf(a.walletPath, L"secret"), contentOf(b.walletPath, L"secret"));
}

// The computer's name changes between runs: its one device entry (same id) takes the new name.
TEST_P(CloudDriveSyncTest, AComputerRenamedBetweenRunsKeepsItsDeviceEntryUnderTheNewName)
{
    makeHomeOfA();
    {
        const RenamedComputer desk("Desk");
        // Where the name cannot be changed the test has nothing to check and is skipped. The
        // second renaming is asserted instead, since the first one has worked by then.
        if (!desk.why().empty())
            GTEST_SKIP() << desk.why();
        sync(a);
    }
    ASSERT_NE(a.deviceId, 0);
    EXPECT_EQ(cloudDevices(), (std::map<uint64_t, std::wstring>{{uint64_t(a.deviceId), L"Desk"}}));
    const int64_t id = a.deviceId;
    {
        const RenamedComputer laptop("Laptop");
        ASSERT_EQ(laptop.why(), "");
        {
            // Gives the second run a change of its own to carry to the cloud.
            OpenWallet wallet(a.walletPath, L"secret");
            wallet.wallet.addCard(L"Passport", bank, L"P-1");
        }
        sync(a);
    }
    // Both checks are needed: a second entry under a new id would also carry the new name, but the
    // map may hold only the one.
    EXPECT_EQ(a.deviceId, id);
    EXPECT_EQ(cloudDevices(), (std::map<uint64_t, std::wstring>{{uint64_t(id), L"Laptop"}}));
}

TEST_P(CloudDriveSyncTest, AFailedDownloadChangesNothingAndUploadsNothing)
{
    makeHomeOfA();
    sync(a);
    {
        OpenWallet wallet(a.walletPath, L"secret");
        EXPECT_EQ(wallet.editNotes(visa, L"changed here"), 0u);
    }
    // 500 is a plain failure; 501 is a code the caches pass on as "not implemented", which once
    // went on as if there were no cloud wallet and replaced it.
    for (const int status : {500, 501}) {
        // Taken anew for each status, so that each failed run is compared with the state just
        // before it.
        const std::string cloudBefore = cloudBytes();
        const std::string localBefore = readBytes(a.walletPath);
        const size_t requestsBefore = fake->apiRequests().size();
        fake->failNextDownload("Home.cwlt", status);
        const RunOutcome outcome = syncAs(a, location(), &prompter);
        EXPECT_EQ(outcome.state, 1u) << status;
        EXPECT_TRUE(outcome.has(L"An error occurred downloading the wallet.  Please be sure you have an internet "
                                L"connection."))
            << outcome.text();
        EXPECT_EQ(readBytes(a.walletPath), localBefore) << status;
        EXPECT_EQ(cloudBytes(), cloudBefore) << status;
        // Only the requests of this run are searched. Equal cloud bytes alone would not show an
        // upload that was tried and refused.
        const auto requests = fake->apiRequests();
        for (size_t i = requestsBefore; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].find("upload"), std::string::npos) << requests[i];
    }
    // The failure was set for one download only, so this run goes through, and the edit made
    // before the failed runs must have survived them.
    sync(a);
    EXPECT_EQ(contentOf(a.walletPath, L"secret").at(L"Visa").second, L"changed here");
}

TEST_P(CloudDriveSyncTest, ANewerCloudWalletIsNotOverwrittenAndTheNextRunConverges)
{
    makeHomeOfA();
    sync(a);
    {
        TestWallet empty(b.walletPath);
    }
    sync(b);
    {
        OpenWallet wallet(b.walletPath, L"secret");
        wallet.wallet.addCard(L"Library", bank, L"L-9");
    }
    sync(b);
    // The cloud already holds these bytes after B's run. Storing them once more changes the file's
    // version but not its content, and that is enough to make A's conditional upload fail.
    const std::string othersUpload = cloudBytes();
    {
        OpenWallet wallet(a.walletPath, L"secret");
        wallet.wallet.addCard(L"Passport", bank, L"P-1");
    }
    // Another computer uploads between this run's download and its upload.
    HookedLocation hooked(location(), [&] { fake->uploadFromElsewhere("Home.cwlt", othersUpload); });
    // syncAs is called directly because this run needs the hooked location in place of the
    // fixture's own.
    const RunOutcome outcome = syncAs(a, hooked, &prompter);
    EXPECT_TRUE(outcome.has(L"The wallet was not uploaded because cloud storage contained a newer version of the "
                            L"wallet."))
        << outcome.text();
    EXPECT_EQ(cloudBytes(), othersUpload);
    // The merge took place before the upload was refused: Library came with the download and
    // Passport was added here. Both must stay in the local file, so the next run has only to
    // upload them.
    const Content merged = contentOf(a.walletPath, L"secret");
    EXPECT_TRUE(merged.count(L"Passport") && merged.count(L"Library")) << "the local wallet keeps the merge";

    // Nothing interferes this time: A uploads its merge and B takes it over, so both end with the
    // content noted above.
    sync(a);
    sync(b);
    EXPECT_EQ(contentOf(a.walletPath, L"secret"), merged);
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), merged);
}

// The pair has run and the local wallet holds the merge, but the upload fails: the last-sync copy
// must still be the one the cloud wallet descends from. Another computer then uploads its own
// changes over the cloud wallet this computer never replaced; the next run merges three ways
// against the base both had, so neither computer's new cards, edits or deletions are undone.
TEST_P(CloudDriveSyncTest, AnUploadThatFailsAfterThePairThenAnotherComputersUploadLosesNothing)
{
    makeHomeOfA();
    sync(a);
    {
        TestWallet empty(b.walletPath);
    }
    sync(b);
    {
        OpenWallet wallet(a.walletPath, L"secret");
        wallet.wallet.addCard(L"Passport", bank, L"P-1");
        EXPECT_EQ(wallet.editNotes(visa, L"1111 edited on A"), 0u);
        EXPECT_EQ(wallet.deleteCard(amex), 0u);
    }
    const std::string cloudBefore = cloudBytes();
    // Only the next upload fails. The download and the merge before it go through, so A's local
    // wallet is written while the cloud stays as it was.
    fake->failNextUpload(500);
    const RunOutcome stopped = syncAs(a, location(), &prompter);
    EXPECT_NE(stopped.state, 0u) << stopped.text();
    EXPECT_EQ(cloudBytes(), cloudBefore) << "the cloud wallet never got A's changes";

    {
        OpenWallet wallet(b.walletPath, L"secret");
        wallet.wallet.addCard(L"Library", bank, L"L-9");
        EXPECT_EQ(wallet.editNotes(note, L"three edited on B"), 0u);
    }
    sync(b);
    ASSERT_NE(cloudBytes(), cloudBefore) << "B uploaded";
    // Shows which base A kept. Had the failed run stored its merge as the last-sync copy, Passport
    // would look deleted in the cloud, Amex newly added there and the old Visa notes like a fresh
    // edit, and this run would undo all three.
    const RunOutcome merged = sync(a);
    sync(b);

    // Amex is missing because A deleted it, even though B's upload still contained it. The edits
    // of Visa and Note are both kept, as they touch different cards.
    const Content expected{{L"Visa", {L"Bank", L"1111 edited on A"}},
                           {L"Note", {L"Bank", L"three edited on B"}},
                           {L"Passport", {L"Bank", L"P-1"}},
                           {L"Library", {L"Bank", L"L-9"}}};
    EXPECT_EQ(contentOf(a.walletPath, L"secret"), expected) << merged.text();
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), expected);
}

TEST_P(CloudDriveSyncTest, ARevokedAccountSkipsTheLinkForGood)
{
    // The location's name and the folder contain markup characters, to check that the log escapes
    // both of them inside its own span tag.
    target->setName("Mine & <Yours>");
    std::filesystem::create_directories(scratch.path() / "A&<x>");
    a.walletPath = scratch.file("A&<x>/Home.wlt");
    makeHomeOfA();
    const std::string localBefore = readBytes(a.walletPath);

    fake->revokeNextRefresh();
    RunOutcome outcome = syncAs(a, location(), &prompter);
    // State 2 belongs to a revoked account; a service that cannot be reached gives 1 in the next
    // test. authorizationRevoked() separates the two cases as well.
    EXPECT_EQ(outcome.state, 2u);
    const std::wstring folder = scratch.path().wstring() + L"/A&amp;&lt;x&gt;/Home.wlt";
    EXPECT_TRUE(outcome.has(L"Kestrin is no longer authorized to access the " + fake->serviceName() +
                            L" sync location <span style=color:green>Mine &amp; &lt;Yours&gt;</span> so the wallet " +
                            folder))
        << outcome.text();
    EXPECT_TRUE(outcome.log->hasErrors());
    EXPECT_TRUE(target->authorizationRevoked());
    // The run ends before it touches a wallet: the local file is unchanged and nothing was created
    // in the cloud.
    EXPECT_EQ(readBytes(a.walletPath), localBefore);
    EXPECT_FALSE(fake->cloudFile("Home.cwlt"));
}

TEST_P(CloudDriveSyncTest, AnUnreachableServiceFailsTheLinkForThisRunOnly)
{
    target->setName("Mine & <Yours>");
    std::filesystem::create_directories(scratch.path() / "A&<x>");
    a.walletPath = scratch.file("A&<x>/Home.wlt");
    makeHomeOfA();
    const std::string localBefore = readBytes(a.walletPath);
    const std::wstring folder = scratch.path().wstring() + L"/A&amp;&lt;x&gt;/Home.wlt";
    // Stopped before the first run, so the target has never reached the service when it is asked
    // to synchronize.
    fake->stop();
    const RunOutcome outcome = syncAs(a, location(), &prompter);
    EXPECT_EQ(outcome.state, 1u);
    EXPECT_TRUE(outcome.has(L"The " + fake->serviceName() +
                            L" sync location <span style=color:green>Mine &amp; &lt;Yours&gt;</span> cannot be "
                            L"accessed so the wallet " +
                            folder))
        << outcome.text();
    // An outage must not be taken for a withdrawn permission, or the link would be skipped in
    // later runs too, when the service is back.
    EXPECT_FALSE(target->authorizationRevoked());
    EXPECT_EQ(readBytes(a.walletPath), localBefore);
}

TEST_P(CloudDriveSyncTest, ACloudWalletNotThereYetIsCreatedWithoutAVersionCondition)
{
    makeHomeOfA();
    synctesting::RecordingLog log;
    auto view = location().createWalletView(a.walletPath, nullptr, synctesting::plainRun(), log);
    // A missing cloud wallet is no error: the view says that it does not exist but can be made.
    EXPECT_TRUE(view->canCreate());
    EXPECT_FALSE(view->exists());
    view.reset();

    sync(a);
    // The two fakes serve a file's content under different addresses, so both forms are looked
    // for. Neither may appear, as there is nothing to download yet.
    for (const std::string& request : fake->apiRequests()) {
        EXPECT_EQ(request.find("/download/"), std::string::npos) << request;
        EXPECT_EQ(request.find("alt=media"), std::string::npos) << request;
    }
    // Without a download there is no version that an upload could be tied to.
    EXPECT_EQ(fake->requestsWithHeader("If-Match"), 0u);
    EXPECT_TRUE(fake->cloudFile("Home.cwlt"));

    // Once it exists, an upload is conditional on the version downloaded.
    {
        OpenWallet wallet(a.walletPath, L"secret");
        wallet.wallet.addCard(L"Passport", bank, L"P-1");
    }
    sync(a);
    EXPECT_GE(fake->requestsWithHeader("If-Match"), 1u);

    // A file named ".wlt" keeps its whole name.
    Computer dotted{scratch.file(".wlt"), L"Drive-dot"};
    {
        TestWallet wallet(dotted.walletPath);
    }
    sync(dotted);
    // Home.wlt gives Home.cwlt by exchanging the extension. Here that would leave no name before
    // the extension, so .cwlt is added to the whole name instead.
    EXPECT_TRUE(fake->cloudFile(".wlt.cwlt"));
}

TEST_P(CloudDriveSyncTest, ACloudPasswordThatDiffersIsAskedForUntilRightOrCancelled)
{
    makeHomeOfA();
    sync(a);
    {
        // B's wallet has no password, so nothing on B opens the cloud wallet and the run has to
        // ask.
        TestWallet withoutPassword(b.walletPath, 13, nullptr);
    }
    ScriptedPrompter cancelling;
    cancelling.answers = {L"wrong one", L"wrong two"};
    RunOutcome outcome = syncAs(b, location(), &cancelling);
    // Two answers but three questions: the first is not forced, each one after a wrong answer is,
    // and the third finds no answer left, which counts as cancelling.
    EXPECT_EQ(cancelling.forced, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(outcome.has(L"The wallet cannot be extracted from the cloud wallet.")) << outcome.text();
    EXPECT_NE(outcome.state, 0u);

    ScriptedPrompter right;
    right.answers = {L"wrong", L"secret"};
    outcome = syncAs(b, location(), &right);
    // The second answer is right, so the questions end there.
    EXPECT_EQ(right.forced, (std::vector<bool>{false, true}));
    EXPECT_FALSE(outcome.has(L"cannot be extracted")) << outcome.text();
}

TEST_P(CloudDriveSyncTest, AnOldKeyKindWithAWrongKeyIsRefusedWithoutAsking)
{
    {
        TestWallet old(a.walletPath, 12, L"secret");
        old.addCard(L"Visa", old.addCategory(L"Bank"), L"1111");
    }
    sync(a);
    {
        TestWallet other(b.walletPath, 12, L"other");
    }
    ScriptedPrompter asked;
    // B's own password is known beforehand but does not open the cloud wallet, which was made with
    // A's.
    asked.preload(L"Home", L"other");
    const RunOutcome outcome = syncAs(b, location(), &asked);
    // In the test above a wrong password leads to another question. With these format 12 wallets
    // the run must give up at once with the same message.
    EXPECT_TRUE(asked.forced.empty()) << "nobody was asked";
    EXPECT_TRUE(outcome.has(L"The wallet cannot be extracted from the cloud wallet.")) << outcome.text();
}

// The container's bytes with the wallet version of the named device ("DBVR" after its "NAME" in the
// device list, which is not encrypted) set to the version.
std::string withDeviceWalletVersion(std::string bytes, const std::string& deviceName, uint32_t version)
{
    const size_t name = bytes.find(deviceName);
    // The search begins at the device's name, so the fields of entries before it are passed over.
    // When the name is not found, npos is handed on and the check below returns an empty string.
    const size_t field = name == std::string::npos ? name : bytes.find("DBVR", name);
    if (field == std::string::npos)
        return std::string();
    // The value starts 8 bytes after the start of the tag and is written lowest byte first:
    // version 12 becomes 0c 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[field + 8 + i] = char(version >> (8 * i) & 0xff);
    return bytes;
}

TEST_P(CloudDriveSyncTest, AnOlderCloudWalletIsUpgradedOnlyWhenTheOtherDevicesHadTheirWeek)
{
    constexpr uint32_t kDay = 24 * 60 * 60;
    struct Case {
        uint32_t daysSinceUpdate;
        bool converted;
    };
    // One case lies on each side of a week: after 3 days the other device still has time, after 8
    // days it has had it.
    for (const Case& c : {Case{3, false}, Case{8, true}}) {
        SCOPED_TRACE(c.daysSinceUpdate);
        // The target goes before the fake it talks to. A new fake gives each case an empty drive,
        // so the second does not find the wallet that the first one converted.
        target.reset();
        fake.reset();
        fake = GetParam().make();
        target = fake->makeTarget("refresh-1");
        const std::string folder = "upgrade" + std::to_string(c.daysSinceUpdate);
        std::filesystem::create_directories(scratch.path() / folder / "old");
        std::filesystem::create_directories(scratch.path() / folder / "new");
        // The number of days is part of the folders and of the sync data names, which keeps the
        // last-sync copies of the two cases apart.
        Computer old{scratch.file((folder + "/old/Home.wlt").c_str()),
                     L"Drive-old-" + std::to_wstring(c.daysSinceUpdate)};
        Computer current{scratch.file((folder + "/new/Home.wlt").c_str()),
                         L"Drive-new-" + std::to_wstring(c.daysSinceUpdate)};
        {
            TestWallet wallet(old.walletPath, 12, L"secret");
            wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"1111");
        }
        sync(old);

        // A phone that reads format 12 only joins the device list.
        const std::wstring phoneCopy = scratch.file((folder + "/phone.cwlt").c_str());
        std::ofstream(std::filesystem::path(phoneCopy), std::ios::binary) << cloudBytes();
        {
            cpplib::TCRefPtr<Sync::CloudWalletContainer> container =
                new Sync::CloudWalletContainer(GetPlatform()->getFileSystem()->makeFile(phoneCopy.c_str()));
            uint64_t id = 0;
            // The container is given no password: a device can be added and the list stored
            // without one.
            ASSERT_EQ(container->createDevice(L"Old <Phone>", id), 0);
            ASSERT_EQ(container->storeDeviceList(), 0);
        }
        // The entry is changed afterwards so that it states format 12, whatever createDevice wrote
        // there.
        const std::string withPhone = withDeviceWalletVersion(readBytes(phoneCopy), "Old <Phone>", 12);
        ASSERT_FALSE(withPhone.empty());
        fake->uploadFromElsewhere("Home.cwlt", withPhone);

        {
            TestWallet wallet(current.walletPath, 13, L"secret");
        }
        // The update time is set back from now: 3 days are 259200 seconds and 8 days 691200,
        // against 604800 for a week.
        Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(GetPlatform()->getTimeSystem()->nowSeconds() -
                                                                   c.daysSinceUpdate * kDay);
        const RunOutcome outcome = sync(current);
        // The context is one shared instance, so the time is cleared right after the run and
        // before any check can end the test.
        Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(0);

        size_t warnings = 0;
        for (const auto& line : outcome.log->lines)
            warnings += line.kind == Sync::kLogWarning &&
                        line.text == L"The Kestrin application on Old &lt;Phone&gt; should be upgraded.";
        // The warning is expected once in both cases, converted or not, with the phone's name
        // escaped.
        EXPECT_EQ(warnings, 1u) << outcome.text();
        bool convertedLine = false;
        for (const auto& line : outcome.log->lines)
            convertedLine |= line.kind == Sync::kLogInformation &&
                             line.text.find(L"was converted to wallet format version 13.") != std::wstring::npos;
        // The cloud wallet may go to format 13 only in the 8-day case; until then the phone must
        // still be able to read it.
        EXPECT_EQ(convertedLine, c.converted) << outcome.text();
        // The card from the format 12 wallet arrives in the new one either way, so waiting with
        // the conversion does not hold up the synchronization.
        EXPECT_EQ(contentOf(current.walletPath, L"secret").size(), 1u);
    }
}

} // namespace
