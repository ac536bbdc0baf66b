// The cost of one small committed transaction of the block file (one record of a section of
// 1,000 changed, flushed to disk) beside SQLite's single-row UPDATE with synchronous=FULL, both
// on real files in the same folder. Ends with the block file's time as a multiple of SQLite's.
// Then the upkeep of a 20 MiB wallet of which half is free: compacting it and checking it.
//
// The files go into $KESTRIN_BENCH_DIR, else a new folder under the current one: a RAM-backed
// folder such as a tmpfs /tmp would make every flush free.
#include "MedianTimeReporter.h"

#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kRecords = 1000;
constexpr uint32_t kRecordSize = 60;
constexpr uint32_t kRecordSlot = 64; // eight records to a block
constexpr uint32_t kRecordsPerBlock = 512 / kRecordSlot;

std::string g_folder;

std::string benchFile(const char* name) { return g_folder + "/" + name; }

std::vector<uint8_t> record(uint32_t number, uint32_t version)
{
    std::vector<uint8_t> bytes(kRecordSize);
    for (uint32_t i = 0; i < kRecordSize; ++i)
        bytes[i] = uint8_t(number * 13 + version * 7 + i);
    return bytes;
}

void blockFileCommit(benchmark::State& state)
{
    const std::string path = benchFile("records.wlt");
    std::remove(path.c_str());
    const std::wstring widePath(path.begin(), path.end());
    {
        DBWallet::DBAccess db;
        bool created = false;
        if (db.open(widePath.c_str(), created, 0, 0) || db.beginTransaction(true)) {
            state.SkipWithError("cannot create the block file");
            return;
        }
        uint32_t section = 0;
        uint32_t code = db.createSection(section, 3, 0);
        for (uint32_t b = 0; !code && b < kRecords / kRecordsPerBlock; ++b) {
            DBWallet::BlockHolder block(db);
            code = block.get(section, b);
            if (!code)
                code = block.write();
            for (uint32_t r = 0; !code && r < kRecordsPerBlock; ++r)
                std::memcpy(block.data() + r * kRecordSlot, record(b * kRecordsPerBlock + r, 0).data(), kRecordSize);
        }
        if (db.endTransaction(code)) {
            state.SkipWithError("cannot fill the block file");
            return;
        }
    }
    DBWallet::DBAccess db;
    bool created = false;
    if (db.open(widePath.c_str(), created, 0, 0)) {
        state.SkipWithError("the block file did not open");
        return;
    }
    std::mt19937 random(1);
    uint32_t version = 1;
    for (auto _ : state) {
        const uint32_t number = random() % kRecords;
        if (db.beginTransaction(true)) {
            state.SkipWithError("no transaction");
            break;
        }
        DBWallet::BlockHolder block(db);
        uint32_t code = block.get(2, number / kRecordsPerBlock);
        if (!code)
            code = block.write();
        if (!code)
            std::memcpy(block.data() + (number % kRecordsPerBlock) * kRecordSlot, record(number, version++).data(),
                        kRecordSize);
        block.release();
        if (db.endTransaction(code)) {
            state.SkipWithError("commit failed");
            break;
        }
    }
    db.close();
    std::remove(path.c_str());
}

bool sqliteRun(sqlite3* db, const char* statement) { return sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK; }

void sqliteUpdate(benchmark::State& state)
{
    const std::string path = benchFile("records.sqlite");
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    bool ready = sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqliteRun(db, "PRAGMA synchronous=FULL") &&
                 sqliteRun(db, "CREATE TABLE records (id INTEGER PRIMARY KEY, data BLOB)") &&
                 sqliteRun(db, "BEGIN") &&
                 sqlite3_prepare_v2(db, "INSERT INTO records VALUES (?, ?)", -1, &insert, nullptr) == SQLITE_OK;
    for (uint32_t number = 0; ready && number < kRecords; ++number) {
        const std::vector<uint8_t> data = record(number, 0);
        sqlite3_bind_int(insert, 1, int(number));
        sqlite3_bind_blob(insert, 2, data.data(), int(data.size()), SQLITE_TRANSIENT);
        ready = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    ready = ready && sqliteRun(db, "COMMIT") &&
            sqlite3_prepare_v2(db, "UPDATE records SET data = ? WHERE id = ?", -1, &update, nullptr) == SQLITE_OK;
    if (!ready)
        state.SkipWithError(db ? sqlite3_errmsg(db) : "cannot open SQLite");
    std::mt19937 random(1);
    uint32_t version = 1;
    for (auto _ : state) {
        if (!ready)
            break;
        const uint32_t number = random() % kRecords;
        const std::vector<uint8_t> data = record(number, version++);
        sqlite3_bind_blob(update, 1, data.data(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 2, int(number));
        if (sqlite3_step(update) != SQLITE_DONE || sqlite3_reset(update) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_close(db);
    std::remove(path.c_str());
}

// A 20 MiB file (access format 3) of 40 sections of 1,000 blocks, every other one deleted, so
// that its free half lies in runs all through it. Made once; every compaction gets a copy.
const std::string& halfFreeFile()
{
    static const std::string path = [] {
        const std::string file = benchFile("half-free.wlt");
        std::remove(file.c_str());
        const std::wstring widePath(file.begin(), file.end());
        DBWallet::DBAccess db(nullptr, 3);
        bool created = false;
        uint32_t code = db.open(widePath.c_str(), created, 0, 0);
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
                if (!code)
                    std::memset(block.data(), int(section + i), 512);
            }
            code = db.endTransaction(code);
        }
        if (!code)
            code = db.beginTransaction(true);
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
        char made[] = "./bench-blockfile-XXXXXX";
        if (!mkdtemp(made)) {
            std::perror("mkdtemp");
            return 1;
        }
        g_folder = made;
    }
    for (auto* b : {benchmark::RegisterBenchmark("CommitOneRecord/blockfile", blockFileCommit),
                    benchmark::RegisterBenchmark("CommitOneRecord/sqlite", sqliteUpdate)})
        b->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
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
    std::remove(benchFile("half-free.wlt").c_str());
    const double ours = reporter.times["CommitOneRecord/blockfile"];
    const double sqlite = reporter.times["CommitOneRecord/sqlite"];
    if (ours > 0 && sqlite > 0)
        std::printf("\nOne committed record: block file %.0f us, SQLite %.0f us, block file / SQLite = %.2fx\n", ours,
                    sqlite, ours / sqlite);
    if (!std::getenv("KESTRIN_BENCH_DIR"))
        rmdir(g_folder.c_str());
    benchmark::Shutdown();
    return 0;
}
