// B's replica of the folder is changed directly before B's first sync, which makes B's wallet from
// it: a card's picture or attachment is set there, or a card with one is deleted. A, whose replica
// never held the change, edits Gym and syncs, and the service keeps A's upload. B then merges against
// A's first write's cards rebuilt by their digests, and no digest of a record or its header tells
// where a card's file lies: the card was left out of that base, so the file set on B alone kept the
// card twice ("changed on both sides", no warning) and the deleted card came back in the warned
// union. A write's digests of its cards' files prove A's card the write's: B's change is taken once.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/TestWallet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace onewaycopyoffiles {

using runtest::Computer;

struct Slot {
    const char* name;
    int slot;
};

class OneWayCopyOfFiles : public ::testing::TestWithParam<Slot> {
protected:
    // A's wallet, Amex holding the first file in the slot, makes the folder's copy; the service
    // brings it to B's replica, where `changeDirectly` is made; B's first sync copies it.
    void shareAndChangeOnB(const std::function<void(const std::wstring&)>& changeDirectly)
    {
        runtest::makeStartingWallet(a.home);
        ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Amex", GetParam().slot, first, L"first.bin"));
        ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        runtest::carry(a, b);
        ASSERT_NO_FATAL_FAILURE(changeDirectly(b.copy));
        ASSERT_EQ(b.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        // A's line goes on from its first write, and the service keeps A's upload over B's.
        ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Gym", L"A"));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        runtest::carry(a, b);
    }
    // B, A and B sync, the service carrying each upload: each succeeds and keeps no card twice.
    void syncInTurn()
    {
        for (Computer* computer : {&b, &a, &b}) {
            EXPECT_EQ(computer->sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
            EXPECT_FALSE(runtest::logTells(runtest::newestRun(), Sync::IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC))
                << runtest::newestRun().toStdString();
            runtest::carry(*computer, computer == &a ? b : a);
        }
    }
    // Every wallet a user can open holds this many cards, Gym with A's edit, and Amex (null: none) with
    // this file in the slot.
    void expectEverywhere(size_t count, const std::vector<uint8_t>* amexFile) const
    {
        for (const auto& [where, path] : std::vector<std::pair<const char*, std::wstring>>{
                 {"A", a.home}, {"B", b.home}, {"A's replica", a.copy}, {"B's replica", b.copy}}) {
            const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
            const auto named = runtest::byName(cards);
            EXPECT_EQ(cards.size(), count) << where << ":\n" << runtest::listed(cards);
            EXPECT_EQ(named.count(L"Gym") ? named.at(L"Gym").notes : L"", L"A") << where;
            EXPECT_EQ(named.count(L"Amex") != 0, amexFile != nullptr) << where << ":\n" << runtest::listed(cards);
            if (amexFile && named.count(L"Amex"))
                EXPECT_TRUE(fileOf(named.at(L"Amex")) == *amexFile) << where << ": Amex's file is not the one B set";
        }
    }
    std::vector<uint8_t> fileOf(const runtest::CardValues& card) const
    {
        return GetParam().slot == DBWallet::DDCardRec::SLOT_PICTURE ? card.picture : card.attachment;
    }

    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    const std::vector<uint8_t> first = synctesting::sampleBytes(300, 7), second = synctesting::sampleBytes(280, 9);
};

TEST_P(OneWayCopyOfFiles, AFileSetDirectlyIsTakenOnce)
{
    ASSERT_NO_FATAL_FAILURE(shareAndChangeOnB([this](const std::wstring& replica) {
        runtest::putFile(replica, L"Amex", GetParam().slot, second, L"second.bin");
    }));
    syncInTurn();
    expectEverywhere(4, &second);
}

TEST_P(OneWayCopyOfFiles, ACardWithAFileDeletedDirectlyStaysDeleted)
{
    ASSERT_NO_FATAL_FAILURE(
        shareAndChangeOnB([](const std::wstring& replica) { runtest::deleteCard(replica, L"Amex"); }));
    syncInTurn();
    expectEverywhere(3, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Slots, OneWayCopyOfFiles,
                         ::testing::Values(Slot{"Picture", DBWallet::DDCardRec::SLOT_PICTURE},
                                           Slot{"Attachment", DBWallet::DDCardRec::SLOT_ATTACHMENT}),
                         [](const ::testing::TestParamInfo<Slot>& info) { return std::string(info.param.name); });

} // namespace onewaycopyoffiles
