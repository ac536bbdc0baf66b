// B's link is removed and added again (or its sync data folder lost), and B's user changes the wallet
// before the re-added link's first sync, while A edits and deletes and syncs. No record of the link
// is kept, but B's last sync kept the digests of the cards it left, and the folder's file descends
// from that write: every change of either side is taken once and every deletion applied, where a
// union brought A's deletion back and kept A's edit beside the value it replaced.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/run/model/OlderWriters.h"
#include "sync/testing/WalletContent.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace relinkedchangedwallet {

namespace fs = std::filesystem;

enum class RecordLost { LinkReAdded, SyncDataLost };

// Whether the log shows the line of `key` as a warning (in blue): told only as information, a value
// one side changed or removed, kept in the other side's version, would pass unnoticed.
bool warnsWith(const QString& log, const wchar_t* key)
{
    const QString text = QString::fromStdWString(Sync::resourceText(key));
    const QString ending = text.split(QRegularExpression(QStringLiteral("%l?[sdu]"))).last().trimmed();
    for (const QString& line : log.split(QStringLiteral("<br/>")))
        if (line.contains(ending))
            return line.contains(QStringLiteral("color:blue"));
    return false;
}

class RelinkedChangedWallet : public ::testing::TestWithParam<RecordLost>, public runtest::TwoComputers {
protected:
    // B's record of the link is gone, the way the case says.
    void loseRecord() { loseRecordOf(b); }
    // That computer's record of the link is gone, the way the case says.
    void loseRecordOf(runtest::Computer& computer)
    {
        if (GetParam() == RecordLost::SyncDataLost) {
            fs::remove_all(runtest::syncDataOf(computer));
            return;
        }
        computer.relink();
    }

    // B's record lost; B sets Visa's notes and deletes Library, A sets `editedOnA`'s notes, deletes
    // Gym and syncs.
    void workApartWithoutRecord(const wchar_t* editedOnA)
    {
        ASSERT_NO_FATAL_FAILURE(loseRecord());
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"on B"));
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Library"));
        ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, editedOnA, L"on A"));
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Gym"));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    }
};

TEST_P(RelinkedChangedWallet, TakesEveryChangeOfBothSidesOnce)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(syncInStep());
    ASSERT_NO_FATAL_FAILURE(loseRecord());
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Lime"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"on B"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Library"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"on A"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Gym"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();

    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_DESCENTNOTRECORDED)) << log.toStdString();
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet())
        runtest::expectExactly(path, {{L"Visa", L"on B"}, {L"Amex", L"on A"}, {L"Lime", L"new"}}, where);
}

// A card both changed since B's last sync is kept in both versions, and the run says so; what only
// one side did is still taken once.
TEST_P(RelinkedChangedWallet, KeepsACardBothChangedInBothVersions)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(syncInStep());
    ASSERT_NO_FATAL_FAILURE(workApartWithoutRecord(L"Visa"));

    EXPECT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITEKEPTTWICE)) << log.toStdString();
    EXPECT_TRUE(warnsWith(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITEKEPTTWICE)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE)) << log.toStdString();
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.size(), 3u) << where << "\n" << runtest::listed(cards);
        EXPECT_FALSE(cards.contains(L"Library")) << where << "\n" << runtest::listed(cards);
        EXPECT_FALSE(cards.contains(L"Gym")) << where << "\n" << runtest::listed(cards);
        ASSERT_TRUE(cards.contains(L"Amex")) << where << "\n" << runtest::listed(cards);
        std::multiset<std::wstring> visas;
        for (const auto& [name, card] : cards)
            if (name.starts_with(L"Visa"))
                visas.insert(card.second);
        EXPECT_EQ(visas, (std::multiset<std::wstring>{L"on A", L"on B"})) << where << "\n" << runtest::listed(cards);
    }
}

// B's last sync is written as a version that keeps counts without their marks leaves the folder's
// file (no commit count kept with its mark), and a card is then added to that file directly. Its mark
// is one B's wallet holds, but nothing shows the file still holds what that write left: B's wallet,
// just as its own write left it, is the base, and the card is kept everywhere. Taken as the base, the
// file made the card read as deleted on B, and it was deleted everywhere with no word.
TEST_P(RelinkedChangedWallet, KeepsACardAddedDirectlyAfterAnOlderVersionWroteTheFile)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(syncInStep());
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"on B"));
    const std::vector<uint8_t> before = syncmodel::settingsSectionOf(fs::path(b.copy), L"secret");
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    syncmodel::writeAsCountsOnlyVersion(fs::path(b.copy), L"secret", before);
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.copy, L"Lime"));
    ASSERT_NO_FATAL_FAILURE(loseRecord());

    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTLOCALUNRECORDED)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTCOPY)) << log.toStdString();
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet())
        runtest::expectExactly(
            path,
            {{L"Visa", L"on B"}, {L"Amex", L"first"}, {L"Library", L"first"}, {L"Gym", L"first"}, {L"Lime", L"new"}},
            where);
}

