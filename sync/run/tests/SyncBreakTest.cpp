// Attacks from outside on what a sync may lose or bring back without a word: a union stopped after
// its commits, homes copied from copies that write under one writer id, a lost sync data folder, and
// a race's warnings.
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/descent/CopyMarks.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/run/model/OlderWriters.h"
#include "sync/testing/KillingPlatform.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "sync/views/LastSyncView.h"
#include "walletdb/Category.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace syncbreak {

using runtest::addCard;
using runtest::Computer;
using runtest::listed;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;

void makeWallet(const std::wstring& path)
{
    TestWallet wallet(path);
    const uint64_t bank = wallet.addCategory(L"Bank");
    for (const wchar_t* name : {L"Visa", L"Amex", L"Doomed"})
        wallet.addCard(name, bank, L"first");
}

void rename(const std::wstring& path, const wchar_t* name, const wchar_t* newName)
{
    TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    const uint64_t id = wallet.cardId(name);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(wallet.change([&]() -> uint32_t {
        DBWallet::DDCardRec card;
        if (const uint32_t code = wallet.wallet.getCard(id, card))
            return code;
        if (const uint32_t code = card.DecryptWith(*wallet.wallet.getCryptor()))
            return code;
        card.setReadable(true);
        if (const uint32_t code = card.SetCharField(DBWallet::DDCardRec::NAME, newName))
            return code;
        return wallet.wallet.updateCard(id, card, true);
    }),
              0u);
}

uint64_t categoryNamed(TestWallet& wallet, const wchar_t* name)
{
    DBWallet::Category* category = nullptr;
    return wallet.wallet.findCategory(name, category) == 0 && category ? category->getId() : 0;
}

// The user moves the card to the category, made when there is none, as the card window's move does.
void move(const std::wstring& path, const wchar_t* name, const wchar_t* from, const wchar_t* to)
{
    TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    const uint64_t source = categoryNamed(wallet, from);
    const uint64_t target = categoryNamed(wallet, to) ? categoryNamed(wallet, to) : wallet.addCategory(to);
    ASSERT_NE(source, 0u);
    ASSERT_NE(target, 0u);
    ASSERT_EQ(wallet.change([&] { return wallet.wallet.moveCard(source, name, target); }), 0u);
}

bool holdsCardIn(const std::wstring& path, const wchar_t* name, const wchar_t* category)
{
    TestWallet wallet(path);
    uint32_t position = 0;
    const uint64_t id = categoryNamed(wallet, category);
    return wallet.wallet.providePassword(L"secret") == 0 && id != 0 &&
           wallet.wallet.findCardByName(name, id, position) == 0;
}

bool holdsCard(const std::wstring& path, const wchar_t* name)
{
    return synctesting::contentOf(path, L"secret").count(name) == 1;
}

// A makes the wallet and the folder's copy; B takes it from the folder.
void startShared(Computer& a, Computer& b)
{
    makeWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
}

// The computer syncs, and its write is then as a version that keeps counts without their marks
// leaves it.
void syncAsCountsOnlyVersion(Computer& computer)
{
    const std::vector<uint8_t> before = syncmodel::settingsSectionOf(fs::path(computer.copy), L"secret");
    ASSERT_EQ(computer.sync(), SyncResult::Succeeded);
    syncmodel::writeAsCountsOnlyVersion(fs::path(computer.copy), L"secret", before);
}

// Cards the user deleted may come back only under a warning: the run that took them says it ended
// with messages, and `why`, when given, is among them.
void expectBackOnlyWithWarning(SyncResult taken, const std::wstring& home,
                               std::initializer_list<const wchar_t*> deleted, const wchar_t* why = nullptr)
{
    const QString log = runtest::newestRun();
    for (const wchar_t* name : deleted) {
        if (!holdsCard(home, name))
            continue;
        EXPECT_NE(taken, SyncResult::Succeeded)
            << QString::fromWCharArray(name).toStdString() << ", deleted, is back with no warning\n"
            << listed(synctesting::contentOf(home, L"secret")) << log.toStdString();
        if (why)
            EXPECT_TRUE(runtest::logTells(log, why)) << log.toStdString();
        return;
    }
}

// A and B in step on replicas of their own, A synced once more; A2 is where A's home folder goes.
class CopiedHomeUnderAFreshId : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startShared(a, b));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    }

    // A adds Bike, never synced, and its home is copied to each copy (A2 unless named); A then
    // deletes Bike and uploads.
    void copyHomeHoldingADeletedCard(std::initializer_list<Computer*> copies)
    {
        ASSERT_NO_FATAL_FAILURE(addCard(a.home, L"Bike"));
        for (Computer* copy : copies)
            runtest::copyHome(a, *copy);
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Bike"));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    }
    void copyHomeHoldingADeletedCard() { copyHomeHoldingADeletedCard({&a2}); }

    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, a2{scratch.path(), "A2"};
};

