/*
 * Runs whole syncs between a wallet at `home` and its partner at `remote`, then judges them by the
 * two files, the log, the delegate's record and the result SyncMain keeps. Tests open wallets in a
 * block of their own, so that the file is closed before the run or the next reader opens it. They
 * then link, queue the answers the user would give, and run. The stored result is 1 for a clean
 * run, 2 for one with warnings and 3 for a failed or cancelled one. The tests of progress and
 * result codes call the calculating functions directly and need no wallet.
 */
#include "sync/run/SyncMain.h"
#include "SyncRunFixture.h"
#include "base/UserDefaults.h"
#include "base/qt/ErrorObject.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "base/testing/ThreadCount.h"
#include "sync/delegate/StepCounter.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/driver/SyncProgress.h"
#include "sync/locations/FolderTarget.h"
#include "sync/log/SyncMessages.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/passwords/SyncPasswordCache.h"
#include "sync/setup/SyncSetup.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

using DBWallet::DDCardRec;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

// Name -> notes of every card of a wallet file.
std::map<std::wstring, std::wstring> cardsOf(const std::wstring& path)
{
    std::map<std::wstring, std::wstring> cards;
    DBWallet::Wallet wallet(0);
    bool created = false;
    // A file that does not open, or has another password than "secret", gives an empty map.
    if (wallet.openFile(path.c_str(), created, 4, 0) || wallet.providePassword(L"secret"))
        return cards;
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            wchar_t name[128] = {}, notes[128] = {};
            card.GetCharField(DDCardRec::NAME, name, 128);
            card.GetCharField(DDCardRec::NOTES, notes, 128);
            (*cards)[name] = notes;
            return 0;
        }
        // The notes are read from the card, so the lister asks for decrypted cards.
        bool wantsDecryptedCards() const override { return true; }
        // A local class cannot use the variables of the function around it, so the map is reached
        // through this pointer. It must be set before forEachCard, because listCard follows it
        // unchecked.
        std::map<std::wstring, std::wstring>* cards = nullptr;
    } lister;
    lister.cards = &cards;
    wallet.forEachCard(lister, true);
    wallet.close();
    return cards;
}

// The card is fetched, decrypted, marked readable, changed and stored, all within one change of
// the wallet. The first code other than 0 ends the work and is passed on to the caller; 0 means
// the new notes were stored.
uint32_t editCard(TestWallet& wallet, uint64_t id, const wchar_t* notes)
{
    return wallet.change([&]() -> uint32_t {
        DDCardRec card;
        if (uint32_t code = wallet.wallet.getCard(id, card))
            return code;
        if (uint32_t code = card.DecryptWith(*wallet.wallet.getCryptor()))
            return code;
        card.setReadable(true);
        if (uint32_t code = card.SetCharField(DDCardRec::NOTES, notes))
            return code;
        return wallet.wallet.updateCard(id, card, true);
    });
}

// Answers 0 when no card has the name; of several cards with the same name, the last one listed
// wins.
uint64_t idOf(TestWallet& wallet, const wchar_t* name)
{
    uint64_t found = 0;
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            wchar_t cardName[128] = {};
            card.GetCharField(DDCardRec::NAME, cardName, 128);
            if (wanted == cardName)
                *found = card.LongLongFieldValue(DDCardRec::CARD_ID);
            return 0;
        }
        std::wstring wanted;
        uint64_t* found = nullptr;
    } lister;
    lister.wanted = name;
    lister.found = &found;
    wallet.wallet.forEachCard(lister, false);
    return found;
}

// The id of the category holding a category of a wallet file; 0 at the top level or when not found.
uint64_t parentOf(const std::wstring& path, uint64_t categoryId)
{
    DBWallet::Wallet wallet(0);
    bool created = false;
    uint64_t parent = 0;
    // The categories have to be loaded before one can be looked up by its id.
    if (wallet.openFile(path.c_str(), created, 4, 0) || wallet.providePassword(L"secret") || wallet.loadCategories())
        return parent;
    DBWallet::Category* category = nullptr;
    // A category at the top level has no parent, so `parent` keeps its 0. The id is copied out
    // before the wallet closes.
    if (wallet.getCategory(categoryId, category) == 0 && category && category->getParent())
        parent = category->getParent()->getId();
    wallet.close();
    return parent;
}

