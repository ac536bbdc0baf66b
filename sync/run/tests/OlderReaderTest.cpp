// A, B and C share the wallet; C syncs as an older version. C's replica is changed directly; A takes
// the change (its write lists that read) but its upload is never kept; C takes it too, and its upload,
// written over by the older version, keeps no list of the read; B takes the change from C's upload.
// Then one of them sets the changed value back (or deletes the card) and the service keeps that upload
// over the other's. The other merged against its earlier kept base, the write before the change, and
// read the change it took as its own: the set-back (or the deletion) was undone on every computer,
// unwarned, under the line that every change was kept once. Each side's line held the change with the
// very cards the other read: the base is those cards, and the set-back stays.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/run/model/OlderWriters.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace olderreader {

namespace {

namespace fs = std::filesystem;

// What the older version keeps of the marks (`sync/run/model/OlderWriters.h`).
enum class Older { Marks, Counts, Lines };
// Who undoes the direct change after all took it: A, which read it itself, or B, which took it from
// the older version's upload; and how.
enum class Undo { ASetsBack, ADeletes, BSetsBack };

struct Case {
    Older older;
    Undo undo;
};

class OlderReader : public ::testing::TestWithParam<Case> {
protected:
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};

    void syncCAsOlder()
    {
        const fs::path file(c.copy);
        const std::vector<uint8_t> before = syncmodel::settingsSectionOf(file, L"secret");
        ASSERT_EQ(c.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        switch (GetParam().older) {
        case Older::Marks: syncmodel::writeAsMarksOnlyVersion(file, L"secret"); break;
        case Older::Counts: syncmodel::writeAsCountsOnlyVersion(file, L"secret", before); break;
        case Older::Lines: syncmodel::writeAsVersionWithoutLines(file, L"secret"); break;
        }
    }
};

} // namespace

TEST_P(OlderReader, TheChangeUndoneAfterAllTookItStaysUndone)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b, &c}));
    // A rename saved with the card anew, as the card window saves it: no merge keeps that record.
    ASSERT_NO_FATAL_FAILURE(runtest::rename(c.copy, L"Gym", L"Gym club"));
    runtest::carry(c, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(syncCAsOlder());
    runtest::carry(c, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(synctesting::contentOf(b.home, L"secret").count(L"Gym club"), 1u);

    const Undo undo = GetParam().undo;
    runtest::Computer& undoer = undo == Undo::BSetsBack ? b : a;
    runtest::Computer& other = undo == Undo::BSetsBack ? a : b;
    if (undo == Undo::ADeletes)
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(undoer.home, L"Gym club"));
    else
        ASSERT_NO_FATAL_FAILURE(runtest::rename(undoer.home, L"Gym club", L"Gym"));
    ASSERT_EQ(undoer.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    // The service keeps the undoer's upload over the other's.
    runtest::carry(undoer, other);

    EXPECT_EQ(other.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    for (const std::wstring& path : {other.home, other.copy}) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym club"), 0u) << runtest::listed(cards) << log.toStdString();
        EXPECT_EQ(cards.count(L"Gym"), undo == Undo::ADeletes ? 0u : 1u) << runtest::listed(cards) << log.toStdString();
        for (const wchar_t* card : {L"Visa", L"Amex", L"Library"})
            EXPECT_EQ(cards.count(card), 1u) << runtest::listed(cards) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderReader,
                         ::testing::Values(Case{Older::Marks, Undo::ASetsBack}, Case{Older::Counts, Undo::ASetsBack},
                                           Case{Older::Lines, Undo::ASetsBack}, Case{Older::Marks, Undo::ADeletes},
                                           Case{Older::Lines, Undo::BSetsBack}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const char* older = info.param.older == Older::Marks    ? "Marks"
                                                 : info.param.older == Older::Counts ? "Counts"
                                                                                     : "Lines";
                             const char* undo = info.param.undo == Undo::ASetsBack  ? "ASetsBack"
                                                : info.param.undo == Undo::ADeletes ? "ADeletes"
                                                                                    : "BSetsBack";
                             return std::string(older) + undo;
                         });

} // namespace olderreader
