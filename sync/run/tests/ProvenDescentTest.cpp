// A sync takes a deletion or a changed-back value only from a side shown to descend from what the
// last sync left: a local wallet put back from a backup, a home folder copied to a second computer,
// a file an older version wrote without counts, an earlier base that could not be saved and a copy
// put in the folder by hand each lose nothing, and each is merged three ways wherever that is
// shown.
#include "SyncComputers.h"

#include "sync/descent/CopyMarks.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace provendescent {

using runtest::carry;
using runtest::Computer;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;
using runtest::addCard;
using runtest::Content;
using runtest::deleteCard;
using runtest::edit;
using runtest::expectExactly;
using runtest::listed;
using runtest::makeStartingWallet;
using runtest::syncDataOf;
using runtest::work;

// Whether some card holds these notes.
bool holds(const Content& content, const std::wstring& notes)
{
    for (const auto& [name, card] : content)
        if (card.second == notes)
            return true;
    return false;
}

// Nothing either computer added or last edited is missing.
void expectNothingLost(const std::wstring& path, const std::vector<const wchar_t*>& workers,
                       const std::vector<std::wstring>& edits, const std::string& where)
{
    const Content content = synctesting::contentOf(path, L"secret");
    for (const wchar_t* who : workers)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(content.count(std::wstring(L"New on ") + who + L" " + std::to_wstring(i)), 1u) << where << "\n"
                                                                                                     << listed(content);
    for (const std::wstring& notes : edits)
        EXPECT_TRUE(holds(content, notes)) << where << ": " << QString::fromStdWString(notes).toStdString() << "\n"
                                           << listed(content);
}

// Two computers that reach one folder; both synced twice.
using SharedFolder = runtest::InStep;
// Two computers with a replica each, in step.
using Replicas = runtest::ReplicasInStep;

} // namespace

// The local wallet put back from a backup taken before a sync that brought the other computer's
// work, then edited often enough that its commit count passes the one the last sync left: every
// card and edit of both computers stays, on both, and the log says why nothing was deleted.
TEST_F(SharedFolder, ALocalWalletRestoredFromBeforeTheLastSyncAndEditedLosesNothing)
{
    const fs::path backup = scratch.path() / "Home.wlt.backup";
    fs::copy_file(runtest::pathOf(a.home), backup);
    ASSERT_NO_FATAL_FAILURE(work(b.home, L"B", L"Amex", L"Gym"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    fs::copy_file(backup, runtest::pathOf(a.home), fs::copy_options::overwrite_existing);
    for (int n = 1; n <= 4; ++n)
        ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edit " + std::to_wstring(n) + L" on A"));

    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("put back from a backup or copied from elsewhere"))) << log.toStdString();
    EXPECT_NE(b.sync(), SyncResult::Failed);
    for (const Computer* computer : {&a, &b})
        expectNothingLost(computer->home, {L"B"}, {L"edited on B", L"edit 4 on A"}, computer == &a ? "on A" : "on B");
}

