// A folder kept in step by a file-sync service: each computer syncs with its own replica, and the
// service keeps one of two uploads made apart. A copy that never saw this computer's last upload
// is merged three ways against the copy both had before, shown by the evidence kept inside the
// last-sync copy: every change of both computers once, deletions of both applied, nothing doubled,
// whatever became of the record beside it and wherever a run was killed.
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/descent/CopyMarks.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using runtest::carry;
using runtest::Computer;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;
using runtest::Content;
using runtest::listed;
using runtest::work;

// What a three-way merge of both computers' work against the copy both had makes: Visa edited on A,
// Amex on B, Library deleted on A, Gym on B, five new cards of each; nothing doubled.
void expectBothComputersWork(const std::wstring& path, const std::string& when)
{
    const Content content = synctesting::contentOf(path, L"secret");
    EXPECT_EQ(content.size(), 12u) << when << "\n" << listed(content);
    ASSERT_EQ(content.count(L"Visa"), 1u) << when;
    ASSERT_EQ(content.count(L"Amex"), 1u) << when;
    EXPECT_EQ(content.at(L"Visa").second, L"edited on A") << when;
    EXPECT_EQ(content.at(L"Amex").second, L"edited on B") << when;
    EXPECT_EQ(content.count(L"Library"), 0u) << when;
    EXPECT_EQ(content.count(L"Gym"), 0u) << when;
    for (const wchar_t* who : {L"A", L"B"})
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(content.count(std::wstring(L"New on ") + who + L" " + std::to_wstring(i)), 1u) << when;
}

class FileSyncService : public runtest::ReplicasInStep {
protected:
    // Each works and syncs with its own replica before the service carried the other's upload.
    void workApart()
    {
        ASSERT_NO_FATAL_FAILURE(work(a.home, L"A", L"Visa", L"Library"));
        ASSERT_NO_FATAL_FAILURE(work(b.home, L"B", L"Amex", L"Gym"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    }

    // The service keeps `winner`'s upload; the loser syncs with it, the service carries the
    // loser's new upload back and the winner syncs.
    void settle(Computer& winner, Computer& loser, const std::string& when)
    {
        carry(winner, loser);
        EXPECT_NE(loser.sync(), SyncResult::Failed) << when;
        const QString log = runtest::newestRun();
        EXPECT_TRUE(log.contains(QStringLiteral("descends from the copy before it"))) << when << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("changed on both sides"))) << when << log.toStdString();
        carry(loser, winner);
        EXPECT_NE(winner.sync(), SyncResult::Failed) << when;
        for (const Computer* computer : {&a, &b})
            expectBothComputersWork(computer->home, when + (computer == &a ? " (on A)" : " (on B)"));
        EXPECT_EQ(synctesting::contentOf(a.home, L"secret"), synctesting::contentOf(b.home, L"secret")) << when;
    }
};

} // namespace

TEST_F(FileSyncService, KeepingBsUploadMergesThreeWaysAgainstTheCopyBothHad)
{
    ASSERT_NO_FATAL_FAILURE(workApart());
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    settle(b, a, "B's upload kept");
}

TEST_F(FileSyncService, KeepingAsUploadMergesThreeWaysAgainstTheCopyBothHad)
{
    ASSERT_NO_FATAL_FAILURE(workApart());
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    settle(a, b, "A's upload kept");
}

namespace {

// What became of the record beside A's last-sync copy after A's upload: the evidence of descent
// is inside the copy, so none of these lets B's stale replica pass for a successor.
enum class Record { Deleted, Damaged, CutShort, WithoutItsMark, Unwritable };

class RecordOfTheUpload : public FileSyncService, public ::testing::WithParamInterface<Record> {};

std::string recordName(const ::testing::TestParamInfo<Record>& info)
{
    switch (info.param) {
    case Record::Deleted: return "Deleted";
    case Record::Damaged: return "Damaged";
    case Record::CutShort: return "CutShort";
    case Record::WithoutItsMark: return "WithoutItsMark";
    case Record::Unwritable: return "Unwritable";
    }
    return "";
}

std::string textOf(const fs::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string text;
    for (int c; file && (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    if (file)
        std::fclose(file);
    return text;
}

void writeText(const fs::path& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

} // namespace

TEST_P(RecordOfTheUpload, NeverLetsAStaleReplicaDeleteOrTakeBack)
{
    ASSERT_NO_FATAL_FAILURE(workApart());
    const fs::path identity = a.identity();
    ASSERT_TRUE(fs::exists(identity));
    if (GetParam() == Record::Unwritable) {
        // A folder in its place: the record cannot be written, the three files are.
        fs::remove(identity);
        fs::create_directory(identity);
        EXPECT_EQ(a.sync(), SyncResult::Failed);
    } else {
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    }
    const std::string text = textOf(identity);
    switch (GetParam()) {
    case Record::Deleted: fs::remove(identity); break;
    case Record::Damaged: writeText(identity, "Kestrin sync identity 1\nkey-type=x\x01\n"); break;
    case Record::CutShort: writeText(identity, text.substr(0, text.size() / 2)); break;
    case Record::WithoutItsMark: {
        std::string kept;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at + 1);
            if (line.rfind("copy", 0) != 0)
                kept += line;
            at = end == std::string::npos ? text.size() : end + 1;
        }
        writeText(identity, kept);
        break;
    }
    case Record::Unwritable: fs::remove(identity); break;
    }
    settle(b, a, recordName(::testing::TestParamInfo<Record>(GetParam(), 0)));
}

INSTANTIATE_TEST_SUITE_P(Records, RecordOfTheUpload,
                         ::testing::Values(Record::Deleted, Record::Damaged, Record::CutShort, Record::WithoutItsMark,
                                           Record::Unwritable),
                         recordName);

// A's upload killed at each flush to disk, in a child process: B's stale replica then kept, the
// result is still every change of both once.
TEST_F(FileSyncService, AKillAnywhereInTheUploadThenAStaleReplicaLosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(workApart());
    const runtest::SavedFolders saved(
        {scratch.path() / "A", scratch.path() / "B", runtest::syncDataOf(a), runtest::syncDataOf(b)},
        scratch.path() / "saved");
    const auto run = [&] { a.sync(); };
    const uint64_t flushes = runtest::runCountingFlushes(run);
    ASSERT_GT(flushes, 2u);
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when = "after a kill at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when));
        // Whatever the kill left, B's replica now stands in A's; A syncs, then B.
        carry(b, a);
        EXPECT_NE(a.sync(), SyncResult::Failed) << when;
        carry(a, b);
        EXPECT_NE(b.sync(), SyncResult::Failed) << when;
        for (const Computer* computer : {&a, &b}) {
            const Content content = synctesting::contentOf(computer->home, L"secret");
            // Nothing of either is lost and nothing deleted that was not deleted on purpose.
            for (const wchar_t* name : {L"Visa", L"Amex"})
                EXPECT_EQ(content.count(name), 1u) << when;
            for (const wchar_t* who : {L"A", L"B"})
                for (int i = 0; i < 5; ++i)
                    EXPECT_EQ(content.count(std::wstring(L"New on ") + who + L" " + std::to_wstring(i)), 1u) << when;
            bool editA = false, editB = false;
            for (const auto& [name, card] : content) {
                editA = editA || card.second == L"edited on A";
                editB = editB || card.second == L"edited on B";
            }
            EXPECT_TRUE(editA && editB) << when << "\n" << listed(content);
        }
    }
}