// The wallet's list of ids taken in place of others ("KCF1", after the marks below the counts,
// stored with its newest mark) made `count` pairs long, built byte by byte: `first` + i taken in
// place of `first` + 0x100 + i.
void listFreshWriters(const std::wstring& path, uint64_t first, size_t count)
{
    const std::vector<uint8_t> bytes = syncmodel::settingsSectionOf(fs::path(runtest::pathOf(path)), L"secret");
    const Sync::CopyMarks marks = Sync::CopyMarks::fromBytes(bytes.data(), bytes.size());
    ASSERT_NE(marks.newest(), 0u);
    std::vector<uint8_t> section = marks.toBytes();
    // The list goes where the write's own list was: before its commit count and its cards' digests.
    std::vector<uint8_t> newest(8);
    for (int i = 0; i < 8; ++i)
        newest[i] = static_cast<uint8_t>(marks.newest() >> (8 * i));
    std::vector<uint8_t> after = {'K', 'C', 'N', '1'};
    after.insert(after.end(), newest.begin(), newest.end());
    const std::vector<uint8_t> own = marks.fresh().toBytes(marks.newest());
    auto at = own.empty() ? std::search(section.begin(), section.end(), after.begin(), after.end())
                          : std::search(section.begin(), section.end(), own.begin(), own.end());
    at = section.erase(at, at + static_cast<std::ptrdiff_t>(own.size()));
    std::vector<uint8_t> list = {'K', 'C', 'F', '1'};
    list.insert(list.end(), newest.begin(), newest.end());
    list.insert(list.end(), {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)});
    for (size_t n = 0; n < count; ++n)
        for (const uint64_t id : {first + n, first + 0x100 + n})
            for (int i = 0; i < 8; ++i)
                list.push_back(static_cast<uint8_t>(id >> (8 * i)));
    section.insert(at, list.begin(), list.end());
    {
        TestWallet wallet(path);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        ASSERT_EQ(wallet.change([&] {
            return wallet.wallet.writeSettingsSection(section.data(), static_cast<uint32_t>(section.size()));
        }),
                  0u);
    }
    const std::vector<uint8_t> stored = syncmodel::settingsSectionOf(fs::path(runtest::pathOf(path)), L"secret");
    ASSERT_EQ(Sync::CopyMarks::fromBytes(stored.data(), stored.size()).fresh().pairs().size(), count);
}

} // namespace

// B's home copied to B2; B2 adds Bike and its home is copied to B3; B2 deletes Bike before any sync.
// B3 uploads Bike under the writer id all three share; B2 takes it. B2's user deleted Bike: it may
// come back only with a line saying why.
TEST(CopiedHomeOfACopy, ACardDeletedAfterItsHomeWasCopiedComesBackOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"}, b3{scratch.path(), "B3"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(addCard(b2.home, L"Bike"));
    runtest::copyHome(b2, b3);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b2.home, L"Bike"));
    EXPECT_NE(b2.sync(), SyncResult::Failed);
    ASSERT_EQ(b3.sync(), SyncResult::Succeeded);
    ASSERT_TRUE(holdsCard(b3.copy, L"Bike"));
    runtest::carry(b3, b2);
    const SyncResult taken = b2.sync();
    expectBackOnlyWithWarning(taken, b2.home, {L"Bike"});
}

// A and B in step; B renames Visa, its home is copied to B2, and B's user sets the name back. B2
// uploads the rename under the writer id both share; B takes it. B's set-back may be replaced only
// with a line saying why.
TEST(CopiedHome, ANameSetBackIsReplacedOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa", L"Visa card"));
    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa card", L"Visa"));
    EXPECT_NE(b.sync(), SyncResult::Failed);
    runtest::carry(a, b2);
    ASSERT_EQ(b2.sync(), SyncResult::Succeeded);
    runtest::carry(b2, b);
    const SyncResult taken = b.sync();
    const QString log = runtest::newestRun();
    if (!holdsCard(b.home, L"Visa")) {
        EXPECT_NE(taken, SyncResult::Succeeded)
            << "B's set-back name is replaced with no warning\n"
            << listed(synctesting::contentOf(b.home, L"secret")) << log.toStdString();
        EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERSHARED)) << log.toStdString();
    }
}

// The same, B syncing its set-back before B2 uploads: B's set-back (a save, the values of the last
// sync) and B2's rename are each kept, under the shared writer's warning.
TEST(CopiedHome, ANameSetBackIsKeptBesideTheCopysRename)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa", L"Visa card"));
    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa card", L"Visa"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    // B2's replica never held B's upload: the service keeps B2's in its place.
    runtest::carry(a, b2);
    ASSERT_EQ(b2.sync(), SyncResult::Succeeded);
    runtest::carry(b2, b);
    const SyncResult taken = b.sync();
    const QString log = runtest::newestRun();
    const auto content = synctesting::contentOf(b.home, L"secret");
    EXPECT_EQ(content.count(L"Visa"), 1u) << listed(content) << log.toStdString();
    EXPECT_EQ(content.count(L"Visa card"), 1u) << listed(content) << log.toStdString();
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERSHARED)) << log.toStdString();
}