// The earlier base cannot be saved (a folder stands where it is made): the pair was synchronized and
// the log says so and what was not saved; the new last-sync copy is in force, so the next sync
// takes the other computer's later edit and deletion exactly, doubling and bringing back nothing.
TEST_F(SharedFolder, AnEarlierBaseThatCannotBeSavedFailsNothingThatWasDone)
{
    ASSERT_TRUE(fs::create_directory(syncDataOf(a) / "Home.wlt.lastsync.previous.pending"));
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited on A"));
    EXPECT_EQ(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("were synchronized, and the new last-sync copy was kept")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Home.wlt.lastsync.previous"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("unable to sync"))) << log.toStdString();

    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_NO_FATAL_FAILURE(deleteCard(b.home, L"Library"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const Content content = synctesting::contentOf(a.home, L"secret");
    EXPECT_EQ(content.size(), 3u) << listed(content);
    ASSERT_EQ(content.count(L"Visa"), 1u) << listed(content);
    EXPECT_EQ(content.at(L"Visa").second, L"edited on B");
    EXPECT_EQ(content.count(L"Library"), 0u);
}

namespace {

// A version that keeps only marks edits the card's notes in the folder's file and puts its mark in
// front of the marks, over the start of the counts, which then read as none.
void writeAsMarksOnlyVersion(const std::wstring& copy, const wchar_t* card, const wchar_t* notes)
{
    TestWallet wallet(copy);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    std::vector<uint8_t> bytes(Sync::CopyMarks::kMaxBytes);
    ASSERT_EQ(wallet.wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
    const Sync::CopyMarks marks = Sync::CopyMarks::fromBytes(bytes.data(), bytes.size());
    ASSERT_FALSE(marks.counts().empty());
    std::vector<uint8_t> marksOnly = marks.after(Sync::CopyMarks::newMark()).toBytes();
    marksOnly.resize(6 + 8 * (marksOnly[4] | size_t(marksOnly[5]) << 8));
    marksOnly.resize(marksOnly.size() + 16, 0);
    ASSERT_EQ(wallet.editNotes(wallet.cardId(card), notes), 0u);
    ASSERT_EQ(wallet.change([&] {
        return wallet.wallet.writeSettingsSection(marksOnly.data(), static_cast<uint32_t>(marksOnly.size()));
    }),
              0u);
}

// Three computers with one folder, as SharedFolder.
class ThreeComputers : public ::testing::Test, public runtest::TwoComputers {
protected:
    void SetUp() override
    {
        makeStartingWallet(a.home);
        ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
        for (Computer* computer : {&b, &c})
            ASSERT_EQ(computer->sync(true), SyncResult::Succeeded);
        for (Computer* computer : {&a, &b, &c})
            ASSERT_EQ(computer->sync(), SyncResult::Succeeded);
    }

    Computer c{scratch.path(), "C", shared};
};

} // namespace

// A version that keeps only marks writes the folder's file (an edit, its mark over the start of the
// counts), then this version's A syncs with it, counting only the writes it knows of: B and C still
// merge three ways, taking A's deletion and the old version's edit once.
TEST_F(ThreeComputers, AFileWhoseCountsAMarksOnlyWriteWipedStillMergesThreeWays)
{
    // Two writers' counts in the file, and in every kept base of the others.
    for (const wchar_t* notes : {L"edited on B", L"edited again on B"}) {
        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", notes));
        for (Computer* computer : {&b, &a, &c})
            ASSERT_EQ(computer->sync(), SyncResult::Succeeded);
    }
    ASSERT_NO_FATAL_FAILURE(writeAsMarksOnlyVersion(a.copy, L"Amex", L"edited by an older version"));
    ASSERT_NO_FATAL_FAILURE(deleteCard(a.home, L"Library"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    for (Computer* computer : {&b, &c}) {
        EXPECT_EQ(computer->sync(), SyncResult::Succeeded);
        const QString log = runtest::newestRun();
        EXPECT_FALSE(log.contains(QStringLiteral("first sync"))) << log.toStdString();
        const Content content = synctesting::contentOf(computer->home, L"secret");
        EXPECT_EQ(content.size(), 3u) << listed(content);
        EXPECT_EQ(content.count(L"Library"), 0u) << listed(content);
        ASSERT_EQ(content.count(L"Amex"), 1u) << listed(content);
        EXPECT_EQ(content.at(L"Amex").second, L"edited by an older version");
    }
}

// A's home is copied to D while A holds an edit it has not synced; A syncs it, and B, which edited
// the card too, keeps both versions. A version that keeps only marks then wipes the file's counts,
// and C's write carries forward those of its own base, A's count among them, mark and all: D finds
// its count and mark as A left them, as if no one had written under its id. D's merge keeps A's
// version beside B's copy of it, and must say that an older version hid whether a copied home
// synced the file.
TEST_F(ThreeComputers, ACopiedHomesCountCarriedBackOverAMarksOnlyWriteIsNotTrusted)
{
    Computer d{scratch.path(), "D", shared};
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited on A"));
    runtest::copyHome(a, d);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_NE(b.sync(), SyncResult::Failed);
    ASSERT_NO_FATAL_FAILURE(writeAsMarksOnlyVersion(a.copy, L"Gym", L"edited by an older version"));
    ASSERT_NO_FATAL_FAILURE(edit(c.home, L"Library", L"edited on C"));
    ASSERT_NE(c.sync(), SyncResult::Failed);

    EXPECT_NE(d.sync(), SyncResult::Failed);
    const Content content = synctesting::contentOf(d.home, L"secret");
    size_t editedOnA = 0;
    for (const auto& [name, card] : content)
        editedOnA += card.second == L"edited on A";
    ASSERT_GE(editedOnA, 1u) << listed(content);
    const QString log = runtest::newestRun();
    if (editedOnA > 1)
        EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERUNCHECKED)) << log.toStdString() << listed(content);
    EXPECT_TRUE(holds(content, L"edited on B")) << listed(content);
    EXPECT_TRUE(holds(content, L"edited on C")) << listed(content);
    EXPECT_TRUE(holds(content, L"edited by an older version")) << listed(content);
}

// Each computer syncs twice with its own replica before the service carries anything over, then
// the service keeps B's upload: A merges against the copy both had, two bases back, and the result
// is exact on both: both computers' edits once, B's deletion applied, nothing doubled.
TEST_F(Replicas, TwoSyncsEachBeforeTheServiceKeepsOneUploadMergeAgainstTheCopyBothHad)
{
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(deleteCard(b.home, L"Gym"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Library", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    carry(b, a);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("descends from the copy before it"))) << log.toStdString();
    carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded);
    for (const Computer* computer : {&a, &b}) {
        const Content content = synctesting::contentOf(computer->home, L"secret");
        EXPECT_EQ(content.size(), 3u) << listed(content);
        EXPECT_EQ(content.count(L"Gym"), 0u) << listed(content);
        for (const auto& [name, notes] : {std::pair{L"Visa", L"edited on A"}, std::pair{L"Amex", L"edited on A"},
                                          std::pair{L"Library", L"edited on B"}}) {
            ASSERT_EQ(content.count(name), 1u) << listed(content);
            EXPECT_EQ(content.at(name).second, notes);
        }
    }
}

// A's run reads B's upload and writes over it; B's next upload, made before the service carried
// A's over, builds on the copy A read, not on what A wrote. The race is merged against that copy:
// Gym, which B changed before and deleted after, stays deleted; Visa, edited on B before and after,
// is there once with B's last notes; Library, changed on B and set back, is set back. Then a second
// race in a row, resolved the same way.
TEST_F(Replicas, ARaceAfterASyncThatReadTheOtherUploadMergesAgainstTheCopyRead)
{
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Gym", L"edited on B"));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B 1"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Library", L"changed on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);

    // The race: the service has not carried A's upload to B yet.
    ASSERT_NO_FATAL_FAILURE(deleteCard(b.home, L"Gym"));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B 2"));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Library", L"first"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(addCard(a.home, L"Bike"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    carry(b, a);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("descends from the copy before it"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("changed on both sides"))) << log.toStdString();
    const std::map<std::wstring, std::wstring> once{
        {L"Visa", L"B 2"}, {L"Amex", L"edited on A"}, {L"Library", L"first"}, {L"Bike", L"new"}};
    ASSERT_NO_FATAL_FAILURE(expectExactly(a.home, once, "first race, on A"));

    // A second race, before the service carried A's merge to B.
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"B 3"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Bike", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    carry(b, a);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded);
    log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("descends from the copy before it"))) << log.toStdString();
    carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded);
    const std::map<std::wstring, std::wstring> twice{
        {L"Visa", L"B 3"}, {L"Amex", L"edited on A"}, {L"Library", L"first"}, {L"Bike", L"edited on A"}};
    for (const Computer* computer : {&a, &b})
        ASSERT_NO_FATAL_FAILURE(expectExactly(computer->home, twice, computer == &a ? "second race, on A" : "on B"));
}

// A home folder (the wallet and the sync data) copied to a second computer: each syncs its own
// replica twice, with work between, and the service keeps the copy's upload. The two wrote under
// one writer id, with the same counts; the marks tell them apart, and nothing of either is lost.
TEST(CopiedHome, TwoComputersWritingUnderOneIdLoseNothing)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::copyHome(a, b);

    ASSERT_NO_FATAL_FAILURE(work(a.home, L"A", L"Visa", L"Library"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Amex", L"edited again on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(work(b.home, L"B", L"Gym", L"Amex"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Gym", L"edited again on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);

    carry(b, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    carry(a, b);
    EXPECT_NE(b.sync(), SyncResult::Failed);
    for (const Computer* computer : {&a, &b})
        expectNothingLost(computer->home, {L"A", L"B"}, {L"edited on A", L"edited again on A", L"edited again on B"},
                          computer == &a ? "on A" : "on B");
}

// The wallet copied into the folder by hand before the link: the first Sync Now finds both the same,
// the second, after a card was deleted, deletes it there too, with no warning and no question.
class HandMadeCopy : public runtest::SyncRunTest {};

TEST_F(HandMadeCopy, IsMergedThreeWaysFromTheSecondSync)
{
    makeStartingWallet(home);
    fs::copy_file(runtest::pathOf(home), runtest::pathOf(remote));
    knowPassword();
    link();
    synctesting::TestSyncDelegate delegate;
    run(&delegate);
    ASSERT_EQ(result, SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(deleteCard(home, L"Gym"));
    run(&delegate);
    const QString log = runtest::newestRun();
    EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("does not descend"))) << log.toStdString();
    EXPECT_TRUE(delegate.mergeQuestions.empty());
    for (const std::wstring& path : {home, remote}) {
        const Content content = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(content.size(), 3u) << listed(content);
        EXPECT_EQ(content.count(L"Gym"), 0u) << listed(content);
    }
}

// The wallet copied into the folder by hand, then changed here before the link: no record and no
// mark tells a card deleted here from one added to the copy, so the first sync's union brings back
// whatever the copy holds and says so wherever it changed this wallet (a card changed here is kept
// in both versions); what was only added here goes to the copy without a word.
struct HandMadeCopyChange {
    const char* what;
    void (*change)(const std::wstring& home);
    bool warned;
    std::map<std::wstring, std::wstring> expected;
};

void PrintTo(const HandMadeCopyChange& change, std::ostream* out) { *out << change.what; }

class HandMadeCopyChanged : public runtest::SyncRunTest, public ::testing::WithParamInterface<HandMadeCopyChange> {};

// Each card's versions by its name without the number: which of two versions is numbered follows
// their ids, and ids made within one second need not rise (the counter byte in them wraps).
std::multiset<std::pair<std::wstring, std::wstring>> versions(const std::map<std::wstring, std::wstring>& cards)
{
    std::multiset<std::pair<std::wstring, std::wstring>> out;
    for (const auto& [name, notes] : cards)
        out.emplace(name.ends_with(L" 2") ? name.substr(0, name.size() - 2) : name, notes);
    return out;
}

std::map<std::wstring, std::wstring> notesOf(const Content& content)
{
    std::map<std::wstring, std::wstring> out;
    for (const auto& [name, card] : content)
        out[name] = card.second;
    return out;
}

TEST_P(HandMadeCopyChanged, IsWarnedWhereTheFirstSyncChangesThisWallet)
{
    makeStartingWallet(home);
    fs::copy_file(runtest::pathOf(home), runtest::pathOf(remote));
    ASSERT_NO_FATAL_FAILURE(GetParam().change(home));
    knowPassword();
    link();
    synctesting::TestSyncDelegate delegate;
    run(&delegate);
    const QString log = runtest::newestRun();
    EXPECT_NE(result, SyncResult::Failed) << log.toStdString();
    EXPECT_EQ(runtest::logTells(log, Sync::IDS_SYNCLOG_FIRSTSYNCSHAREDPAST), GetParam().warned) << log.toStdString();
    EXPECT_TRUE(delegate.mergeQuestions.empty());
    for (const auto& [path, where] : {std::pair{home, "here"}, std::pair{remote, "there"}}) {
        const Content content = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(versions(notesOf(content)), versions(GetParam().expected)) << where << "\n" << listed(content);
    }
}

const std::map<std::wstring, std::wstring> kStartingCards{
    {L"Visa", L"first"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"first"}};

INSTANTIATE_TEST_SUITE_P(
    Changes, HandMadeCopyChanged,
    ::testing::Values(HandMadeCopyChange{"DeletedHere", [](const std::wstring& home) { deleteCard(home, L"Gym"); },
                                         true, kStartingCards},
                      HandMadeCopyChange{"AddedHere", [](const std::wstring& home) { addCard(home, L"Bike"); }, false,
                                         [] {
                                             auto cards = kStartingCards;
                                             cards[L"Bike"] = L"new";
                                             return cards;
                                         }()},
                      HandMadeCopyChange{"DeletedAndAddedHere",
                                         [](const std::wstring& home) {
                                             deleteCard(home, L"Gym");
                                             addCard(home, L"Bike");
                                         },
                                         true,
                                         [] {
                                             auto cards = kStartingCards;
                                             cards[L"Bike"] = L"new";
                                             return cards;
                                         }()},
                      HandMadeCopyChange{"EditedHere",
                                         [](const std::wstring& home) { edit(home, L"Amex", L"changed"); }, true,
                                         [] {
                                             auto cards = kStartingCards;
                                             cards[L"Amex 2"] = L"changed";
                                             return cards;
                                         }()},
                      HandMadeCopyChange{"NotesClearedHere", [](const std::wstring& home) { edit(home, L"Amex", L""); },
                                         true,
                                         [] {
                                             auto cards = kStartingCards;
                                             cards[L"Amex 2"] = L"";
                                             return cards;
                                         }()}),
    [](const ::testing::TestParamInfo<HandMadeCopyChange>& info) { return std::string(info.param.what); });

} // namespace provendescent
