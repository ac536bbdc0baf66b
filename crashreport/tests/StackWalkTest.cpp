#include "crashreport/capture/StackWalk.h"

#include "crashreport/tests/MachineContextFixture.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace {

using talon::MachineContext;

// Five frame records in one buffer; the outermost has no previous frame.
class SyntheticStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i) {
            records[2 * i] = i < 4 ? reinterpret_cast<uintptr_t>(&records[2 * (i + 1)]) : 0;
            records[2 * i + 1] = 0x1001 + i;
        }
        context = crashreporttest::contextWith(0x5000, reinterpret_cast<uintptr_t>(records));
    }

    std::vector<uintptr_t> walk(int skip, int maximum)
    {
        std::vector<uintptr_t> addresses(maximum > 0 ? maximum : 1);
        addresses.resize(talon::walkStack(context, addresses.data(), skip, maximum));
        return addresses;
    }

    uintptr_t records[10];
    MachineContext context;
};

TEST_F(SyntheticStack, CountLeavesOutTheOutermostReturnAddress)
{
    EXPECT_EQ(talon::frameChainCount(context), 5);
    EXPECT_EQ(walk(0, 100), (std::vector<uintptr_t>{0x5000, 0x1001, 0x1002, 0x1003, 0x1004}));
}

TEST_F(SyntheticStack, SkipAndMaximum)
{
    EXPECT_EQ(walk(1, 100), (std::vector<uintptr_t>{0x1001, 0x1002, 0x1003, 0x1004}));
    EXPECT_EQ(walk(3, 100), (std::vector<uintptr_t>{0x1003, 0x1004}));
    EXPECT_EQ(walk(0, 2), (std::vector<uintptr_t>{0x5000, 0x1001}));
    EXPECT_TRUE(walk(0, 0).empty());
}

TEST_F(SyntheticStack, AtLeastCheck)
{
    EXPECT_TRUE(talon::frameChainHasAtLeast(context, 5));
    EXPECT_FALSE(talon::frameChainHasAtLeast(context, 6));
    EXPECT_TRUE(talon::frameChainHasAtLeast(context, 1));
}

TEST_F(SyntheticStack, ZeroReturnAddressEndsTheWalk)
{
    records[2 * 2 + 1] = 0;
    EXPECT_EQ(walk(0, 100), (std::vector<uintptr_t>{0x5000, 0x1001, 0x1002}));
}

TEST(StackWalk, FramePointerIntoAnUnmappedPage)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* guard = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guard, MAP_FAILED);
    const MachineContext context = crashreporttest::contextWith(0x5000, reinterpret_cast<uintptr_t>(guard));
    EXPECT_EQ(talon::frameChainCount(context), 1);
    EXPECT_TRUE(talon::frameChainHasAtLeast(context, 200));
    uintptr_t addresses[4];
    EXPECT_EQ(talon::walkStack(context, addresses, 0, 4), 1);
    EXPECT_EQ(addresses[0], 0x5000u);

    // A readable first record whose previous frame is unreadable: its return address is left out.
    uintptr_t record[2] = {reinterpret_cast<uintptr_t>(guard), 0x1001};
    const MachineContext partial = crashreporttest::contextWith(0x5000, reinterpret_cast<uintptr_t>(record));
    EXPECT_EQ(talon::frameChainCount(partial), 1);
    EXPECT_EQ(talon::walkStack(partial, addresses, 0, 4), 1);
    munmap(guard, page);
}

TEST(StackWalk, NoInstructionAddress)
{
    const MachineContext context = crashreporttest::contextWith(0, 0);
    EXPECT_EQ(talon::frameChainCount(context), 0);
    EXPECT_FALSE(talon::frameChainHasAtLeast(context, 200));
}

} // namespace
