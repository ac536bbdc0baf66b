/*
 * Runs whole syncs between local wallets and a fake Dropbox server, with two computers, A and B,
 * sharing one account. Each computer has its own wallet folder, last-sync folder and revision
 * store, and the fixture's sync() switches to the right store before a run. Tests change wallets,
 * the server or the bridge between runs, then compare wallet contents, revisions, upload arguments
 * and log texts. The later tests cover what a run does when Dropbox fails, when revisions no
 * longer fit, and when a target comes back from its archive without its credentials. Settings and
 * endpoints are shared by the whole process, so a test that calls syncAs itself must choose the
 * store first.
 */
#include "base/PlatformFactory.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "sync/cloudwallet/CloudWalletContainer.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/locations/SyncLinkInfo.h"
#include "sync/locations/TargetClassTable.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/testing/PlainRun.h"
#include "sync/testing/RecordingLog.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/LocalWalletView.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/WalletEdits.h"
#include "synclocations/dropbox/DropboxBridge.h"
#include "synclocations/dropbox/DropboxSettings.h"
#include "synclocations/dropbox/DropboxSyncLocation.h"
#include "synclocations/dropbox/DropboxWalletView.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/dropbox/tests/DropboxClientTestSupport.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <filesystem>
#include <fstream>
#include <set>

using namespace clouddrivetesting;
using namespace dropboxtesting;
using synctesting::contentOf;
using synctesting::TestWallet;

namespace {

constexpr uint32_t kFastIterations = 1000;

using Content = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

class DropboxSync : public FakeDropboxTest {
protected:
    // Every test keeps its settings (device id) and sync folders to itself: the last-sync copies
    // of another test's wallets of the same names would make its cloud wallet a stranger.
    const PrivateHome home;
    // Both wallets are called Home.wlt and so meet in the one "Home.cwlt" of the account. The
    // differing data folder names keep the last-sync copies of A and B apart; with a shared one, B
    // would seem to have synced what only A did.
    void SetUp() override
    {
        Sync::setSyncDeviceId(0);
        Sync::CloudWalletView::setNewContainerIterationsForTesting(kFastIterations);
        DropboxSettings::forgetForTesting();
        storeSignedInAccount();
        std::filesystem::create_directories(scratch.path() / "A");
        std::filesystem::create_directories(scratch.path() / "B");
        a.walletPath = scratch.file("A/Home.wlt");
        a.syncDataFolderName = L"Dropbox-A";
        b.walletPath = scratch.file("B/Home.wlt");
        b.syncDataFolderName = L"Dropbox-B";
        prompter.preload(L"Home", L"secret");
    }
    void TearDown() override
    {
        Sync::setSyncDeviceId(0);
        DropboxSettings::useFileForTesting(QString());
    }

    // A's wallet: category Bank with Visa, Amex and Note.
    void makeHomeOfA()
    {
        // The ids stay in the fixture and are later used on B's wallet as well. That works only
        // after a sync has brought the cards over, since they keep their ids.
        TestWallet wallet(a.walletPath);
        bank = wallet.addCategory(L"Bank");
        visa = wallet.addCard(L"Visa", bank, L"1111");
        amex = wallet.addCard(L"Amex", bank, L"2222");
        note = wallet.addCard(L"Note", bank, L"three");
    }

    // Each computer keeps its own revision store.
    QString storeOf(const Computer& computer) const
    {
        // A's store is "Dropbox-A.plist" and B's is "Dropbox-B.plist", both in the scratch folder.
        return scratch.filePath(QString::fromStdWString(computer.syncDataFolderName) + ".plist");
    }

    // State 0 is a run that succeeded. The tests below expect 1 when a link fails for this run and
    // 2 when its authorization was revoked.
    RunOutcome sync(Computer& computer, uint32_t expectedState = 0) { return sync(computer, location, expectedState); }
    RunOutcome sync(Computer& computer, Sync::DropboxSyncLocation& at, uint32_t expectedState)
    {
        // The settings file is one for the process, so it is switched before each run. Otherwise B
        // would find the revisions A had recorded and take the cloud wallet for one it already
        // knew.
        DropboxSettings::useFileForTesting(storeOf(computer));
        RunOutcome outcome = syncAs(computer, at, &prompter);
        EXPECT_EQ(outcome.state, expectedState) << outcome.text();
        return outcome;
    }

