// A's link is removed and added again; its first sync, which nothing proves a base for, merges B's
// upload as a union: Visa is kept in A's version, which B had before its edit, and in B's. B,
// which deleted Visa since its sync, then takes that upload against its last sync: the version
// B had moved past comes back as a card of its own, which nothing on disk tells from a version a
// user there set back by hand. It stays, and the run says so, where it came back with SUCCESS and
// no word.
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

// Named apart: the test programs compile several sources as one.
namespace relinkedunioncopy {

using runtest::ReplicasInStep;

TEST_F(ReplicasInStep, AVersionAUnionKeptThatThisComputerMovedPastIsToldWhereItOutlivesADeletion)
{
    // A's replica changed directly, then taken: A's later write proves no state B's line holds.
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.copy, L"Quince"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(a.relink());
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Visa"));
    runtest::serviceKeeps(b.copy, a.copy);
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    runtest::carry(a, b);

    EXPECT_NE(b.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    const runtest::Content content = synctesting::contentOf(b.home, L"secret");
    std::string held;
    for (const auto& [name, values] : content)
        if (name.rfind(L"Visa", 0) == 0)
            held += runtest::listed({{name, values}});
    if (!held.empty())
        EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_DELETEDCARDSETBACK)) << held << log.toStdString();
}

} // namespace relinkedunioncopy