// The same set-back in a card B changed otherwise too (its notes): the card is not as the last sync
// left it, yet its name may be a value set back. B2 uploads its rename first; B keeps both names.
TEST(CopiedHome, ANameSetBackInACardChangedOtherwiseIsKeptBesideTheCopysRename)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa", L"Visa card"));
    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa card", L"Visa"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"second"));
    runtest::carry(a, b2);
    ASSERT_EQ(b2.sync(), SyncResult::Succeeded);
    runtest::carry(b2, b);
    const SyncResult taken = b.sync();
    const QString log = runtest::newestRun();
    const auto content = synctesting::contentOf(b.home, L"secret");
    ASSERT_EQ(content.count(L"Visa"), 1u) << listed(content) << log.toStdString();
    EXPECT_EQ(content.at(L"Visa").second, L"second");
    EXPECT_EQ(content.count(L"Visa card"), 1u) << listed(content) << log.toStdString();
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERSHARED)) << log.toStdString();
}

// The same with a move: B moves Visa to another category and back, which leaves every value as the
// last sync had it. B2 uploads its move first; B keeps Visa where its user put it back, and B2's move
// beside it, under the shared writer's warning.
TEST(CopiedHome, ACardMovedBackIsKeptBesideTheCopysMove)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(move(b.home, L"Visa", L"Bank", L"Mail"));
    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(move(b.home, L"Visa", L"Mail", L"Bank"));
    EXPECT_NE(b.sync(), SyncResult::Failed);
    runtest::carry(a, b2);
    ASSERT_EQ(b2.sync(), SyncResult::Succeeded);
    runtest::carry(b2, b);
    const SyncResult taken = b.sync();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(holdsCardIn(b.home, L"Visa", L"Bank"))
        << listed(synctesting::contentOf(b.home, L"secret")) << log.toStdString();
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERSHARED)) << log.toStdString();
}

// B moves Visa away and syncs; its home is copied to B2 after that sync, and B2's user moves Visa back
// and edits Amex. B2's replica still holds A's older file, which B2's wallet took before: that file is
// the base of B2's merge, and Visa there is where B2 put it back. B then takes B2's upload: the move
// back is the copy's user's last edit, and B keeps it (beside its own, under the shared writer's
// warning).
TEST(CopiedHome, AMoveBackAfterTheOriginalSyncedItsMoveIsKept)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_NO_FATAL_FAILURE(move(b.home, L"Visa", L"Bank", L"Mail"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(move(b2.home, L"Visa", L"Mail", L"Bank"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b2.home, L"Amex", L"second"));
    runtest::carry(a, b2);
    ASSERT_EQ(b2.sync(), SyncResult::Succeeded);
    runtest::carry(b2, b);
    const SyncResult taken = b.sync();
    const QString log = runtest::newestRun();
    const auto content = synctesting::contentOf(b.home, L"secret");
    EXPECT_TRUE(holdsCardIn(b.home, L"Visa", L"Bank")) << "the copy's move back is lost\n"
                                                       << listed(content) << log.toStdString();
    ASSERT_EQ(content.count(L"Amex"), 1u) << listed(content);
    EXPECT_EQ(content.at(L"Amex").second, L"second");
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERSHARED)) << log.toStdString();
}

std::string bytesOf(const std::wstring& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A name set back is a save the values do not show: the sync after it carries the card's record to
// the location once, and the sync after that finds both sides alike and writes neither file.
TEST(SetBack, TheSaveGoesOverOnceAndTheNextSyncWritesNeitherFile)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa", L"Visa card"));
    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa card", L"Visa"));
    const std::string copyBefore = bytesOf(b.copy);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    EXPECT_NE(bytesOf(b.copy), copyBefore) << "the save did not go over";
    const std::string wallet = bytesOf(b.home), copy = bytesOf(b.copy);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    EXPECT_EQ(bytesOf(b.home), wallet) << "the wallet was written again";
    EXPECT_EQ(bytesOf(b.copy), copy) << "the location's copy was written again";
    EXPECT_EQ(synctesting::contentOf(b.copy, L"secret"), synctesting::contentOf(a.home, L"secret"));
}

// A and B in step; B deletes Doomed and uploads, A deletes Amex, and A's sync data folder is lost
// before the service carries B's upload over. The copy holds a write A's wallet took, since written
// over: with no record of it, the union brings both cards back, and only with a line saying why.
TEST(LostSyncData, AUnionOverACopyBothHadSaysTheRecordWasLost)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Doomed"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Amex"));
    fs::remove_all(a.identity().parent_path());
    runtest::carry(b, a);
    const SyncResult taken = a.sync();
    expectBackOnlyWithWarning(taken, a.home, {L"Doomed", L"Amex"}, Sync::IDS_SYNCLOG_DESCENTNOTRECORDED);
}

// B's home copied to B2 while B holds Bike, never synced; B deletes it and uploads under the writer id
// both share; a version that keeps only marks then writes the folder, wiping the counts that showed
// B's write. B2 puts Bike back there: only with a line saying that no check could tell.
TEST(CopiedHomeBehindAnOlderWriter, ACardTheOriginalDeletedComesBackOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));

    ASSERT_NO_FATAL_FAILURE(addCard(b.home, L"Bike"));
    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Bike"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Amex", L"edited by an older version"));
    syncmodel::writeAsMarksOnlyVersion(fs::path(a.copy), L"secret");
    runtest::carry(a, b2);
    const SyncResult taken = b2.sync();
    expectBackOnlyWithWarning(taken, b2.copy, {L"Bike"}, Sync::IDS_SYNCLOG_WRITERUNCHECKEDADDED);
}

