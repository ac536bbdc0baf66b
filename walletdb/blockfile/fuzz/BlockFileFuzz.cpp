// Opens arbitrary bytes as a wallet block file and works on it the way the wallet does: reads
// every section, checks its integrity, changes it in a transaction, compacts it and undoes the
// last commit. Besides not crashing, a file the block file accepted and changed must still
// open afterwards.
#include "base/testing/MemoryPlatform.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using DBWallet::BlockHolder;
using DBWallet::DBAccess;
using DBWallet::RESULT_OK;

namespace {

const wchar_t* const kPath = L"/fuzz.wlt";

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "block file fuzz check failed: %s\n", what);
        std::abort();
    }
}

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Reads the first blocks of every section in use; answers the first section of the record
// layer's that exists, or 0.
uint32_t readSections(DBAccess& db)
{
    uint8_t entry[64];
    if (db.getSectionEntry(0, entry))
        return 0;
    const uint32_t sections = std::min<uint32_t>(word(entry) * 8u, 256);
    uint32_t first = 0;
    for (uint32_t s = 0; s < sections; ++s) {
        if (db.getSectionEntry(s, entry) || entry[4] == 0)
            continue;
        if (s >= 2 && !first)
            first = s;
        const uint32_t blocks = std::min<uint32_t>(word(entry), 40);
        for (uint32_t i = 0; i < blocks; ++i) {
            BlockHolder block(db);
            // Only reaching the block matters: a damaged tree answers with an error.
            (void)block.get(s, i);
        }
    }
    return first;
}

uint32_t change(DBAccess& db, uint32_t section)
{
    uint32_t code = db.beginTransaction(true);
    if (code)
        return code;
    uint32_t fresh = 0;
    code = db.createSection(fresh, 9, 0);
    for (uint32_t i = 0; !code && i < 30; ++i) {
        BlockHolder block(db);
        code = block.get(i % 3 ? fresh : (section ? section : fresh), i);
        if (!code)
            code = block.write();
        if (!code)
            block.data()[0] = uint8_t(i);
    }
    if (!code && section)
        code = db.truncateSection(section, 1);
    if (!code)
        code = db.setAppData("fuzz", 4);
    return db.endTransaction(code);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static kestrintesting::MemoryPlatform* platform = new kestrintesting::MemoryPlatform;
    platform->files().setContent(kPath, std::vector<uint8_t>(data, data + size));
    platform->files().file(kPath)->faults = kestrintesting::FaultPlan{};
    DBAccess db(platform, 2);
    bool created = false;
    if (db.open(kPath, created, 0, 0) != RESULT_OK)
        return 0;
    DBAccess::IntegrityReport report;
    require(db.checkIntegrity(report) == RESULT_OK, "integrity check of an open file");
    const uint32_t section = readSections(db);
    uint32_t count = 0;
    uint64_t free = 0;
    // The counts of a damaged file may be refused; the fuzzer looks only for crashes.
    (void)db.countAvailableSections(count);
    (void)db.getDirectoryCapacity(count);
    (void)db.getFreeSpace(free);
    db.rollback();

    // A header may count far more blocks than the file holds; a commit would fill them in.
    int64_t fileSize = 0;
    db.getFileSize(fileSize);
    if (report.NumDataBlks > uint64_t(fileSize) / 512 + 1024)
        return 0;
    const bool changed = change(db, section) == RESULT_OK;
    // After the change every step may be refused; the fuzzer looks only for crashes.
    (void)db.checkIntegrity(report);
    readSections(db);
    (void)db.compactFile();
    (void)db.undoLastCommit();
    db.close();
    if (changed) {
        DBAccess again(platform, 2);
        require(again.open(kPath, created, 0, 0) == RESULT_OK, "a file changed by the block file opens again");
        readSections(again);
    }
    return 0;
}