    // Empty when Dropbox holds no such wallet, so a test has to assert on it before taking the
    // bytes as content.
    std::string cloudBytes() const
    {
        const std::optional<resttesting::FakeDropboxServer::Entry> entry = dropbox.entry("Home.cwlt");
        return entry ? entry->content : std::string();
    }
    std::string cloudRev() const
    {
        const std::optional<resttesting::FakeDropboxServer::Entry> entry = dropbox.entry("Home.cwlt");
        return entry ? entry->rev : std::string();
    }
    // The index counts uploads from 0 and passes over other requests: `seen` moves on only when
    // the target matches. With 1 it gives the argument of the second upload, and with too few
    // uploads an empty string.
    std::string uploadArgument(size_t index) const
    {
        size_t seen = 0;
        for (const auto& request : dropbox.requests())
            if (request.target == "/2/files/upload" && seen++ == index)
                return request.header("Dropbox-API-Arg");
        return {};
    }

    ScratchFolder scratch;
    // Both computers sync through this one location, as two machines signed in to the same account
    // would. Its secret "SLT" sends it to the access's store for the credentials.
    Sync::DropboxSyncLocation location{
        L"Ann's Dropbox", kAccountId.toStdWString().c_str(), L"",
        L"SLT",           kAccountId.toStdWString().c_str(), Sync::DropboxBridgeTable(access)};
    Computer a, b;
    ScriptedPrompter prompter;
    uint64_t bank = 0, visa = 0, amex = 0, note = 0;
};

TEST_F(DropboxSync, TwoComputersConvergeThroughTheCloudWallet)
{
    makeHomeOfA();
    sync(a);
    ASSERT_FALSE(cloudBytes().empty()) << "/Home.cwlt is in the account's root";
    // With no wallet in Dropbox yet, the first upload must use the "add" mode, which does not
    // replace an existing file.
    EXPECT_NE(uploadArgument(0).find("{\".tag\":\"add\"}"), std::string::npos) << uploadArgument(0);
    EXPECT_NE(a.deviceId, 0);

    {
        // Leaves a valid wallet without cards for B to sync into; the scope closes the file before
        // the run opens it.
        TestWallet empty(b.walletPath);
    }
    const std::string revisionBeforeB = cloudRev();
    sync(b);
    // B's upload names the revision it had downloaded. Dropbox accepts an "update" only while that
    // revision is current, so an upload from elsewhere in the meantime cannot be overwritten.
    EXPECT_NE(uploadArgument(1).find("\"update\":\"" + revisionBeforeB + "\""), std::string::npos) << uploadArgument(1);
    EXPECT_NE(b.deviceId, a.deviceId);
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), contentOf(a.walletPath, L"secret"));

    {
        OpenWallet wallet(a.walletPath, L"secret");
        wallet.wallet.addCard(L"Passport", bank, L"P-1");
        EXPECT_EQ(wallet.editNotes(visa, L"1111 edited"), 0u);
    }
    {
        OpenWallet wallet(b.walletPath, L"secret");
        wallet.wallet.addCard(L"Library", bank, L"L-9");
        // The deletion has to travel too: "Note" is missing from the expected content of both
        // wallets.
        EXPECT_EQ(wallet.deleteCard(note), 0u);
    }
    // Three runs are needed. A first uploads its edits, B merges them and uploads its own, and A
    // then fetches those. After two runs A would still lack "Library" and still have "Note".
    sync(a);
    sync(b);
    sync(a);
    const Content expected{{L"Visa", {L"Bank", L"1111 edited"}},
                           {L"Amex", {L"Bank", L"2222"}},
                           {L"Passport", {L"Bank", L"P-1"}},
                           {L"Library", {L"Bank", L"L-9"}}};
    EXPECT_EQ(contentOf(a.walletPath, L"secret"), expected);
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), expected);

    // The stored cloud wallet opens with the wallet's key and lists both computers.
    const std::wstring stored = scratch.file("stored.cwlt"), extracted = scratch.file("extracted.wlt");
    // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
    // before the container is loaded.
    std::ofstream(std::filesystem::path(stored), std::ios::binary) << cloudBytes();
    cpplib::TCRefPtr<cpplib::FileSystem> files = GetPlatform()->getFileSystem();
    cpplib::TCRefPtr<Sync::CloudWalletContainer> container =
        new Sync::CloudWalletContainer(files->makeFile(stored.c_str()));
    ASSERT_EQ(container->load(), 0);
    ASSERT_EQ(container->setPassword(L"secret"), 0);
    std::set<uint64_t> ids;
    for (const auto& device : container->getDevices())
        ids.insert(device->getId());
    // Comparing whole sets also shows that repeated runs added no further device beside A and B.
    EXPECT_EQ(ids, (std::set<uint64_t>{uint64_t(a.deviceId), uint64_t(b.deviceId)}));
    ASSERT_EQ(container->extractWallet(files->makeFile(extracted.c_str())), 0);
    EXPECT_EQ(contentOf(extracted, L"secret"), expected);

    // The revision store keeps both revisions of the account's wallet.
    DropboxSettings::useFileForTesting(storeOf(a));
    QFile plist(DropboxSettings::filePath());
    ASSERT_TRUE(plist.open(QIODevice::ReadOnly));
    const QByteArray text = plist.readAll();
    EXPECT_TRUE(text.contains(("<key>" + kAccountId + "</key>").toUtf8()));
    EXPECT_TRUE(text.contains("<key>Home.wlt</key>"));
    EXPECT_TRUE(text.contains("<key>LastDownloadCloudRev</key>"));
    EXPECT_TRUE(text.contains("<key>LastSyncCloudRev</key>"));
    // A ran last, so the revision it recorded is the one Dropbox now holds. The store names the
    // wallet by its local file, Home.wlt, and not by the container.
    EXPECT_EQ(Sync::getLastSyncCloudRev(kAccountId.toStdWString(), L"Home.wlt"),
              QString::fromStdString(cloudRev()).toStdWString());
}

} // namespace

