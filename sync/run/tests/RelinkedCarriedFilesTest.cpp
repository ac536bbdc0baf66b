// Gym has a picture. A makes the folder's file, B's wallet is made from it (a card with files is then
// a record of its own in each file). A deletes Gym; B edits Visa (and Gym, or not) and syncs; A's link
// is removed and added again, and the service keeps B's upload. A's re-added link has no record: the
// base is A's last write, as B's write listed it in the folder. B's Gym, a record that list does not
// hold, was saved in the folder since: B's edit, kept over A's deletion, and Visa taken once. It was
// the union: Visa kept twice.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace relinkedcarriedfiles {

namespace {

struct Case {
    const char* name;
    bool bEditsGym;
};

class RelinkedCarriedFiles : public ::testing::Test, public ::testing::WithParamInterface<Case> {
protected:
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
};

} // namespace

TEST_P(RelinkedCarriedFiles, TakesTheOtherSidesEditsOnceAndTheDeletionUnlessItEditedThatCard)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE,
                                             synctesting::sampleBytes(300, 7), L"gym.png"));
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));

    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Gym"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"on B"));
    if (GetParam().bEditsGym)
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(a.relink());
    runtest::carry(b, a);

    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    runtest::carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    std::map<std::wstring, std::wstring> expected{{L"Visa", L"on B"}, {L"Amex", L"first"}, {L"Library", L"first"}};
    if (GetParam().bEditsGym)
        expected[L"Gym"] = L"on B";
    for (const auto& [where, path] :
         std::vector<std::pair<const char*, std::wstring>>{{"on A", a.home}, {"on B", b.home}, {"A's replica", a.copy}})
        ASSERT_NO_FATAL_FAILURE(runtest::expectExactly(path, expected, where + ("\n" + log.toStdString())));
}

INSTANTIATE_TEST_SUITE_P(Cases, RelinkedCarriedFiles,
                         ::testing::Values(Case{"BEditsTheDeletedCardWithFiles", true},
                                           Case{"BLeavesTheDeletedCardWithFiles", false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace relinkedcarriedfiles

namespace relinkeduploadreplaced {

// A edits Visa, syncs, deletes Library and syncs again; B edits Amex and deletes Gym (with a
// picture) and syncs, each with its own replica. A's link is removed and added again and syncs once (a record of its own upload);
// the service keeps B's upload over it, which descends from A's first write, the folder's before any
// of these. A's next run has a record the copy does not descend from, and B's write kept its list of
// A's first write as the folder held it: every change of both sides taken once, both deletions
// applied. It was the union: Library and Gym back, Visa and Amex kept twice.
class RelinkedUploadReplaced : public ::testing::Test {
protected:
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
};

TEST_F(RelinkedUploadReplaced, MergesAgainstTheFoldersListOfTheWriteBothHold)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE,
                                             synctesting::sampleBytes(300, 7), L"gym.png"));
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));

    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Library"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Amex", L"on B"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(a.relink());
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(b, a);

    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASE)) << log.toStdString();
    runtest::carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const std::map<std::wstring, std::wstring> expected{{L"Visa", L"on A"}, {L"Amex", L"on B"}};
    for (const auto& [where, path] :
         std::vector<std::pair<const char*, std::wstring>>{{"on A", a.home}, {"on B", b.home}, {"A's replica", a.copy}})
        ASSERT_NO_FATAL_FAILURE(runtest::expectExactly(path, expected, where + ("\n" + log.toStdString())));
}

} // namespace relinkeduploadreplaced