// Cards with a picture or an attachment, each changed on one side only: their files are alike on
// both sides, so the write's cards are rebuilt whole and the changes taken once, files kept. A card
// with files left out of the rebuilt base was kept twice, or the whole merge fell back to the union.
TEST_P(RelinkedChangedWallet, TakesChangesOfCardsWithFilesOnce)
{
    using DBWallet::DDCardRec;
    const std::vector<uint8_t> picture{0x89, 'P', 'N', 'G', 1, 2, 3}, attachment{'%', 'P', 'D', 'F', 9, 8};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Visa", DDCardRec::SLOT_PICTURE, picture, L"card.png"));
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Amex", DDCardRec::SLOT_ATTACHMENT, attachment, L"terms.pdf"));
    ASSERT_NO_FATAL_FAILURE(syncInStep());
    ASSERT_NO_FATAL_FAILURE(workApartWithoutRecord(L"Amex"));

    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE)) << log.toStdString();
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        runtest::expectExactly(path, {{L"Visa", L"on B"}, {L"Amex", L"on A"}}, where);
        for (const runtest::CardValues& card : runtest::valuesOf(path)) {
            EXPECT_EQ(card.picture, card.name == L"Visa" ? picture : std::vector<uint8_t>{}) << where;
            EXPECT_EQ(card.attachment, card.name == L"Amex" ? attachment : std::vector<uint8_t>{}) << where;
        }
    }
}

// A renames or moves Visa and syncs; B deletes it, and B's record of the link is lost. B's last
// write kept the digests of its cards' records and of their headers: A's Visa, its record still the
// write's but not its header, is no card of that write, so the rename or move is a change, kept over
// B's deletion, once, everywhere. With the records' digests alone, A's Visa counted as the write's
// and B's deletion took it out of every wallet with no word.
TEST_P(RelinkedChangedWallet, KeepsACardRenamedOrMovedOnOneSideThatTheOtherDeleted)
{
    struct Case {
        const char* name;
        std::function<void(const std::wstring&)> change;
        std::wstring nowNamed, category;
    };
    const Case cases[] = {
        {"renamed", [](const std::wstring& path) { runtest::renameInList(path, L"Visa", L"Visa card"); }, L"Visa card",
         L"Bank"},
        {"moved", [](const std::wstring& path) { runtest::moveTo(path, L"Visa", L"Mail"); }, L"Visa", L"Mail"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        runtest::TwoComputers pair;
        runtest::makeStartingWallet(pair.a.home);
        ASSERT_NO_FATAL_FAILURE(pair.syncInStep());
        ASSERT_NO_FATAL_FAILURE(one.change(pair.a.home));
        ASSERT_EQ(pair.a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(pair.b.home, L"Visa"));
        ASSERT_NO_FATAL_FAILURE(loseRecordOf(pair.b));

        EXPECT_EQ(pair.b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        const QString log = runtest::newestRun();
        EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE)) << log.toStdString();
        EXPECT_EQ(pair.a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        for (const auto& [where, path] : pair.everyWallet()) {
            const runtest::Content cards = synctesting::contentOf(path, L"secret");
            EXPECT_EQ(cards.size(), 4u) << where << "\n" << runtest::listed(cards);
            ASSERT_TRUE(cards.contains(one.nowNamed)) << where << "\n" << runtest::listed(cards);
            EXPECT_EQ(cards.at(one.nowNamed), std::make_pair(one.category, std::wstring(L"first")))
                << where << "\n"
                << runtest::listed(cards);
        }
    }
}

// As above, but B's last write was made by a version that kept no digests of its cards' headers:
// nothing shows whether A's Visa is as that write left it, so the run merges as the union and says
// so, and Visa is kept, moved, everywhere. Taken as the write's, it was deleted everywhere with no word.
TEST_P(RelinkedChangedWallet, KeepsACardMovedOnOneSideThatTheOtherDeletedWhereTheWriteKeptNoHeaders)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(syncInStep());
    syncmodel::writeAsVersionWithoutHeaders(fs::path(b.home), L"secret");
    ASSERT_NO_FATAL_FAILURE(runtest::moveTo(a.home, L"Visa", L"Mail"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Visa"));
    ASSERT_NO_FATAL_FAILURE(loseRecord());

    EXPECT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_DESCENTNOTRECORDED)) << log.toStdString();
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.size(), 4u) << where << "\n" << runtest::listed(cards);
        ASSERT_TRUE(cards.contains(L"Visa")) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(cards.at(L"Visa"), std::make_pair(std::wstring(L"Mail"), std::wstring(L"first")))
            << where << "\n"
            << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, RelinkedChangedWallet,
                         ::testing::Values(RecordLost::LinkReAdded, RecordLost::SyncDataLost),
                         [](const ::testing::TestParamInfo<RecordLost>& info) {
                             return std::string(info.param == RecordLost::LinkReAdded ? "LinkReAdded" : "SyncDataLost");
                         });

} // namespace relinkedchangedwallet