// B edits Visa and its home is copied to B2, whose user deletes Visa, the edit seen; a version that
// keeps only marks writes B2's upload, wiping the counts that showed B2's write under the writer id
// both share. B's edit keeps Visa against that deletion: only with a line saying that no check could
// tell.
TEST(CopiedHomeBehindAnOlderWriter, ACardTheCopyDeletedAfterTheOriginalsEditComesBackOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));

    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b2.home, L"Visa"));
    ASSERT_EQ(b2.sync(), SyncResult::Succeeded);
    syncmodel::writeAsMarksOnlyVersion(fs::path(b2.copy), L"secret");
    runtest::carry(b2, b);
    const SyncResult taken = b.sync();
    expectBackOnlyWithWarning(taken, b.home, {L"Visa"}, Sync::IDS_SYNCLOG_WRITERUNCHECKEDKEPT);
}

// B adds Bike, never synced, and its home is copied to B2, whose user deletes it. B, of a version that
// keeps only marks, uploads Bike, wiping the counts that showed its write under the writer id both
// share. B2 takes Bike as another computer's new card: only with a line saying that no check could
// tell.
TEST(CopiedHomeBehindAnOlderWriter, ACardTheCopyDeletedComesBackFromTheOriginalOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));

    ASSERT_NO_FATAL_FAILURE(addCard(b.home, L"Bike"));
    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b2.home, L"Bike"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    syncmodel::writeAsMarksOnlyVersion(fs::path(b.copy), L"secret");
    runtest::carry(b, b2);
    const SyncResult taken = b2.sync();
    ASSERT_TRUE(holdsCard(b2.home, L"Bike"));
    expectBackOnlyWithWarning(taken, b2.home, {L"Bike"}, Sync::IDS_SYNCLOG_WRITERUNCHECKEDTAKEN);
}

// B, of a version that keeps counts without their marks, uploads an edit; A adds Bike, never synced,
// its home is copied to A2, and A deletes Bike and uploads an edit, which the service drops for B's.
// Meeting its own writer's count there below its last, its mark unknown, A writes under an id of its
// own from then on. B writes again; A2, to which the counts show nothing of A's, uploads Bike under
// the id A left. A takes Bike back: only with a line saying that no check could tell.
TEST(CopiedHomeBehindAnOlderWriter, ACardTheOriginalDeletedComesBackUnderItsFormerIdOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, a2{scratch.path(), "A2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    const auto writeAsOlderVersion = [&](const wchar_t* card) {
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, card, L"edited by an older version"));
        ASSERT_NO_FATAL_FAILURE(syncAsCountsOnlyVersion(b));
    };

    ASSERT_NO_FATAL_FAILURE(writeAsOlderVersion(L"Visa"));
    ASSERT_NO_FATAL_FAILURE(addCard(a.home, L"Bike"));
    runtest::copyHome(a, a2);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Bike"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    ASSERT_TRUE(runtest::logTells(runtest::newestRun(), Sync::IDS_SYNCLOG_WRITERSHARED));
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(writeAsOlderVersion(L"Doomed"));
    runtest::carry(b, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    ASSERT_FALSE(runtest::logTells(runtest::newestRun(), Sync::IDS_SYNCLOG_WRITERSHARED));
    ASSERT_TRUE(holdsCard(a2.copy, L"Bike"));
    runtest::carry(a2, a);
    const SyncResult taken = a.sync();
    ASSERT_TRUE(holdsCard(a.home, L"Bike"));
    expectBackOnlyWithWarning(taken, a.home, {L"Bike"}, Sync::IDS_SYNCLOG_WRITERUNCHECKEDTAKEN);
}

// As above, but no older version writes after A takes its own id: A2's upload of Bike under the id A
// left is counted and marked, a write of that id's that A never made. A takes Bike back only with a
// line saying that a copied folder wrote under the id it left.
TEST(CopiedHomeUnderAFormerId, ACardTheOriginalDeletedComesBackOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, a2{scratch.path(), "A2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited by an older version"));
    ASSERT_NO_FATAL_FAILURE(syncAsCountsOnlyVersion(b));

    ASSERT_NO_FATAL_FAILURE(addCard(a.home, L"Bike"));
    runtest::copyHome(a, a2);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Bike"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    ASSERT_TRUE(runtest::logTells(runtest::newestRun(), Sync::IDS_SYNCLOG_WRITERSHARED));
    runtest::carry(a, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    ASSERT_TRUE(holdsCard(a2.copy, L"Bike"));
    runtest::carry(a2, a);
    const SyncResult taken = a.sync();
    ASSERT_TRUE(holdsCard(a.home, L"Bike"));
    expectBackOnlyWithWarning(taken, a.home, {L"Bike"}, Sync::IDS_SYNCLOG_FORMERWRITERADDED);
}

