/*
 * Runs one set of checks against two ways of copying memory that may be unreadable, where failure
 * must come back as false instead of a fault.
 */
#include "crashreport/capture/SafeMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

using ReadFunction = bool (*)(const void*, void*, size_t);

void checkReads(ReadFunction read)
{
    // The pattern repeats every 256 bytes (index 37 gives 259, stored as 3), so most misplaced
    // chunks show up. 10000 bytes also exceed a 4096-byte page.
    std::vector<unsigned char> source(10000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> copy(source.size());
    ASSERT_TRUE(read(source.data(), copy.data(), copy.size()));
    EXPECT_EQ(copy, source);

    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Mapping both pages together guarantees that the protected one directly follows the readable
    // one.
    auto* pages = static_cast<unsigned char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    unsigned char byte = 0;
    EXPECT_FALSE(read(pages + page, &byte, 1));
    // A range that begins readable and runs into the unmapped page fails as a whole.
    EXPECT_FALSE(read(pages + page - 8, copy.data(), 16));
    EXPECT_FALSE(read(nullptr, &byte, 1));
    munmap(pages, 2 * page);
}

TEST(SafeRead, ThroughTheKernel) { checkReads(&nightjar::safeRead); }

TEST(SafeRead, ThroughAPipe) { checkReads(&nightjar::safeReadThroughPipe); }

} // namespace