using runtest::readLog;

// Tests look for the beginning of a message only, so they do not depend on the rest of its text.
QString messageText(uint32_t number, int length = 24)
{
    return QString::fromStdWString(Sync::getSyncMessageText(number)).left(length);
}

class SyncMainTest : public runtest::SyncRunTest {};

} // namespace

// Three runs follow one pair of wallets: the first copies the wallet out, the second merges
// separate edits and one conflict, and the third must find nothing to do. Each card is named for
// what happens to it, while Visa is edited on both sides to force the conflict.
TEST_F(SyncMainTest, TwoWalletsEditedApartEndEqual)
{
    uint64_t bank = 0, cards = 0, gold = 0;
    {
        TestWallet wallet(home);
        bank = wallet.addCategory(L"Bank");
        cards = wallet.addCategory(L"Cards", bank);
        gold = wallet.addCategory(L"Gold", cards);
        for (const wchar_t* name :
             {L"Visa", L"Amex", L"Keep", L"Local gone", L"Remote gone", L"Local edit", L"Remote edit"})
            wallet.addCard(name, cards, L"first");
    }
    knowPassword();
    link();

    // Run 1: the location has no wallet yet; the user agrees to copy it out.
    TestSyncDelegate delegate;
    delegate.createAnswers = {true};
    EXPECT_FALSE(SyncMain::lastSyncDateTime().isValid()) << "no run yet";
    // Taken just before the run, so the stored date can be checked between this moment and the one
    // after the run.
    const QDateTime started = QDateTime::currentDateTime();
    run(&delegate);
    EXPECT_TRUE(delegate.passwordQuestions.empty());
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
    // The date the run stored, read back as the run wrote it.
    EXPECT_GE(SyncMain::lastSyncDateTime(), started);
    EXPECT_LE(SyncMain::lastSyncDateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(cardsOf(remote), cardsOf(home));
    // The last-sync copy is the state both sides shared after the run. The later merge needs it to
    // tell a card deleted on one side from a card added on the other.
    const std::filesystem::path lastSync =
        QString::fromStdWString(Sync::makeSyncDataFolder(target->syncDataFolderName().toStdWString()) +
                                L"/Home.wlt.lastsync")
            .toStdString();
    EXPECT_TRUE(std::filesystem::exists(lastSync));
    EXPECT_TRUE(target->syncDataFolderName().startsWith(QStringLiteral("Folder-")));
    const QString firstLog = readLog();
    for (uint32_t number : {53u, 54u, 117u, 122u, 57u})
        EXPECT_TRUE(firstLog.contains(messageText(number, 12))) << number;
    EXPECT_EQ(delegate.progress.front(), 0);
    EXPECT_EQ(delegate.progress.back(), 100);

    // Both sides are edited apart.
    {
        TestWallet wallet(home);
        // The wallet exists by now, so it needs its password before its cards are changed; the new
        // wallet above did not.
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(L"Local new", 0, L"l");
        ASSERT_EQ(wallet.wallet.deleteCard(idOf(wallet, L"Local gone"), 1, 0), 0u);
        ASSERT_EQ(editCard(wallet, idOf(wallet, L"Local edit"), L"changed here"), 0u);
        ASSERT_EQ(editCard(wallet, idOf(wallet, L"Visa"), L"local visa"), 0u);
        // "Gold" moves from "Cards" up to "Bank".
        ASSERT_EQ(wallet.change([&]() -> uint32_t {
            DBWallet::Category *moved = nullptr, *target = nullptr;
            if (uint32_t code = wallet.wallet.getCategory(gold, moved))
                return code;
            if (uint32_t code = wallet.wallet.getCategory(bank, target))
                return code;
            // The category leaves its old list before it joins the new parent, so that it never
            // hangs in two places. saveCategories then writes the tree to the file.
            moved->getOwnerList()->unlink(moved);
            target->addChild(moved);
            return wallet.wallet.saveCategories();
        }),
                  0u);
    }
    // The sides must differ before the run: Gold is under Bank at home and still under Cards at
    // the location. Otherwise the check after the run would prove nothing.
    ASSERT_EQ(parentOf(home, gold), bank);
    ASSERT_EQ(parentOf(remote, gold), cards);
    {
        TestWallet wallet(remote);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(L"Remote new", 0, L"r");
        ASSERT_EQ(wallet.wallet.deleteCard(idOf(wallet, L"Remote gone"), 1, 0), 0u);
        ASSERT_EQ(editCard(wallet, idOf(wallet, L"Remote edit"), L"changed there"), 0u);
        ASSERT_EQ(editCard(wallet, idOf(wallet, L"Visa"), L"remote visa"), 0u);
    }
    TestSyncDelegate second;
    run(&second);
    const auto merged = cardsOf(home);
    EXPECT_EQ(cardsOf(remote), merged);
    EXPECT_EQ(merged.count(L"Local new"), 1u);
    EXPECT_EQ(merged.count(L"Remote new"), 1u);
    EXPECT_EQ(merged.count(L"Local gone"), 0u);
    EXPECT_EQ(merged.count(L"Remote gone"), 0u);
    EXPECT_EQ(merged.at(L"Local edit"), L"changed here");
    EXPECT_EQ(merged.at(L"Remote edit"), L"changed there");
    // Seven cards at the start, less two deleted, plus two added, make seven. The eighth is the
    // second version of Visa, kept because both sides had edited it.
    EXPECT_EQ(merged.size(), 8u);
    EXPECT_EQ(parentOf(home, gold), bank);
    EXPECT_EQ(parentOf(remote, gold), bank);
    const QString secondLog = readLog();
    const QString conflict = QStringLiteral("was changed on both sides");
    EXPECT_TRUE(secondLog.contains(conflict));
    // The newest run stands first in the log.
    EXPECT_LT(secondLog.indexOf(conflict), secondLog.indexOf(messageText(117, 20)));
    // The conflict is a warning.
    EXPECT_EQ(SyncMain::lastSyncResult(), 2);

    // Run 3 changes nothing.
    run(nullptr);
    EXPECT_EQ(cardsOf(home), merged);
    const QString neither =
        QString::fromStdWString(Sync::resourceText(Sync::IDS_SYNCLOG_NEITHERSIDECHANGEDBYSYNC)).left(16);
    // The newest run stands first, so the log is cut at the second run's conflict line and the
    // text is looked for above it.
    EXPECT_TRUE(readLog().left(readLog().indexOf(conflict)).contains(neither));
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
}

// Two ways a link can end without a sync: refused by the user, it is switched off for good; failed
// because the location is gone, it stays for the next run.
TEST_F(SyncMainTest, AWalletTheUserWillNotCreateIsSwitchedOffAndAFailedLinkKept)
{
    // Only the location has the wallet: the two-way link asks, the user says no.
    {
        TestWallet wallet(remote);
    }
    link();
    TestSyncDelegate delegate;
    run(&delegate);
    EXPECT_EQ(delegate.createQuestions.size(), 1u);
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    EXPECT_TRUE(setup->walletTargetLinks().getAll().empty());
    // A fresh set-up loaded from storage shows that the refusal was saved. The location itself is
    // still listed; only its entry for this wallet is gone.
    SyncSetup stored{runtest::folderKinds().targetClasses};
    stored.load();
    ASSERT_EQ(stored.targetLinksArray().size(), 1u);
    EXPECT_TRUE(stored.targetLinksArray()[0]->walletDirectionArray.empty());

    // A location that cannot be reached fails the link for this run only.
    {
        TestWallet wallet(home);
    }
    // Deleting the folder makes the location unreachable while the link to it can still be made.
    std::filesystem::remove_all(scratch.path() / "R");
    link(1);
    run(&delegate);
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    ASSERT_EQ(setup->walletTargetLinks().getAll().size(), 1u);
    EXPECT_EQ(setup->walletTargetLinks().getAll()[0].direction, 1);
}

// No link is made, so the run has no work. It counts as failed, yet the bar is still taken to 100.
TEST_F(SyncMainTest, NothingToSyncFails)
{
    TestSyncDelegate delegate;
    run(&delegate);
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    EXPECT_TRUE(readLog().contains(QStringLiteral("Nothing to sync.")));
    EXPECT_EQ(delegate.progress.back(), 100);
}

TEST_F(SyncMainTest, ADelegateThatAsksToStopCancelsTheRun)
{
    {
        TestWallet wallet(home);
    }
    link();
    // Answers "stop" from the progress thread; the question waits until the thread has answered,
    // so the run sees the request while its link is still going.
    struct StoppingDelegate : TestSyncDelegate {
        // Returning true asks the run to stop. The base class is still called so that the
        // percentages are recorded.
        bool reportProgress(int percent) override
        {
            TestSyncDelegate::reportProgress(percent);
            // The run's own first report is the 0 before the thread starts.
            if (++calls >= 2)
                ticked = true;
            return true;
        }
        // Both are atomic because the progress thread writes them while the thread that asks the
        // question reads.
        std::atomic<int> calls{0};
        std::atomic<bool> ticked{false};
    } delegate;
    delegate.whileAsking = [&delegate] {
        // Waits at most 2000 times 10 ms, about 20 seconds, so a progress thread that never
        // reports fails the test instead of hanging it.
        for (int wait = 0; wait < 2000 && !delegate.ticked; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    delegate.createAnswers = {true};
    run(&delegate);
    EXPECT_TRUE(delegate.ticked);
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    EXPECT_TRUE(readLog().contains(messageText(125, 30)));
}

// A process may fork after a run (the crash-safety tests do): a thread of the run still ending
// could be caught holding a lock that the child then waits on forever.
TEST_F(SyncMainTest, ARunLeavesNoThreadBehind)
{
    {
        TestWallet wallet(home);
    }
    link();
    // Counted before the run starts any thread of its own, so an equal count afterwards means that
    // all of them have ended.
    const size_t before = kestrintesting::threadsOfThisProcess();
    TestSyncDelegate delegate;
    delegate.createAnswers = {true};
    run(&delegate);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
    EXPECT_EQ(kestrintesting::threadsOfThisProcess(), before);
}

// Finished steps fill the first half of the bar: one of three gives 1 * 50 / 3 = 16. Between steps
// each call creeps up by one, but stops at 31, short of the 33 that two finished steps stand for.
TEST(SyncProgress, StepsAndTheBar)
{
    Sync::StepCounter steps;
    steps.total = 3;
    // The first step creeps from 0.
    EXPECT_EQ(Sync::nextProgressValue(steps), 1);
    steps.done = 1;
    EXPECT_EQ(Sync::nextProgressValue(steps), 16);
    for (int expected = 17; expected <= 31; ++expected)
        EXPECT_EQ(Sync::nextProgressValue(steps), expected);
    EXPECT_EQ(Sync::nextProgressValue(steps), 31);
    steps.done = 2;
    // The second finished step moves the bar on by one from 31, not straight to 33. A pause then
    // holds it where it is until the pause is lifted.
    EXPECT_EQ(Sync::nextProgressValue(steps), 32);
    steps.paused = true;
    EXPECT_EQ(Sync::nextProgressValue(steps), 32);
    steps.paused = false;
    EXPECT_EQ(Sync::nextProgressValue(steps), 33);
    // More steps done than the total still gives no more than 50.
    steps.done = 4;
    EXPECT_EQ(Sync::nextProgressValue(steps), 50);

    // With 60 steps one step is worth less than one percent, so 30 * 50 / 60 = 25 has no room to
    // creep and the second call gives 25 again.
    Sync::StepCounter many;
    many.total = 60;
    many.done = 30;
    EXPECT_EQ(Sync::nextProgressValue(many), 25);
    EXPECT_EQ(Sync::nextProgressValue(many), 25);
    // A counter with no total set gives 0 rather than dividing by it.
    Sync::StepCounter none;
    EXPECT_EQ(Sync::nextProgressValue(none), 0);
}

// The five links mix directions, a wallet that occurs several times and another kind of location.
// Setting the last link's state to 1 takes one step away, from 4 to 3. An empty list still counts
// as one step.
TEST(SyncProgress, StepCount)
{
    Sync::SyncLinkList links(5);
    auto at = [&](int index) -> Sync::SyncLinkInfo& { return *std::next(links.begin(), index); };
    at(0).direction = 2;
    at(1).direction = 0, at(1).walletPath = L"/w/A.wlt";
    at(2).direction = 0, at(2).walletPath = L"/w/A.wlt";
    at(3).direction = 3;
    at(4).direction = 0, at(4).walletPath = L"/w/A.wlt", at(4).kind = 3, at(4).location = L"phone";
    EXPECT_EQ(Sync::countSyncSteps(links), 4);
    at(4).state = 1;
    EXPECT_EQ(Sync::countSyncSteps(links), 3);
    EXPECT_EQ(Sync::countSyncSteps({}), 1);
}

// An error, a cancel or an exception each make the run failed, whether or not there was a warning.
// A warning alone gives a finish with messages, and nothing at all gives success.
TEST(SyncProgress, ResultCodes)
{
    struct Case {
        bool warning, error, cancelled, exception;
        SyncResult result;
    };
    constexpr SyncResult ok = SyncResult::Succeeded, messages = SyncResult::FinishedWithMessages,
                         failed = SyncResult::Failed;
    const Case cases[] = {
        {false, false, false, false, ok},   {true, false, false, false, messages}, {false, true, false, false, failed},
        {true, true, false, false, failed}, {true, false, true, false, failed},    {false, false, true, false, failed},
        {true, false, false, true, failed}, {false, false, false, true, failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sync::syncResultCode(c.warning, c.error, c.cancelled, c.exception), c.result)
            << c.warning << c.error << c.cancelled << c.exception;
}

TEST(SyncMainValues, LogPathSoftwareUpdateAndFtpFlag)
{
    EXPECT_TRUE(SyncMain::logPath().endsWith(QStringLiteral("/Tandrel/KestrinSyncLog.html")));
    SyncMain::onSoftwareUpdate();
    EXPECT_GT(Sync::TandrelSyncContext::instance().getSoftwareUpdateTime(), 1700000000u);
    // The setting belongs to SyncMain and would outlast this test, so it is switched off again at
    // the end.
    SyncMain::forceFtpTransferTimeout(true);
    EXPECT_TRUE(SyncMain::isFtpTransferTimeoutForced());
    SyncMain::forceFtpTransferTimeout(false);
    EXPECT_FALSE(SyncMain::isFtpTransferTimeoutForced());
}

// A wallet whose name takes 250 of the 255 bytes a name may have syncs as any other: its last-sync
// copy, that copy's identity record and the run's backups get shortened names of their own. Before,
// the last-sync copy's name (259 bytes) could not be made.
TEST_F(SyncMainTest, AWalletWithA250ByteNameSyncsAndTheNamesMadeFromItFit)
{
    // 246 letters and the four characters of ".wlt" make 250 bytes. Adding the nine of ".lastsync"
    // would make 259, over the limit of 255.
    const std::wstring name = std::wstring(246, L'L') + L".wlt";
    home = scratch.file((L"L/" + name).c_str());
    remote = scratch.file((L"R/" + name).c_str());
    {
        TestWallet wallet(home);
        wallet.addCard(L"Visa", 0, L"first");
    }
    knowPassword();
    link();
    TestSyncDelegate delegate;
    delegate.createAnswers = {true};
    run(&delegate);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1) << runtest::newestRun().toStdString();
    // Each side gets a card of its own, so the second run has to write to both wallets and
    // therefore makes backups. With Visa that gives three cards in the end.
    for (const std::wstring& side : {home, remote}) {
        TestWallet wallet(side);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(side == home ? L"Local new" : L"Remote new", 0, L"n");
    }
    run(nullptr);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1) << runtest::newestRun().toStdString();
    EXPECT_EQ(cardsOf(remote), cardsOf(home));
    EXPECT_EQ(cardsOf(home).size(), 3u);

    const std::filesystem::path data =
        runtest::pathOf(Sync::makeSyncDataFolder(target->syncDataFolderName().toStdWString()));
    int lastSync = 0, identities = 0, earlierBases = 0, backups = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(data)) {
        const std::string made = entry.path().filename().string();
        EXPECT_LE(made.size(), 255u) << made;
        // Each comparison adds 0 or 1 to its counter. The identity record does not end in
        // ".lastsync", so it is not counted as a last-sync copy as well.
        lastSync += made.ends_with(".lastsync");
        identities += made.ends_with(".lastsync.identity");
        earlierBases += made.ends_with(".previous");
        backups += made.ends_with(".backup");
    }
    EXPECT_EQ(lastSync, 1);
    EXPECT_EQ(identities, 1);
    EXPECT_EQ(earlierBases, 1) << "the second run moved the copy at the location on from the first's";
    EXPECT_GE(backups, 1) << "the second run changed both sides after backing them up";
}
