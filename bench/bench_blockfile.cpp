// The cost of one small committed transaction of the block file (one record of a section of
// 1,000 changed, flushed to disk) beside SQLite's single-row UPDATE with synchronous=FULL, both
// on real files in the same folder, taken in turn 1,000 times. Ends with the median of the
// pairs' ratios (block file time / SQLite time).
// Then the upkeep of a 20 MiB wallet of which half is free: compacting it and checking it.
//
// The files go into $KESTRIN_BENCH_DIR, else a new folder under the current one: a RAM-backed
// folder such as a tmpfs /tmp would make every flush free.
#include "Median.h"
#include "MedianTimeReporter.h"

#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The count must stay a multiple of kRecordsPerBlock, because the constructor below fills whole
// blocks only: 1000 / 8 = 125 blocks. With 1,001 the division would still give 125, and record
// 1000 would belong to block 125, which was not filled.
constexpr uint32_t kRecords = 1000;
constexpr uint32_t kRecordSize = 60;
constexpr uint32_t kRecordSlot = 64; // eight records to a block
constexpr uint32_t kRecordsPerBlock = 512 / kRecordSlot;

// Set by main before the benchmarks run, since benchFile() builds each path from it.
std::string g_folder;
// Left by commitPairs for the closing line that main prints. A ratio still at 0 means that the
// pairs did not run to the end, and then main prints no such line.
double g_commitRatio = 0;
double g_commitMicros = 0;
double g_sqliteMicros = 0;

std::string benchFile(const char* name) { return g_folder + "/" + name; }

// The content follows from the two numbers alone, so both stores can be given the same bytes
// without sharing a buffer. Each byte wraps at 256. Record 2 in version 1 starts with 2 * 13 + 1 *
// 7 = 33, then 34; version 2 starts with 40, so consecutive versions differ in every byte.
std::vector<uint8_t> record(uint32_t number, uint32_t version)
{
    std::vector<uint8_t> bytes(kRecordSize);
    for (uint32_t i = 0; i < kRecordSize; ++i)
        bytes[i] = uint8_t(number * 13 + version * 7 + i);
    return bytes;
}

// The block file of 1,000 records, committing one changed record per call.
class BlockFileRecords {
public:
    BlockFileRecords() : m_path(benchFile("records.wlt"))
    {
        // The folder may be one that an earlier run used, and the records must go into a new file.
        std::remove(m_path.c_str());
        const std::wstring widePath(m_path.begin(), m_path.end());
        bool created = false;
        // Nonzero codes are failures. Returning here leaves m_ready false, which commitPairs
        // checks before it times anything.
        if (m_db.open(widePath.c_str(), created, 0, 0) || m_db.beginTransaction(true))
            return;
        uint32_t section = 0;
        // commit() names this section by the literal 2 and not through this variable, so the two
        // must keep agreeing if sections are added or reordered here.
        uint32_t code = m_db.createSection(section, 3, 0);
        // The first failure stops both loops and its code is carried to endTransaction. Block b
        // holds records b * 8 to b * 8 + 7, so block 3 holds 24 to 31.
        for (uint32_t b = 0; !code && b < kRecords / kRecordsPerBlock; ++b) {
            DBWallet::BlockHolder block(m_db);
            code = block.get(section, b);
            if (!code)
                code = block.write();
            for (uint32_t r = 0; !code && r < kRecordsPerBlock; ++r)
                std::memcpy(block.data() + r * kRecordSlot, record(b * kRecordsPerBlock + r, 0).data(), kRecordSize);
        }
        m_ready = m_db.endTransaction(code) == DBWallet::RESULT_OK;
    }
    ~BlockFileRecords()
    {
        m_db.close();
        std::remove(m_path.c_str());
    }
    bool ready() const { return m_ready; }

    bool commit(uint32_t number, uint32_t version)
    {
        if (m_db.beginTransaction(true))
            return false;
        DBWallet::BlockHolder block(m_db);
        // Record 13 lies in block 13 / 8 = 1, slot 13 % 8 = 5, at byte 5 * 64 = 320. This must
        // match the layout that the constructor wrote.
        uint32_t code = block.get(2, number / kRecordsPerBlock);
        if (!code)
            code = block.write();
        if (!code)
            std::memcpy(block.data() + (number % kRecordsPerBlock) * kRecordSlot, record(number, version).data(),
                        kRecordSize);
        // The holder would otherwise keep its block until the function returns, which is after the
        // transaction has ended.
        block.release();
        return m_db.endTransaction(code) == DBWallet::RESULT_OK;
    }

private:
    std::string m_path;
    DBWallet::DBAccess m_db;
    bool m_ready = false;
};

