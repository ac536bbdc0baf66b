// A home restored together with its file-sync replica: the link's sync data and the replica's file
// put back from one backup, while the wallet, kept elsewhere, stays current. The restored copy is the
// state both had at the backup, but the wallet and the other computer hold a later one, which the
// wallet's next write carries into the copy: no value set on either side since is replaced by an
// older one.
#include "SyncComputers.h"

#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class RestoredReplica : public runtest::ReplicasInStep {
protected:
    void settle() { syncInTurn({&a, &b, &a, &b}, true); }
};

} // namespace

// A's run writes its wallet's state over the restored file; B's last-sync copy is the later state,
// which that file holds only as carried from A's wallet. Merged against an older kept base instead, B's
// older W replaced the value A set back, N came back and X was kept twice.
TEST_F(RestoredReplica, AValueSetBackADeletionAndAnEditStayEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(settle());
    const fs::path backup = scratch.path() / "backup";
    fs::create_directories(backup);
    fs::copy(runtest::syncDataOf(a), backup / "data", fs::copy_options::recursive);
    fs::copy_file(runtest::pathOf(a.copy), backup / "Home.wlt");

    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Nettle"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Amex", L"B"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"B"));
    ASSERT_NO_FATAL_FAILURE(settle());

    fs::remove_all(runtest::syncDataOf(a));
    fs::copy(backup / "data", runtest::syncDataOf(a), fs::copy_options::recursive);
    fs::copy_file(backup / "Home.wlt", runtest::pathOf(a.copy), fs::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Nettle"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"A"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"first"));

    ASSERT_NO_FATAL_FAILURE(settle());
    for (const auto& [where, path] : everyWallet())
        runtest::expectExactly(path, {{L"Visa", L"first"}, {L"Amex", L"A"}, {L"Library", L"first"}, {L"Gym", L"first"}},
                               where);
}