// A adds Bike, never synced, and its home is copied to A2; A deletes Bike and uploads. A2, meeting
// its writer's count there set by a write its wallet does not hold, takes an id of its own and
// uploads Bike under it. A takes Bike back only with a line saying that a copied folder wrote it.
TEST_F(CopiedHomeUnderAFreshId, ACardTheOriginalDeletedComesBackOnlyWithAWarning)
{
    ASSERT_NO_FATAL_FAILURE(copyHomeHoldingADeletedCard());
    runtest::carry(a, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    ASSERT_TRUE(runtest::logTells(runtest::newestRun(), Sync::IDS_SYNCLOG_WRITERSHARED));
    ASSERT_NE(runtest::writerOf(a2), runtest::writerOf(a));
    ASSERT_TRUE(holdsCard(a2.copy, L"Bike"));
    runtest::carry(a2, a);
    const SyncResult taken = a.sync();
    ASSERT_TRUE(holdsCard(a.home, L"Bike"));
    expectBackOnlyWithWarning(taken, a.home, {L"Bike"}, Sync::IDS_SYNCLOG_FORMERWRITERADDED);
}

// As above, but A2 meets A's write in a third computer's upload: B took A's upload and edited Visa.
TEST_F(CopiedHomeUnderAFreshId, ACardTheOriginalDeletedComesBackThroughAThirdComputerOnlyWithAWarning)
{
    ASSERT_NO_FATAL_FAILURE(copyHomeHoldingADeletedCard());
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::carry(b, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    ASSERT_TRUE(runtest::logTells(runtest::newestRun(), Sync::IDS_SYNCLOG_WRITERSHARED));
    ASSERT_NE(runtest::writerOf(a2), runtest::writerOf(a));
    runtest::carry(a2, a);
    const SyncResult taken = a.sync();
    ASSERT_TRUE(holdsCard(a.home, L"Bike"));
    expectBackOnlyWithWarning(taken, a.home, {L"Bike"}, Sync::IDS_SYNCLOG_FORMERWRITERADDED);
}

// A and A2 each upload to their own replica under the writer id both share: A without Bike, which it
// deleted, A2 with it. The service keeps A's; A2 takes an id of its own and uploads Bike again.
TEST_F(CopiedHomeUnderAFreshId, ACardTheOriginalDeletedComesBackAfterARaceOnlyWithAWarning)
{
    ASSERT_NO_FATAL_FAILURE(copyHomeHoldingADeletedCard());
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a2.home, L"Visa", L"edited on A2"));
    ASSERT_EQ(a2.sync(), SyncResult::Succeeded);
    runtest::carry(a, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    ASSERT_TRUE(runtest::logTells(runtest::newestRun(), Sync::IDS_SYNCLOG_WRITERSHARED));
    ASSERT_NE(runtest::writerOf(a2), runtest::writerOf(a));
    runtest::carry(a2, a);
    const SyncResult taken = a.sync();
    ASSERT_TRUE(holdsCard(a.home, L"Bike"));
    expectBackOnlyWithWarning(taken, a.home, {L"Bike"}, Sync::IDS_SYNCLOG_FORMERWRITERADDED);
}

// As the first above, once A merged A2's first write under its new id: A2's next card is its own, and
// A takes it with no line of a copied folder.
TEST_F(CopiedHomeUnderAFreshId, ALaterCardIsTakenWithoutThatLine)
{
    runtest::copyHome(a, a2);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(a, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    ASSERT_NE(runtest::writerOf(a2), runtest::writerOf(a));
    ASSERT_NO_FATAL_FAILURE(addCard(a2.home, L"Bike"));
    ASSERT_EQ(a2.sync(), SyncResult::Succeeded);
    runtest::carry(a2, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    ASSERT_TRUE(runtest::logTells(runtest::newestRun(), Sync::IDS_SYNCLOG_FORMERWRITERADDED));

    ASSERT_NO_FATAL_FAILURE(addCard(a2.home, L"Boat"));
    runtest::carry(a, a2);
    ASSERT_EQ(a2.sync(), SyncResult::Succeeded);
    runtest::carry(a2, a);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(holdsCard(a.home, L"Boat")) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_FORMERWRITERADDED)) << log.toStdString();
}

// A's home is copied to A2 and to A3 while A holds Bike, never synced; A deletes Bike. A2 uploads it
// under an id of its own and A takes it back (warned); A deletes it again. A3, edited since the copy,
// then finds the id shared too and uploads Bike under another id: A takes it back only with the line
// again. (Unedited, A3 holds the very state A2's write took, and takes the deletion: CopyOfTakenState.)
TEST_F(CopiedHomeUnderAFreshId, ACardTheOriginalDeletedComesBackFromASecondCopyOnlyWithAWarning)
{
    Computer a3{scratch.path(), "A3"};
    ASSERT_NO_FATAL_FAILURE(copyHomeHoldingADeletedCard({&a2, &a3}));
    runtest::carry(a, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    runtest::carry(a2, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    ASSERT_TRUE(holdsCard(a.home, L"Bike"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Bike"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(runtest::edit(a3.home, L"Visa", L"edited on A3"));
    runtest::carry(a, a3);
    EXPECT_NE(a3.sync(), SyncResult::Failed);
    ASSERT_TRUE(runtest::logTells(runtest::newestRun(), Sync::IDS_SYNCLOG_WRITERSHARED));
    ASSERT_NE(runtest::writerOf(a3), runtest::writerOf(a));
    ASSERT_NE(runtest::writerOf(a3), runtest::writerOf(a2));
    runtest::carry(a3, a);
    const SyncResult taken = a.sync();
    ASSERT_TRUE(holdsCard(a.home, L"Bike"));
    expectBackOnlyWithWarning(taken, a.home, {L"Bike"}, Sync::IDS_SYNCLOG_FORMERWRITERADDED);
}

// As the first above, but A2's first write under its new id reaches A through B, whose version keeps
// the counts without their marks and nothing after them: A takes Bike back only with the line that an
// older version's write hides whether a copied folder wrote.
TEST_F(CopiedHomeUnderAFreshId, ACardTheOriginalDeletedComesBackThroughAnOlderVersionOnlyWithAWarning)
{
    ASSERT_NO_FATAL_FAILURE(copyHomeHoldingADeletedCard());
    runtest::carry(a, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    ASSERT_NE(runtest::writerOf(a2), runtest::writerOf(a));
    runtest::carry(a2, b);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    ASSERT_NO_FATAL_FAILURE(syncAsCountsOnlyVersion(b));
    runtest::carry(b, a);
    const SyncResult taken = a.sync();
    ASSERT_TRUE(holdsCard(a.home, L"Bike"));
    expectBackOnlyWithWarning(taken, a.home, {L"Bike"}, Sync::IDS_SYNCLOG_WRITERUNCHECKEDTAKEN);
}

// A third computer that no home was copied from or to merges A2's first write under its new id with
// a card of A2's: no line of a copied folder of its own.
TEST_F(CopiedHomeUnderAFreshId, AThirdComputerTakesTheCopysCardsWithoutThatLine)
{
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(copyHomeHoldingADeletedCard());
    runtest::carry(a, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    ASSERT_NE(runtest::writerOf(a2), runtest::writerOf(a));
    runtest::carry(a2, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(holdsCard(b.home, L"Bike")) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_FORMERWRITERADDED)) << log.toStdString();
}

// A2's run that takes its new id is killed at each flush and rename, and run again: whatever the kill
// left, A takes Bike back only with the line.
TEST_F(CopiedHomeUnderAFreshId, ACardTheOriginalDeletedComesBackAfterAKilledRunOnlyWithAWarning)
{
    ASSERT_NO_FATAL_FAILURE(copyHomeHoldingADeletedCard());
    runtest::carry(a, a2);
    const fs::path root = scratch.path();
    const runtest::SavedFolders saved({root / "A", root / "A2", runtest::syncDataOf(a), runtest::syncDataOf(a2)},
                                      root / "saved");
    const auto run = [&] { a2.sync(); };
    const uint64_t renamesAndFlushes =
        runtest::runCountingFlushes(run, 0, synctesting::KillingPlatform::Counted::FlushesAndRenames);
    ASSERT_GT(renamesAndFlushes, 2u);
    for (uint64_t n = 1; n <= renamesAndFlushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when =
            "killed at flush or rename " + std::to_string(n) + " of " + std::to_string(renamesAndFlushes);
        ASSERT_NO_FATAL_FAILURE(
            runtest::runKilledAtFlush(run, n, when, synctesting::KillingPlatform::Counted::FlushesAndRenames));
        EXPECT_NE(a2.sync(), SyncResult::Failed) << when;
        ASSERT_TRUE(holdsCard(a2.copy, L"Bike")) << when;
        runtest::carry(a2, a);
        const SyncResult taken = a.sync();
        ASSERT_TRUE(holdsCard(a.home, L"Bike")) << when;
        const QString log = runtest::newestRun();
        EXPECT_NE(taken, SyncResult::Succeeded) << when << "\n" << log.toStdString();
        EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_FORMERWRITERADDED)) << when << "\n" << log.toStdString();
    }
}

// A's run that takes Bike back from A2's first write under its new id is killed at each flush and
// rename: where the kill left Bike in A's wallet, the killed run or the one after it says why.
TEST_F(CopiedHomeUnderAFreshId, TheOriginalsRunKilledAfterItTookTheCardBackStillSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(copyHomeHoldingADeletedCard());
    runtest::carry(a, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    runtest::carry(a2, a);
    const fs::path root = scratch.path();
    const runtest::SavedFolders saved({root / "A", runtest::syncDataOf(a)}, root / "saved");
    const auto run = [&] { a.sync(); };
    const auto counted = synctesting::KillingPlatform::Counted::FlushesAndRenames;
    const uint64_t renamesAndFlushes = runtest::runCountingFlushes(run, 0, counted);
    ASSERT_GT(renamesAndFlushes, 2u);
    uint64_t killsAfterTheTake = 0;
    for (uint64_t n = 1; n <= renamesAndFlushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when =
            "killed at flush or rename " + std::to_string(n) + " of " + std::to_string(renamesAndFlushes);
        const QString before = runtest::readLog();
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when, counted));
        const bool tookItBack = holdsCard(a.home, L"Bike");
        EXPECT_NE(a.sync(), SyncResult::Failed) << when;
        ASSERT_TRUE(holdsCard(a.home, L"Bike")) << when;
        // The runs since the kill stand before the earlier ones, which end the log as they did.
        const QString log = runtest::readLog();
        qsizetype earlier = 0;
        while (earlier < before.size() && earlier < log.size() &&
               log[log.size() - 1 - earlier] == before[before.size() - 1 - earlier])
            ++earlier;
        const QString since = log.left(log.size() - earlier);
        killsAfterTheTake += tookItBack;
        if (tookItBack)
            EXPECT_TRUE(runtest::logTells(since, Sync::IDS_SYNCLOG_FORMERWRITERADDED)) << when << "\n"
                                                                                       << since.toStdString();
    }
    EXPECT_GT(killsAfterTheTake, 0u);
}

// B's wallet lists the 16 ids taken in place of others it met over the years. A2's first write
// under its new id reaches A through B's merge: the pair naming A's id is news to B's wallet and to
// the file B writes, and goes on before B's old ones; A takes Bike back only with the line.
TEST_F(CopiedHomeUnderAFreshId, ACardTheOriginalDeletedComesBackPastAFullListOnlyWithAWarning)
{
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(listFreshWriters(b.home, 0x7100, Sync::FreshWriters::kKept));

    ASSERT_NO_FATAL_FAILURE(copyHomeHoldingADeletedCard());
    runtest::carry(a, a2);
    EXPECT_NE(a2.sync(), SyncResult::Failed);
    ASSERT_NE(runtest::writerOf(a2), runtest::writerOf(a));
    runtest::carry(a2, b);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    EXPECT_NE(b.sync(), SyncResult::Failed);
    runtest::carry(b, a);
    const SyncResult taken = a.sync();
    ASSERT_TRUE(holdsCard(a.home, L"Bike"));
    expectBackOnlyWithWarning(taken, a.home, {L"Bike"}, Sync::IDS_SYNCLOG_FORMERWRITERADDED);
}

// What an older version that keeps the counts wrote shows every write since the last sync, none under
// this computer's writer id: a card it adds is taken with no line of a copied home.
TEST(CopiedHomeBehindAnOlderWriter, ACardAnOlderVersionAddsIsTakenWithoutThatLine)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    ASSERT_NO_FATAL_FAILURE(addCard(b.home, L"Bike"));
    ASSERT_NO_FATAL_FAILURE(syncAsCountsOnlyVersion(b));
    runtest::carry(b, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(holdsCard(a.home, L"Bike")) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERUNCHECKEDTAKEN)) << log.toStdString();
}

// A and B edit Visa apart; B merges A's upload and keeps A's version beside its own as a copy, and a
// version that keeps counts without their marks writes that merge, leaving the list of copies out
// of the file. A, which edited Visa again since, meets the copy as a card of its own holding the
// notes it replaced: only with a line that says so.
TEST(CopyCarriedByAnOlderWriter, AVersionItsSideChangedSinceComesBackOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));

    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(a, b);
    const std::vector<uint8_t> before = syncmodel::settingsSectionOf(fs::path(b.copy), L"secret");
    EXPECT_NE(b.sync(), SyncResult::Failed);
    ASSERT_EQ(synctesting::contentOf(b.copy, L"secret").size(), 4u)
        << listed(synctesting::contentOf(b.copy, L"secret"));
    syncmodel::writeAsCountsOnlyVersion(fs::path(b.copy), L"secret", before);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A again"));
    runtest::carry(b, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPYHOLDSREPLACED))
        << listed(synctesting::contentOf(a.home, L"secret")) << log.toStdString();
}