namespace {

const std::wstring kSkipped = L"Sync skipped because neither side had changed since last sync.";

TEST_F(DropboxSync, ARunWithNeitherSideChangedIsSkippedWithoutTransfers)
{
    makeHomeOfA();
    sync(a);
    sync(a); // the first run's upload left the last-sync revision; this one records the counts
    // Counted only after the second run, so the comparison covers the skipped run alone.
    const size_t downloads = dropbox.requestCount("/2/files/download");
    const size_t uploads = dropbox.requestCount("/2/files/upload");
    const RunOutcome skipped = sync(a);
    EXPECT_TRUE(skipped.has(kSkipped)) << skipped.text();
    EXPECT_EQ(dropbox.requestCount("/2/files/download"), downloads);
    EXPECT_EQ(dropbox.requestCount("/2/files/upload"), uploads);

    // A local change is never skipped.
    {
        OpenWallet wallet(a.walletPath, L"secret");
        EXPECT_EQ(wallet.editNotes(visa, L"changed"), 0u);
    }
    const RunOutcome changed = sync(a);
    EXPECT_FALSE(changed.has(kSkipped)) << changed.text();
    EXPECT_GT(dropbox.requestCount("/2/files/upload"), uploads);

    // Nor is a run without a last-sync copy, whatever the revisions say.
    Computer fresh = a;
    fresh.syncDataFolderName = L"Dropbox-A-again";
    {
        // Calls syncAs directly with A's store. The fixture's sync() would pick a store named
        // after the new folder, and with no revisions there the run could not be skipped anyway,
        // which would prove nothing.
        DropboxSettings::useFileForTesting(storeOf(a));
        const RunOutcome first = syncAs(fresh, location, &prompter);
        EXPECT_FALSE(first.has(kSkipped)) << first.text();
    }
}

TEST_F(DropboxSync, ANewerWalletInDropboxIsNotOverwrittenAndTheNextRunMergesIt)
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
    // Already contains "Library" from B. Putting the same bytes back later gives Dropbox a new
    // revision without changing the content.
    const std::string othersUpload = cloudBytes();
    {
        OpenWallet wallet(a.walletPath, L"secret");
        wallet.wallet.addCard(L"Passport", bank, L"P-1");
    }
    // Another computer's upload lands between this run's download and its upload.
    const size_t uploadsBefore = dropbox.requestCount("/2/files/upload");
    // The hook leaves A holding an outdated revision at the moment it wants to upload.
    HookedLocation hooked(location, [&] { dropbox.putFile("Home.cwlt", othersUpload); });
    DropboxSettings::useFileForTesting(storeOf(a));
    const RunOutcome outcome = syncAs(a, hooked, &prompter);
    EXPECT_TRUE(
        outcome.has(L"The wallet was not uploaded to Dropbox because Dropbox contained a newer version of the wallet."))
        << outcome.text();
    EXPECT_EQ(dropbox.requestCount("/2/files/upload"), uploadsBefore) << "the bridge refused before sending";
    EXPECT_EQ(cloudBytes(), othersUpload);
    // The refused run leaves no last-sync revision, so the next run cannot mistake the cloud
    // wallet for one that has not changed.
    EXPECT_EQ(Sync::getLastSyncCloudRev(kAccountId.toStdWString(), L"Home.wlt"), L"");