bool sqliteRun(sqlite3* db, const char* statement)
{
    return sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The same 1,000 records in SQLite (synchronous=FULL), one row updated per call.
class SqliteRecords {
public:
    SqliteRecords() : m_path(benchFile("records.sqlite"))
    {
        std::remove(m_path.c_str());
        sqlite3_stmt* insert = nullptr;
        // The chain stops at its first failure, with insert still null if the statement was not
        // reached. One explicit transaction spans all the inserts, since without it each of the
        // 1,000 rows would be committed, and flushed, by itself.
        bool ready = sqlite3_open(m_path.c_str(), &m_db) == SQLITE_OK && sqliteRun(m_db, "PRAGMA synchronous=FULL") &&
                     sqliteRun(m_db, "CREATE TABLE records (id INTEGER PRIMARY KEY, data BLOB)") &&
                     sqliteRun(m_db, "BEGIN") &&
                     sqlite3_prepare_v2(m_db, "INSERT INTO records VALUES (?, ?)", -1, &insert, nullptr) == SQLITE_OK;
        for (uint32_t number = 0; ready && number < kRecords; ++number) {
            const std::vector<uint8_t> data = record(number, 0);
            sqlite3_bind_int(insert, 1, int(number));
            // SQLITE_TRANSIENT makes SQLite take its own copy: a binding outlives sqlite3_reset,
            // while the vector ends with this pass.
            sqlite3_bind_blob(insert, 2, data.data(), int(data.size()), SQLITE_TRANSIENT);
            // The statement has to be reset before the next pass can bind new values to it.
            ready = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
        // Also reached after a failure; finalizing a null statement does nothing.
        sqlite3_finalize(insert);
        // The UPDATE is prepared once here, so that the timed commits do not include parsing it.
        m_ready =
            ready && sqliteRun(m_db, "COMMIT") &&
            sqlite3_prepare_v2(m_db, "UPDATE records SET data = ? WHERE id = ?", -1, &m_update, nullptr) == SQLITE_OK;
    }
    ~SqliteRecords()
    {
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has unfinalized statements.
        sqlite3_finalize(m_update);
        sqlite3_close(m_db);
        std::remove(m_path.c_str());
    }
    bool ready() const { return m_ready; }

    // No BEGIN is open, so each UPDATE is a transaction of its own and sqlite3_step returns after
    // committing it. That puts the flush inside the measured time, as in the block file's commit.
    bool commit(uint32_t number, uint32_t version)
    {
        const std::vector<uint8_t> data = record(number, version);
        sqlite3_bind_blob(m_update, 1, data.data(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_update, 2, int(number));
        return sqlite3_step(m_update) == SQLITE_DONE && sqlite3_reset(m_update) == SQLITE_OK;
    }

private:
    std::string m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_update = nullptr;
    bool m_ready = false;
};

// Our commit and SQLite's in turn, so that both meet the same state of the disk (its flush times
// drift over seconds); the figure is the median of the pairs' ratios.
void commitPairs(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kPairs = 1000;
    BlockFileRecords ours;
    SqliteRecords sqlite;
    if (!ours.ready() || !sqlite.ready()) {
        state.SkipWithError("cannot make the two files");
        return;
    }
    // The fixed seed gives the same sequence of records in every run.
    std::mt19937 random(1);
    uint32_t version = 1;
    for (auto _ : state) {
        std::vector<double> oursMicros, sqliteMicros, ratios;
        for (int pair = 0; pair < kPairs; ++pair) {
            const uint32_t number = random() % kRecords;
            const Clock::time_point start = Clock::now();
            const bool committed = ours.commit(number, version);
            const Clock::time_point middle = Clock::now();
            // The version is raised only after both stores have used it, so a pair writes the same
            // record with the same bytes.
            const bool updated = sqlite.commit(number, version++);
            const Clock::time_point end = Clock::now();
            if (!committed || !updated) {
                state.SkipWithError("a commit failed");
                return;
            }
            oursMicros.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
            sqliteMicros.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
            // Dividing within the pair cancels a slow spell of the disk: 200 / 100 us and 600 /
            // 300 us both give 2. The median of these ratios need not equal the quotient of the
            // two median times.
            ratios.push_back(oursMicros.back() / sqliteMicros.back());
        }
        state.counters["blockfile us"] = median(oursMicros);
        state.counters["sqlite us"] = median(sqliteMicros);
        state.counters["ratio"] = median(ratios);
        g_commitRatio = median(ratios);
        g_commitMicros = median(oursMicros);
        g_sqliteMicros = median(sqliteMicros);
    }
}

// A 20 MiB file (access format 3) of 40 sections of 1,000 blocks, every other one deleted, so
// that its free half lies in runs all through it. Made once; every compaction gets a copy.
const std::string& halfFreeFile()
{
    // Built on the first call, which both callers make before their timed loop. A failure is kept
    // as an empty path and not tried again, so callers test for empty.
    static const std::string path = [] {
        const std::string file = benchFile("half-free.wlt");
        std::remove(file.c_str());
        const std::wstring widePath(file.begin(), file.end());
        DBWallet::DBAccess db(nullptr, 3);
        bool created = false;
        uint32_t code = db.open(widePath.c_str(), created, 0, 0);
        // Sections 2 to 41, each in its own transaction: 40 * 1,000 * 512 = 20,480,000 bytes of
        // blocks.
        for (uint32_t section = 2; !code && section < 42; ++section) {
            code = db.beginTransaction(true);
            uint32_t number = section;
            if (!code)
                code = db.createSection(number, 3, 0);
            for (uint32_t i = 0; !code && i < 1000; ++i) {
                DBWallet::BlockHolder block(db);
                code = block.get(section, i);
                if (!code)
                    code = block.write();
                // memset keeps the low byte of the sum: section 5, block 300 gives 305, stored as
                // 49.
                if (!code)
                    std::memset(block.data(), int(section + i), 512);
            }
            code = db.endTransaction(code);
        }
        if (!code)
            code = db.beginTransaction(true);
        // The odd sections 3 to 41 are 20 of the 40, and each lies between even ones that stay.
        for (uint32_t section = 3; !code && section < 42; section += 2)
            code = db.deleteSection(section);
        if (!code)
            code = db.endTransaction(code);
        return code ? std::string() : file;
    }();
    return path;
}

void compactHalfFreeFile(benchmark::State& state)
{
    if (halfFreeFile().empty()) {
        state.SkipWithError("cannot make the half-free file");
        return;
    }
    const std::string copy = benchFile("compacted.wlt");
    const std::wstring widePath(copy.begin(), copy.end());
    for (auto _ : state) {
        // Compaction changes the file, so each iteration starts from a new copy. The copying and
        // opening stay outside the time reported through SetIterationTime.
        std::filesystem::copy_file(halfFreeFile(), copy, std::filesystem::copy_options::overwrite_existing);
        DBWallet::DBAccess db;
        bool created = false;
        if (db.open(widePath.c_str(), created, 0, 0)) {
            state.SkipWithError("cannot open the copy");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const uint32_t code = db.compactFile();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(spent.count());
        if (code) {
            state.SkipWithError("compaction failed");
            break;
        }
        int64_t size = 0;
        db.getFileSize(size);
        state.counters["MiB after"] = double(size) / (1024 * 1024);
    }
    std::remove(copy.c_str());
}

void checkHalfFreeFile(benchmark::State& state)
{
    const std::wstring widePath(halfFreeFile().begin(), halfFreeFile().end());
    DBWallet::DBAccess db;
    bool created = false;
    // The empty path is tested first, so open is not tried on it. The mode is read-only because
    // this is the original from which compactHalfFreeFile takes its copies.
    if (halfFreeFile().empty() || db.open(widePath.c_str(), created, DBWallet::DBAccess::MODE_READ_ONLY, 0)) {
        state.SkipWithError("cannot open the half-free file");
        return;
    }
    for (auto _ : state) {
        DBWallet::DBAccess::IntegrityReport report;
        if (db.checkIntegrity(report) || !report.Valid) {
            state.SkipWithError("the file is not valid");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* folder = std::getenv("KESTRIN_BENCH_DIR"); folder && *folder) {
        g_folder = folder;
    } else {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char made[] = "./bench-blockfile-XXXXXX";
        if (!mkdtemp(made)) {
            std::perror("mkdtemp");
            return 1;
        }
        g_folder = made;
    }
    // One iteration already holds the 1,000 pairs; further ones would overwrite the figures kept
    // for the closing line.
    benchmark::RegisterBenchmark("CommitOneRecord/1000PairsBlockfileThenSqlite", commitPairs)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Upkeep20MiB/compact", compactHalfFreeFile)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Upkeep20MiB/checkIntegrity", checkHalfFreeFile)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // This file outlives the benchmarks that share it, so it is removed here, before rmdir, which
    // can remove only an empty folder.
    std::remove(benchFile("half-free.wlt").c_str());
    if (g_commitRatio > 0)
        std::printf("\nOne committed record (medians of 1,000 interleaved pairs): block file %.0f us, SQLite %.0f us, "
                    "block file / SQLite = %.2fx\n",
                    g_commitMicros, g_sqliteMicros, g_commitRatio);
    if (!std::getenv("KESTRIN_BENCH_DIR"))
        rmdir(g_folder.c_str());
    benchmark::Shutdown();
    return 0;
}