// A's wallet file is copied to A2 before its first sync; A then deletes Doomed and makes the folder's
// copy. A2's first sync meets a copy of its own wallet's past with no record of what both held:
// Doomed comes back only with a line saying why.
TEST(WalletCopiedBeforeItsFirstSync, ACardTheOriginalDeletedComesBackOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, a2{scratch.path(), "A2"};
    makeWallet(a.home);
    runtest::giveWalletCopy(a, a2);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Doomed"));
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    runtest::carry(a, a2);
    const SyncResult taken = a2.sync();
    expectBackOnlyWithWarning(taken, a2.home, {L"Doomed"}, Sync::IDS_SYNCLOG_FIRSTSYNCSHAREDPAST);
}

// The same copy, whose user deleted every card in it before its first sync: the wallet is empty, but
// its data key is the original's. What comes back from the folder's copy is what this user deleted,
// and may come back only with a line saying why (copied-home seed 30031).
TEST(WalletCopiedBeforeItsFirstSync, EveryCardTheCopyDeletedComesBackOnlyWithAWarning)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, a2{scratch.path(), "A2"};
    makeWallet(a.home);
    runtest::giveWalletCopy(a, a2);
    for (const wchar_t* name : {L"Visa", L"Amex", L"Doomed"})
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a2.home, name));
    ASSERT_TRUE(synctesting::contentOf(a2.home, L"secret").empty());
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    runtest::carry(a, a2);
    const SyncResult taken = a2.sync();
    expectBackOnlyWithWarning(taken, a2.home, {L"Visa", L"Amex", L"Doomed"}, Sync::IDS_SYNCLOG_FIRSTSYNCSHAREDPAST);
}

