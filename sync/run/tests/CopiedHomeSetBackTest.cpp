// A value set back on a computer whose home folder was copied, while the copy had synced the change
// it set back: that computer's merge keeps both versions of the card, and a second copy of the same
// home, whose last sync is older than both, must not take its own (the copied) version over the one
// set back: that version is in the folder's file already, as the copy kept beside it.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/run/model/ModelWallet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace copiedhomesetback {

using runtest::carry;
using runtest::Computer;

namespace {

// The categories of the wallet's cards named `name`, numbered or not ("Visa 2").
std::multiset<std::wstring> categoriesOf(const std::wstring& path, const std::wstring& name)
{
    std::multiset<std::wstring> categories;
    for (const syncmodel::ModelCard& card : syncmodel::readWallet(path, {L"secret"}).cards)
        if (card.name == name || card.name.rfind(name + L" ", 0) == 0)
            categories.insert(card.values.at(syncmodel::Slot::Category));
    return categories;
}

} // namespace

// A moves Visa to Mail; its home is copied to C and D before it syncs. C uploads the move; A moves
// Visa back to Bank and syncs (both versions kept); D syncs last, its base the one A had before the
// move, where Visa was in Bank as A set it back, after C took A's merge.
TEST(CopiedHomeSetBack, ASecondCopyKeepsTheValueSetBackBesideItsOwn)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"}, d{scratch.path(), "D"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_NO_FATAL_FAILURE(runtest::moveTo(a.home, L"Visa", L"Mail"));
    runtest::copyHome(a, c);
    runtest::copyHome(a, d);
    ASSERT_NE(c.sync(), SyncResult::Failed);
    carry(c, a);
    ASSERT_NO_FATAL_FAILURE(runtest::moveTo(a.home, L"Visa", L"Bank"));
    ASSERT_NE(a.sync(), SyncResult::Failed);
    const std::multiset<std::wstring> both{L"Bank", L"Mail"};
    ASSERT_EQ(categoriesOf(a.home, L"Visa"), both);
    carry(a, c);
    ASSERT_NE(c.sync(), SyncResult::Failed);
    carry(c, d);

    ASSERT_NE(d.sync(), SyncResult::Failed);
    EXPECT_EQ(categoriesOf(d.home, L"Visa"), both) << runtest::newestRun().toStdString();
    EXPECT_EQ(categoriesOf(d.copy, L"Visa"), both);
}

} // namespace copiedhomesetback
