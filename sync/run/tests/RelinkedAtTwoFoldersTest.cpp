// A's wallet is synced with Shared and with a second folder (B with Shared only, or with both). B's
// replica of Shared is changed directly (Gym's notes, its category, or a picture given to it; no
// mark); both runs take the change, A's run carrying it into Second too, and A's Shared link is
// removed and added again. Then B edits or deletes Gym and syncs. A's newest write is that of Second,
// which took in Second's copy, so the wallet's list of the copy it took is no longer that of the
// changed read: A's re-added link merged as the union, and so did A's Second link once the service
// kept B's upload of Second over A's (its record is of A's write, which B's file never held). Gym came
// back or was kept twice. The newest state both hold is that read, and A's newest write left its very
// cards (or, where its merge kept a record of its own for the card, the Second write keeps the
// wallet's lists of that read, as it took nothing in): B's change is taken once.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace relinkedattwofolders {
namespace {

using runtest::Computer;

enum class Folders { BAtSharedOnly, BothAtBoth };
enum class Direct { Notes, Move, Picture };
enum class OnB { Edit, Delete };

struct Case {
    Folders folders;
    Direct direct;
    OnB onB;
};

class RelinkedAtTwoFolders : public ::testing::TestWithParam<Case> {
protected:
    // Each computer takes the other's uploads and syncs, A first, twice.
    void settle(bool both)
    {
        for (int round = 0; round < 2; ++round) {
            runtest::carry(b, a);
            if (both)
                runtest::carrySecond(b, a);
            ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
            runtest::carry(a, b);
            if (both)
                runtest::carrySecond(a, b);
            ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        }
    }

    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
};

} // namespace

TEST_P(RelinkedAtTwoFolders, TakesTheOtherSidesChangeOnce)
{
    const bool both = GetParam().folders == Folders::BothAtBoth;
    a.linkSecond();
    if (both)
        b.linkSecond();
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    if (both)
        runtest::carrySecond(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(settle(both));

    const std::vector<uint8_t> picture = synctesting::sampleBytes(300, 7);
    switch (GetParam().direct) {
    case Direct::Notes: ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct")); break;
    case Direct::Move: ASSERT_NO_FATAL_FAILURE(runtest::moveTo(b.copy, L"Gym", L"Web")); break;
    case Direct::Picture:
        ASSERT_NO_FATAL_FAILURE(
            runtest::putFile(b.copy, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE, picture, L"gym.png"));
        break;
    }
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(a.relink());

    std::map<std::wstring, std::wstring> expected{{L"Visa", L"first"}, {L"Amex", L"first"}, {L"Library", L"first"}};
    if (GetParam().onB == OnB::Delete) {
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym"));
    } else {
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
        expected[L"Gym"] = L"on B";
    }
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // The service keeps B's uploads over A's replicas (A's write of Second never reached B).
    ASSERT_NO_FATAL_FAILURE(settle(both));

    std::vector<std::pair<const char*, std::wstring>> wallets{
        {"on A", a.home}, {"on B", b.home}, {"A's Shared", a.copy}, {"A's Second", a.secondCopy}};
    if (both)
        wallets.emplace_back("B's Second", b.secondCopy);
    for (const auto& [where, path] : wallets) {
        runtest::expectExactly(path, expected, where);
        if (GetParam().onB == OnB::Delete)
            continue;
        if (GetParam().direct == Direct::Move)
            EXPECT_EQ(synctesting::contentOf(path, L"secret").at(L"Gym").first, L"Web") << where;
        if (GetParam().direct == Direct::Picture)
            EXPECT_EQ(runtest::byName(runtest::valuesOf(path))[L"Gym"].picture, picture) << where;
    }
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info)
{
    static const char* const direct[] = {"Notes", "Move", "Picture"};
    return std::string(info.param.folders == Folders::BothAtBoth ? "BothAtBoth" : "BAtSharedOnly") +
           direct[int(info.param.direct)] + (info.param.onB == OnB::Delete ? "ThenDelete" : "ThenEdit");
}

INSTANTIATE_TEST_SUITE_P(Cases, RelinkedAtTwoFolders,
                         ::testing::Values(Case{Folders::BAtSharedOnly, Direct::Notes, OnB::Delete},
                                           Case{Folders::BAtSharedOnly, Direct::Notes, OnB::Edit},
                                           Case{Folders::BothAtBoth, Direct::Notes, OnB::Delete},
                                           Case{Folders::BothAtBoth, Direct::Notes, OnB::Edit},
                                           Case{Folders::BAtSharedOnly, Direct::Move, OnB::Delete},
                                           Case{Folders::BothAtBoth, Direct::Move, OnB::Edit},
                                           Case{Folders::BAtSharedOnly, Direct::Picture, OnB::Edit},
                                           Case{Folders::BothAtBoth, Direct::Picture, OnB::Delete}),
                         nameOf);

} // namespace relinkedattwofolders
