/*
 * Checks the frame-pointer walker on chains built by hand, so every address is known in advance. A
 * frame record is two words: the address of the caller's record, then a return address. The walk
 * yields the context's instruction address first and then follows the records. A record's return
 * address is reported only if its link leads on to a readable record at a higher address, which is
 * why the last record in a chain adds nothing.
 */
#include "crashreport/capture/StackWalk.h"

#include "crashreport/tests/MachineContextFixture.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace {

using nightjar::MachineContext;

// Five frame records in one buffer; the outermost has no previous frame.
class SyntheticStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Record i starts at records[2 * i] and returns to 0x1001 + i. Links lead to higher array
        // addresses, as they do on a stack that grows downwards; the walker ends the chain at a
        // link that does not.
        for (int i = 0; i < 5; ++i) {
            records[2 * i] = i < 4 ? reinterpret_cast<uintptr_t>(&records[2 * (i + 1)]) : 0;
            records[2 * i + 1] = 0x1001 + i;
        }
        context = crashreporttest::contextWith(0x5000, reinterpret_cast<uintptr_t>(records));
    }

    // The buffer has at least one element even for a maximum of 0, so walkStack() gets a real
    // pointer. The returned count then trims the unused tail.
    std::vector<uintptr_t> walk(int skip, int maximum)
    {
        std::vector<uintptr_t> addresses(maximum > 0 ? maximum : 1);
        addresses.resize(nightjar::walkStack(context, addresses.data(), skip, maximum));
        return addresses;
    }

    uintptr_t records[10];
    MachineContext context;
};

TEST_F(SyntheticStack, CountLeavesOutTheOutermostReturnAddress)
{
    EXPECT_EQ(nightjar::frameChainCount(context), 5);
    // Five records give five addresses, not six: the instruction address takes one place and the
    // outermost 0x1005 is left out.
    EXPECT_EQ(walk(0, 100), (std::vector<uintptr_t>{0x5000, 0x1001, 0x1002, 0x1003, 0x1004}));
}

TEST_F(SyntheticStack, SkipAndMaximum)
{
    // Skipping counts the instruction address as the first entry, so a skip of 3 drops 0x5000,
    // 0x1001 and 0x1002.
    EXPECT_EQ(walk(1, 100), (std::vector<uintptr_t>{0x1001, 0x1002, 0x1003, 0x1004}));
    EXPECT_EQ(walk(3, 100), (std::vector<uintptr_t>{0x1003, 0x1004}));
    EXPECT_EQ(walk(0, 2), (std::vector<uintptr_t>{0x5000, 0x1001}));
    EXPECT_TRUE(walk(0, 0).empty());
}

TEST_F(SyntheticStack, AtLeastCheck)
{
    EXPECT_TRUE(nightjar::frameChainHasAtLeast(context, 5));
    EXPECT_FALSE(nightjar::frameChainHasAtLeast(context, 6));
    EXPECT_TRUE(nightjar::frameChainHasAtLeast(context, 1));
}

TEST_F(SyntheticStack, ZeroReturnAddressEndsTheWalk)
{
    // This is the third record's return address. Its link is intact, so the zero alone must stop
    // the walk.
    records[2 * 2 + 1] = 0;
    EXPECT_EQ(walk(0, 100), (std::vector<uintptr_t>{0x5000, 0x1001, 0x1002}));
}

TEST(StackWalk, FramePointerIntoAnUnmappedPage)
{
    // A readable page and an unreadable one above it, where the callers' records would lie.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    auto* pages =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    const auto unreadable = reinterpret_cast<uintptr_t>(pages + page);
    const MachineContext context = crashreporttest::contextWith(0x5000, unreadable);
    EXPECT_EQ(nightjar::frameChainCount(context), 1);
    // The two queries differ on unreadable memory: the count stops at what could be read, 1, while
    // the at-least check answers true even for 200.
    EXPECT_TRUE(nightjar::frameChainHasAtLeast(context, 200));
    uintptr_t addresses[4];
    EXPECT_EQ(nightjar::walkStack(context, addresses, 0, 4), 1);
    EXPECT_EQ(addresses[0], 0x5000u);

    // A readable first record whose previous frame is unreadable: its return address is left out.
    auto* record = reinterpret_cast<uintptr_t*>(pages);
    record[0] = unreadable;
    record[1] = 0x1001;
    const MachineContext partial = crashreporttest::contextWith(0x5000, reinterpret_cast<uintptr_t>(record));
    EXPECT_EQ(nightjar::frameChainCount(partial), 1);
    EXPECT_EQ(nightjar::walkStack(partial, addresses, 0, 4), 1);
    munmap(pages, 2 * page);
}

TEST_F(SyntheticStack, ACycleOrADownwardLinkEndsTheChain)
{
    records[2 * 2] = reinterpret_cast<uintptr_t>(&records[2 * 1]); // the third record points back
    // The count is 3: the instruction address, 0x1001 and 0x1002. The third record's 0x1003 is
    // dropped because its link goes down, and the at-least check answers false here, unlike at an
    // unreadable page.
    EXPECT_EQ(nightjar::frameChainCount(context), 3);
    EXPECT_FALSE(nightjar::frameChainHasAtLeast(context, 4));
    EXPECT_EQ(walk(0, 100), (std::vector<uintptr_t>{0x5000, 0x1001, 0x1002}));
    records[0] = reinterpret_cast<uintptr_t>(&records[0]); // the first points at itself
    // The earlier change to the third record is still in place but is not reached, because the
    // self-link ends the chain at the first record.
    EXPECT_EQ(nightjar::frameChainCount(context), 1);
}

TEST(StackWalk, NoInstructionAddress)
{
    // Without an instruction address there is no first entry, so the count is 0 and the at-least
    // check is false.
    const MachineContext context = crashreporttest::contextWith(0, 0);
    EXPECT_EQ(nightjar::frameChainCount(context), 0);
    EXPECT_FALSE(nightjar::frameChainHasAtLeast(context, 200));
}

} // namespace
