// A user's name that ends in a number ("Visa 2025") is a rename like any other, though it reads as
// the number the same-name pass gives a card kept in two versions.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace numberedrename {

using runtest::listed;

using NumberedRename = runtest::InStep;

// A renames Visa to "Visa 2025", a name that reads as Visa numbered, and edits its notes; B edits
// them too. Both versions are kept, and B's takes A's rename as any change A alone made: no card
// is left under the name A's user replaced.
TEST_F(NumberedRename, IsTakenByTheOtherVersionToo)
{
    ASSERT_NO_FATAL_FAILURE(runtest::rename(a.home, L"Visa", L"Visa 2025"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa 2025", L"edited on A"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    EXPECT_NE(b.sync(), SyncResult::Failed);
    settle();
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content content = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(content.count(L"Visa"), 0u) << where << "\n" << listed(content);
        std::set<std::wstring> notes;
        for (const auto& [name, card] : content)
            if (name.starts_with(L"Visa 2025"))
                notes.insert(card.second);
        EXPECT_EQ(notes, (std::set<std::wstring>{L"edited on A", L"edited on B"})) << where << "\n" << listed(content);
    }
}

using RenameAfterConflict = runtest::InStep;

// A and B rename Visa differently, so the card is kept in both versions, one of them a listed copy.
// A's user then renames the card B named "Card B" to "Card B 2025": a user's rename, not a number the
// same-name pass gave, so every wallet takes it.
TEST_F(RenameAfterConflict, ANameEndingInANumberIsKept)
{
    ASSERT_NO_FATAL_FAILURE(runtest::rename(a.home, L"Visa", L"Card A"));
    ASSERT_NO_FATAL_FAILURE(runtest::rename(b.home, L"Visa", L"Card B"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    EXPECT_NE(b.sync(), SyncResult::Failed);
    settle();
    ASSERT_EQ(synctesting::contentOf(a.home, L"secret").count(L"Card B"), 1u)
        << listed(synctesting::contentOf(a.home, L"secret"));
    ASSERT_NO_FATAL_FAILURE(runtest::rename(a.home, L"Card B", L"Card B 2025"));
    settle();
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content content = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(content.count(L"Card B 2025"), 1u) << where << "\n" << listed(content);
        EXPECT_EQ(content.count(L"Card B"), 0u) << where << "\n" << listed(content);
        EXPECT_EQ(content.count(L"Card A"), 1u) << where << "\n" << listed(content);
    }
}

} // namespace numberedrename