// B takes the folder's wallet (no write of B's in it yet), edits Visa and uploads; A, which did not
// see that upload, edits Visa too, and the service keeps A's. B merges against the copy both had and
// keeps Visa twice; A's counts show no write of B's, so nothing could have been B's own past, and
// no line may say that an older version wrote the copy.
TEST(RaceOverAFolderBTookOnly, SaysNoOlderVersionWroteTheCopy)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(a, b);
    EXPECT_NE(b.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASEKEPTTWICE)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERUNCHECKED)) << log.toStdString();
}

namespace {

// The last-sync copy's record as the version before this one stored it: the marks below the
// evidence's counts with one byte for how many ("KCH1"), the digests and carried marks after them.
void storeRecordAsVersionBefore(const Computer& computer)
{
    const std::wstring path = (runtest::syncDataOf(computer) / "Home.wlt.lastsync").wstring();
    const std::optional<Sync::DescentEvidence> evidence = Sync::LastSyncView::evidenceIn(path, true);
    const std::optional<Sync::StoredDigests> digests = Sync::LastSyncView::digestsIn(path, true);
    ASSERT_TRUE(evidence && digests);
    const Sync::CarriedMarks carried = Sync::LastSyncView::carriedIn(path, true);
    const std::vector<uint8_t> lines = evidence->copyCounts.lineBytes(evidence->copyMark);
    ASSERT_FALSE(lines.empty());
    std::vector<uint8_t> section{uint8_t(evidence->counts[0]),       uint8_t(evidence->counts[0] >> 8),
                                 uint8_t(evidence->counts[0] >> 16), uint8_t(evidence->counts[0] >> 24),
                                 uint8_t(evidence->counts[1]),       uint8_t(evidence->counts[1] >> 8),
                                 uint8_t(evidence->counts[1] >> 16), uint8_t(evidence->counts[1] >> 24)};
    const std::vector<uint8_t> evidenceBytes = evidence->toBytes();
    section.insert(section.end(), evidenceBytes.begin(), evidenceBytes.end() - long(lines.size()));
    // Tag, newest mark, how many writers as before; each writer's how-many in one byte.
    std::vector<uint8_t> oneByte{'K', 'C', 'H', '1'};
    oneByte.insert(oneByte.end(), lines.begin() + 4, lines.begin() + 14);
    for (size_t at = 14; at < lines.size();) {
        const size_t marks = lines[at + 16] | size_t(lines[at + 17]) << 8;
        ASSERT_LT(marks, 128u);
        oneByte.insert(oneByte.end(), lines.begin() + long(at), lines.begin() + long(at) + 17);
        oneByte.insert(oneByte.end(), lines.begin() + long(at) + 18, lines.begin() + long(at + 18 + 4 * marks));
        at += 18 + 4 * marks;
    }
    for (const std::vector<uint8_t>& part :
         {oneByte, digests->toBytes(evidence->copyMark), carried.toBytes(evidence->copyMark)})
        section.insert(section.end(), part.begin(), part.end());
    TestWallet copy(path);
    ASSERT_EQ(copy.change([&] { return copy.wallet.writeSettingsSection(section.data(), uint32_t(section.size())); }),
              0u);
}

} // namespace