    // A now downloads the newer wallet, merges "Passport" into it and uploads the result; B's run
    // then brings both cards to B.
    sync(a);
    sync(b);
    const Content merged = contentOf(a.walletPath, L"secret");
    EXPECT_TRUE(merged.count(L"Passport") && merged.count(L"Library"));
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), merged);
}

TEST_F(DropboxSync, ARevokedGrantSkipsTheLinkForGood)
{
    // The account name and the folder contain an ampersand and angle brackets, because the message
    // is markup and must show them escaped.
    location.setName(L"Mine & <Yours>");
    std::filesystem::create_directories(scratch.path() / "A&<x>");
    a.walletPath = scratch.file("A&<x>/Home.wlt");
    makeHomeOfA();
    const std::string localBefore = readBytes(a.walletPath);
    // Expired access tokens force the client to ask for a new one, and the revoked grants make
    // that request fail. Together they look like a user who withdrew the permission.
    dropbox.expireAccessTokens();
    dropbox.revokeGrants();
    const RunOutcome outcome = sync(a, 2);
    const std::wstring folder = scratch.path().wstring() + L"/A&amp;&lt;x&gt;/Home.wlt";
    EXPECT_TRUE(outcome.has(L"Kestrin is no longer authorized to access the Dropbox sync location <span "
                            L"style=color:green>Mine &amp; &lt;Yours&gt;</span> so the wallet " +
                            folder))
        << outcome.text();
    EXPECT_TRUE(location.authorizationRevoked());
    // The run must stop before it touches either side: the local file is the same byte for byte,
    // and no container was created in Dropbox.
    EXPECT_EQ(readBytes(a.walletPath), localBefore);
    EXPECT_FALSE(dropbox.entry("Home.cwlt"));
}

TEST_F(DropboxSync, AnUnreachableDropboxFailsTheLinkForThisRunOnly)
{
    location.setName(L"Mine & <Yours>");
    makeHomeOfA();
    // Nothing answers at this endpoint, so the failure is one of connection and not of permission.
    // The revoked mark must stay off, because it would outlast the outage.
    DropboxClientsManager::shared().setEndpoints(DropboxEndpoints::allAt("http://127.0.0.1:1"));
    const RunOutcome outcome = sync(a, 1);
    EXPECT_TRUE(outcome.has(L"The Dropbox sync location <span style=color:green>Mine &amp; &lt;Yours&gt;</span> "
                            L"cannot be accessed so the wallet "))
        << outcome.text();
    EXPECT_FALSE(location.authorizationRevoked());
}

TEST_F(DropboxSync, AnEmptyAccountIdIsTakenFromTheFirstGoodCheck)
{
    // The location starts without an id, and a successful run has to fill it from the account it
    // reached. The run itself is expected to end in state 0, so the missing id is no obstacle.
    location.setAccountId(L"");
    makeHomeOfA();
    sync(a);
    EXPECT_EQ(location.accountId(), kAccountId.toStdWString());
}

TEST_F(DropboxSync, AFailedDownloadChangesNothingAndUploadsNothing)
{
    makeHomeOfA();
    sync(a);
    {
        OpenWallet wallet(a.walletPath, L"secret");
        // Gives the run something to upload; without a local change, an unchanged upload count
        // would say little about the failed download.
        EXPECT_EQ(wallet.editNotes(visa, L"changed here"), 0u);
    }
    const std::string localBefore = readBytes(a.walletPath);
    const std::string cloudBefore = cloudBytes();
    const size_t uploads = dropbox.requestCount("/2/files/upload");
    // Both statuses end the run in state 1, but with different messages: 403 is reported as
    // revoked access and 500 as a connection problem.
    const std::pair<int, const wchar_t*> failures[] = {
        {500,
         L"An error occurred downloading the wallet from Dropbox.  Please be sure you have an internet connection."},
        {403, L"An error occurred downloading the wallet from Dropbox because Kestrin access to Dropbox was "
              L"previously revoked."},
    };
    for (const auto& [status, message] : failures) {
        SCOPED_TRACE(status);
        // Armed again in each pass for the next download request. The passes can follow one
        // another because a failed run leaves wallet, container and upload count as they were.
        dropbox.failNext("POST /2/files/download", resttesting::jsonReply(status, "Failed", "{}"));
        const RunOutcome outcome = sync(a, 1);
        EXPECT_TRUE(outcome.has(message)) << outcome.text();
        EXPECT_EQ(readBytes(a.walletPath), localBefore);
        EXPECT_EQ(cloudBytes(), cloudBefore);
        EXPECT_EQ(dropbox.requestCount("/2/files/upload"), uploads);
    }
}

} // namespace

