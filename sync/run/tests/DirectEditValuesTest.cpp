// Each kind of value changed directly in the folder's file (opened on its own, no mark added) while
// the other computer changes another card: the direct change is kept on every computer, once.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "walletdb/DDCardRec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directeditvalues {

namespace fs = std::filesystem;
using DBWallet::DDCardRec;
using runtest::CardValues;

struct DirectChange {
    const char* name;
    // Done before the change: what A's user set and both synced (nothing when empty).
    std::function<void(const std::wstring&)> before;
    std::function<void(const std::wstring&)> change;
    // Whether Visa (under the name it ends with) holds the change.
    std::function<bool(const CardValues&)> holds;
    const wchar_t* endsAs;
};

void PrintTo(const DirectChange& change, std::ostream* out) { *out << change.name; }

const std::vector<uint8_t> kPicture = synctesting::sampleBytes(300, 7);
const std::vector<uint8_t> kAttachment = synctesting::sampleBytes(500, 3);

using InStepDirect = runtest::InStep;

class DirectEditOfAValue : public runtest::InStep, public ::testing::WithParamInterface<DirectChange> {};

// A's last sync wrote the folder's file; the change is made there directly; B edits Gym; A adds Apple.
TEST_P(DirectEditOfAValue, IsKeptOnceEverywhere)
{
    const DirectChange& change = GetParam();
    if (change.before) {
        ASSERT_NO_FATAL_FAILURE(change.before(a.home));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    }
    ASSERT_NO_FATAL_FAILURE(change.change(a.copy));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"B"));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.home, L"Apple"));
    for (runtest::Computer* computer : {&b, &a, &b, &a})
        EXPECT_NE(computer->sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        std::map<std::wstring, int> named;
        for (const CardValues& card : cards)
            ++named[card.name];
        EXPECT_EQ(cards.size(), 5u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(named[change.endsAs], 1) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(named[L"Apple"], 1) << where << "\n" << runtest::listed(cards);
        for (const CardValues& card : cards) {
            if (card.name == change.endsAs)
                EXPECT_TRUE(change.holds(card)) << where << "\n" << runtest::listed(cards);
            if (card.name == L"Gym")
                EXPECT_EQ(card.notes, L"B") << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DirectEditOfAValue,
    ::testing::Values(
        DirectChange{"Notes", nullptr, [](const std::wstring& path) { runtest::edit(path, L"Visa", L"direct"); },
                     [](const CardValues& card) { return card.notes == L"direct"; }, L"Visa"},
        DirectChange{"Password", nullptr,
                     [](const std::wstring& path) { runtest::setPassword(path, L"Visa", L"direct"); },
                     [](const CardValues& card) { return card.password == L"direct"; }, L"Visa"},
        DirectChange{"Name", nullptr, [](const std::wstring& path) { runtest::rename(path, L"Visa", L"Visa Gold"); },
                     [](const CardValues&) { return true; }, L"Visa Gold"},
        DirectChange{"Picture", nullptr,
                     [](const std::wstring& path) {
                         runtest::putFile(path, L"Visa", DDCardRec::SLOT_PICTURE, kPicture, L"card.png");
                     },
                     [](const CardValues& card) { return card.picture == kPicture; }, L"Visa"},
        DirectChange{"Attachment", nullptr,
                     [](const std::wstring& path) {
                         runtest::putFile(path, L"Visa", DDCardRec::SLOT_ATTACHMENT, kAttachment, L"terms.pdf");
                     },
                     [](const CardValues& card) { return card.attachment == kAttachment; }, L"Visa"},
        DirectChange{"PictureRemoved",
                     [](const std::wstring& path) {
                         runtest::putFile(path, L"Visa", DDCardRec::SLOT_PICTURE, kPicture, L"card.png");
                     },
                     [](const std::wstring& path) { runtest::removeFile(path, L"Visa", DDCardRec::SLOT_PICTURE); },
                     [](const CardValues& card) { return card.picture.empty(); }, L"Visa"},
        DirectChange{"NotesSetBack", [](const std::wstring& path) { runtest::edit(path, L"Visa", L"second"); },
                     [](const std::wstring& path) { runtest::edit(path, L"Visa", L"first"); },
                     [](const CardValues& card) { return card.notes == L"first"; }, L"Visa"},
        DirectChange{"NameSetBack", [](const std::wstring& path) { runtest::rename(path, L"Visa", L"Visa Gold"); },
                     [](const std::wstring& path) { runtest::rename(path, L"Visa Gold", L"Visa"); },
                     [](const CardValues&) { return true; }, L"Visa"}),
    [](const ::testing::TestParamInfo<DirectChange>& info) { return std::string(info.param.name); });

} // namespace directeditvalues

namespace directeditvalues {

// The folder's file edited directly on Visa and Library is deleted there, while A's user edits Visa
// and Library in A's wallet: both Visa versions kept, Library kept with A's edit; nothing lost.
TEST_F(InStepDirect, AgainstAnEditOfTheSameCardsKeepsBoth)
{
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Visa", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.copy, L"Library"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Library", L"on A"));
    for (runtest::Computer* computer : {&a, &b, &a})
        EXPECT_NE(computer->sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        std::map<std::wstring, int> notes;
        for (const CardValues& card : cards)
            ++notes[card.name.substr(0, 4) + L":" + card.notes];
        EXPECT_EQ(notes[L"Visa:direct"], 1) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(notes[L"Visa:on A"], 1) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(notes[L"Libr:on A"], 1) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(cards.size(), 5u) << where << "\n" << runtest::listed(cards);
    }
}

} // namespace directeditvalues