// The advice for a damaged copy followed as written: the file removed, the next sync makes it anew
// from this computer's wallet, and the other computer, whose work only the removed file held,
// keeps it and brings it back.
TEST_F(FileSyncService, TheDamagedCopyAdviceFollowedLosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(work(b.home, L"B", L"Amex", L"Gym"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);
    {
        TestWallet wallet(a.home);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        ASSERT_EQ(wallet.editNotes(wallet.cardId(L"Visa"), L"edited on A"), 0u);
    }
    fs::resize_file(runtest::pathOf(a.copy), fs::file_size(runtest::pathOf(a.copy)) / 2);
    EXPECT_EQ(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    ASSERT_TRUE(log.contains(QStringLiteral("remove that file"))) << log.toStdString();
    fs::remove(runtest::pathOf(a.copy));
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    carry(a, b);
    EXPECT_NE(b.sync(), SyncResult::Failed);
    carry(b, a);
    EXPECT_NE(a.sync(), SyncResult::Failed);
    for (const Computer* computer : {&a, &b}) {
        const Content content = synctesting::contentOf(computer->home, L"secret");
        for (const wchar_t* name : {L"Visa", L"Amex", L"Library"})
            EXPECT_EQ(content.count(name), 1u) << listed(content);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(content.count(L"New on B " + std::to_wstring(i)), 1u) << listed(content);
        bool editA = false, editB = false;
        for (const auto& [name, card] : content) {
            editA = editA || card.second == L"edited on A";
            editB = editB || card.second == L"edited on B";
        }
        EXPECT_TRUE(editA && editB) << listed(content);
    }
}

// A computer away while others write the file more than a thousand times (more than any list of
// marks keeps): its next sync still finds the copy it last saw among the copy's ancestors, takes
// their deletions and doubles nothing. The others write as a sync does, through the wallet engine,
// each write's mark and count in the same commit as its change (a thousand whole runs would take
// a quarter of an hour under the sanitizers).
TEST_F(FileSyncService, AComputerAwayForAThousandWritesTakesTheirDeletions)
{
    const uint64_t others[2] = {Sync::WriterCounts::newWriter(), Sync::WriterCounts::newWriter()};
    {
        TestWallet wallet(a.copy);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        for (int write = 0; write < 1005; ++write) {
            std::vector<uint8_t> bytes(Sync::CopyMarks::kMaxBytes);
            ASSERT_EQ(wallet.wallet.readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
            const Sync::CopyMarks marks = Sync::CopyMarks::fromBytes(bytes.data(), bytes.size());
            const uint64_t writer = others[write % 2];
            const std::vector<uint8_t> next =
                marks
                    .after(
                        Sync::CopyWrite{Sync::CopyMarks::newMark(), writer, marks.counts().countOf(writer) + 1, {}, {}})
                    .toBytes();
            ASSERT_EQ(wallet.editNotes(wallet.cardId(L"Amex"), (L"write " + std::to_wstring(write)).c_str()), 0u);
            if (write == 500) {
                const uint64_t gone = wallet.cardId(L"Gym");
                ASSERT_EQ(
                    wallet.change([&] { return wallet.wallet.deleteCard(static_cast<int64_t>(gone), true, nullptr); }),
                    0u);
            }
            ASSERT_EQ(wallet.change([&] {
                return wallet.wallet.writeSettingsSection(next.data(), static_cast<uint32_t>(next.size()));
            }),
                      0u)
                << write;
        }
    }
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();
    EXPECT_FALSE(log.contains(QStringLiteral("first sync"))) << log.toStdString();
    const Content content = synctesting::contentOf(a.home, L"secret");
    EXPECT_EQ(content.size(), 3u) << listed(content);
    EXPECT_EQ(content.count(L"Gym"), 0u);
    ASSERT_EQ(content.count(L"Amex"), 1u);
    EXPECT_EQ(content.at(L"Amex").second, L"write 1004");
}