namespace {

TEST_F(DropboxSync, ADownloadEndingInAnyOtherFailureStopsTheLink)
{
    makeHomeOfA();
    sync(a);
    {
        OpenWallet wallet(a.walletPath, L"secret");
        EXPECT_EQ(wallet.editNotes(visa, L"changed here"), 0u);
    }
    const std::string cloudBefore = cloudBytes();
    const size_t uploads = dropbox.requestCount("/2/files/upload");
    // Codes the client gives for other requests once went on as if Dropbox held no wallet.
    const uint32_t codes[] = {1, 5, 6, 7};
    for (const uint32_t code : codes) {
        SCOPED_TRACE(code);
        // The lambda captures nothing, so the code reaches it through a static, which has to be
        // set before the run begins.
        static uint32_t s_code;
        s_code = code;
        // Only the download is replaced. The other entries still reach the fake server, so the run
        // gets past the account check and fails exactly at the download.
        Sync::DropboxBridgeTable failing(access);
        failing.downloadWallet = [](const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                                    const std::wstring&) { return s_code; };
        Sync::DropboxSyncLocation failingLocation{L"Ann's Dropbox", kAccountId.toStdWString().c_str(), L"",
                                                  L"SLT",           kAccountId.toStdWString().c_str(), failing};
        const RunOutcome outcome = sync(a, failingLocation, 1);
        EXPECT_TRUE(outcome.has(L"An error occurred downloading the wallet from Dropbox.  Please be sure you have an "
                                L"internet connection."))
            << outcome.text();
        EXPECT_EQ(cloudBytes(), cloudBefore);
        EXPECT_EQ(dropbox.requestCount("/2/files/upload"), uploads);
    }
}

TEST_F(DropboxSync, LocalOverwritesClearBothRevisionsFirst)
{
    makeHomeOfA();
    sync(a);
    synctesting::RecordingLog log;
    // The step before a sync is called on its own here. In a whole run the upload would record a
    // new revision, and the cleared state could not be seen.
    auto remote = location.createWalletView(a.walletPath, nullptr, synctesting::plainRun(), log);
    DropboxSettings::useFileForTesting(storeOf(a));
    // Makes sure that there is a revision to clear; an empty one from the start would let the
    // check at the end pass for nothing.
    ASSERT_NE(Sync::getLastSyncCloudRev(kAccountId.toStdWString(), L"Home.wlt"), L"");
    // Planted by hand so that the download revision is surely set as well when beforeSync is
    // called.
    Sync::setLastDownloadCloudRev(kAccountId.toStdWString(), L"Home.wlt", L"old");
    Sync::LocalWalletView local(a.walletPath.c_str(), L"local");
    local.setPassword(L"secret");
    Sync::SyncLinkInfo link;
    Sync::LastSyncView lastSync(Sync::TandrelSyncContext::instance(), scratch.file("none.lastsync").c_str(), true);
    EXPECT_TRUE(location.beforeSync(local, *remote, lastSync, 1, link, log));
    EXPECT_EQ(Sync::getLastSyncCloudRev(kAccountId.toStdWString(), L"Home.wlt"), L"");
    EXPECT_EQ(Sync::getLastDownloadCloudRev(kAccountId.toStdWString(), L"Home.wlt"), L"");
}

} // namespace