// As CopiedHome.ANameSetBackInACardChangedOtherwiseIsKeptBesideTheCopysRename, B's program updated
// from the version before after B's last sync, whose record its last-sync copy still holds (and
// B2's, copied from it): B's set-back is still told from the saves that record knows, and both
// names are kept.
TEST(UpdatedFromTheVersionBefore, ANameSetBackIsKeptBesideTheCopysRename)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, b2{scratch.path(), "B2"};
    ASSERT_NO_FATAL_FAILURE(startShared(a, b));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(storeRecordAsVersionBefore(b));

    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa", L"Visa card"));
    runtest::copyHome(b, b2);
    ASSERT_NO_FATAL_FAILURE(rename(b.home, L"Visa card", L"Visa"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"second"));
    runtest::carry(a, b2);
    ASSERT_EQ(b2.sync(), SyncResult::Succeeded);
    runtest::carry(b2, b);
    const SyncResult taken = b.sync();
    const QString log = runtest::newestRun();
    const auto content = synctesting::contentOf(b.home, L"secret");
    ASSERT_EQ(content.count(L"Visa"), 1u) << listed(content) << log.toStdString();
    EXPECT_EQ(content.at(L"Visa").second, L"second");
    EXPECT_EQ(content.count(L"Visa card"), 1u) << listed(content) << log.toStdString();
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
}

} // namespace syncbreak
