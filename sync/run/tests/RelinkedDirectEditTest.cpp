// A's link removed and added again (its sync data gone) while the folder's file was changed directly
// (Quince added, Library's notes changed, Gym deleted) and A edited Visa. The file's newest write is
// the one A's wallet holds, and it listed its cards: a card either side still holds as that write left
// it is that write's, so every change is kept once and the direct deletion stays, on every computer.
// It was the union: Visa and Library kept twice, Gym back.
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace relinkeddirectedit {

namespace {

using runtest::InStep;

// Whether the folder's file is changed before or after the link is added again.
class RelinkedDirectEdit : public InStep, public ::testing::WithParamInterface<bool> {};

} // namespace

TEST_P(RelinkedDirectEdit, KeepsEveryChangeOnceAndTheDirectDeletion)
{
    if (!GetParam())
        ASSERT_NO_FATAL_FAILURE(a.relink());
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.copy, L"Quince"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.copy, L"Library", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.copy, L"Gym"));
    if (GetParam())
        ASSERT_NO_FATAL_FAILURE(a.relink());
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));

    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_FALSE(runtest::logTellsChangedOnBothSides(log)) << log.toStdString();
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const std::map<std::wstring, std::wstring> expected = {
        {L"Visa", L"on A"}, {L"Amex", L"first"}, {L"Library", L"direct"}, {L"Quince", L"new"}};
    for (const auto& [where, path] : everyWallet())
        runtest::expectExactly(path, expected, std::string(where) + "\n" + log.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Order, RelinkedDirectEdit, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "ChangedThenRelinked" : "RelinkedThenChanged");
});

} // namespace relinkeddirectedit