namespace {

// The shared unpack steps, reached through the Dropbox view: the prompter is asked by the wallet's
// name until the right password comes.
TEST_F(DropboxSync, ACloudPasswordThatDiffersIsAskedFor)
{
    makeHomeOfA();
    sync(a);
    {
        TestWallet withoutPassword(b.walletPath, 13, nullptr);
    }
    // A prompter of its own, because the fixture's already knows "secret" for Home and would never
    // give a wrong answer.
    ScriptedPrompter right;
    right.answers = {L"wrong", L"secret"};
    DropboxSettings::useFileForTesting(storeOf(b));
    const RunOutcome outcome = syncAs(b, location, &right);
    // The first question is not forced. After "wrong" has failed to open the cloud wallet, the
    // second one is, so that a remembered password is not simply tried again.
    EXPECT_EQ(right.forced, (std::vector<bool>{false, true}));
    EXPECT_EQ(outcome.state, 0u) << outcome.text();
    // The three cards of A have arrived, and B's wallet, which had no password, now opens with
    // "secret".
    EXPECT_EQ(contentOf(b.walletPath, L"secret").size(), 3u);
}

TEST_F(DropboxSync, ASyncWithoutTheCredentialTheKeyringCouldNotGiveBackSaysWhy)
{
    makeHomeOfA();
    const DropboxTarget target(access, kAccountId, "", "SLT", "Ann's Dropbox");
    // Stored sealed; the next start finds the keyring locked.
    setTokenSealingForTesting(
        {[](const QString& secret, const QString& account, ErrorObject*) { return account + ":" + secret; },
         [](const QString&, const QString&, ErrorObject* error) {
             *error = ErrorObject(QStringLiteral("SecretSealing"), 1,
                                  {{ErrorObject::localizedDescriptionKey, QStringLiteral("the keyring is locked")}});
             return QString();
         }});
    QByteArray archive;
    {
        QDataStream out(&archive, QIODevice::WriteOnly);
        target.encode(out);
    }
    Sync::TargetClassTable classes;
    addDropboxTargetClass(classes, access);
    QDataStream in(archive);
    const auto loaded = std::dynamic_pointer_cast<DropboxTarget>(Target::decode(in, classes));
    // Reset only after decoding, since that is when the sealed values are opened; an earlier reset
    // would have skipped the simulated locked keyring.
    setTokenSealingForTesting({});
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->userSecret().isEmpty());

    DropboxSettings::useFileForTesting(storeOf(a));
    const RunOutcome outcome = syncAs(a, *loaded->syncLocation(), &prompter);
    EXPECT_NE(outcome.state, 0u);
    // The message is matched in two pieces, before and after the rest of the account name, and the
    // second must contain the keyring's own reason. This follows the error from decoding through
    // the location into the log.
    EXPECT_TRUE(outcome.has(L"Kestrin could not take the sign-in of Ann"))
        << QString::fromStdWString(outcome.text()).toStdString();
    EXPECT_TRUE(outcome.has(L"from the keyring (the keyring is locked). Install a keyring"))
        << QString::fromStdWString(outcome.text()).toStdString();
}

TEST_F(DropboxSync, ALoadedTargetAndItsCopyReachTheStoreItsClassWasAddedWith)
{
    Sync::TargetClassTable classes;
    addDropboxTargetClass(classes, access);
    makeHomeOfA();
    // Opening undoes the sealing by cutting off the account and the colon: for "Dropbox:SLT" that
    // is 7 + 1 characters, which leaves "SLT".
    setTokenSealingForTesting(
        {[](const QString& secret, const QString& account, ErrorObject*) { return account + ":" + secret; },
         [](const QString& sealed, const QString& account, ErrorObject*) { return sealed.mid(account.size() + 1); }});
    QByteArray archive;
    {
        // Made with no access at all: what it reaches after loading is the table's.
        QDataStream out(&archive, QIODevice::WriteOnly);
        DropboxTarget(DropboxAccountAccess(), kAccountId, "", "SLT", "Ann's Dropbox").encode(out);
    }
    QDataStream in(archive);
    const std::shared_ptr<Target> loaded = Target::decode(in, classes);
    setTokenSealingForTesting({});
    ASSERT_TRUE(loaded);
    // The copy is tested in place of the loaded target, so a success shows the access passing from
    // the table to the target and from there to its copy.
    const std::shared_ptr<Target> copy = loaded->copy();

    DropboxSettings::useFileForTesting(storeOf(a));
    const RunOutcome outcome = syncAs(a, *copy->syncLocation(), &prompter);
    EXPECT_EQ(outcome.state, 0u) << QString::fromStdWString(outcome.text()).toStdString();
    EXPECT_TRUE(dropbox.entry("Home.cwlt"));

    // Takes effect because the decoded secret is "SLT" again; with any other value the call would
    // do nothing. The account then has to be gone from the fixture's own store, which shows that
    // the copy reached that store and no other.
    copy->unlinkStoredAccount();
    EXPECT_FALSE(store->load(kAccountId));
}

} // namespace
