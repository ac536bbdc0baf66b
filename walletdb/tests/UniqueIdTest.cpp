#include "walletdb/UniqueId.h"
#include "base/posix/CoreCalendar.h"
#include "walletdb/UniqueIdGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace DBWallet;

namespace {

TEST(UniqueIdGenerator, LaysOutTimeCounterAndRandomBits)
{
    uint32_t next = 0;
    const uint32_t draws[] = {0x12345, 0xABC, 4095, 4096};
    UniqueIdGenerator generator([] { return 0x61A0B0C0u; }, [&] { return draws[next++ % 4]; });
    const uint64_t first = generator.next();
    EXPECT_EQ(first >> 32, 0x61A0B0C0u);
    EXPECT_EQ((first >> 24) & 0xFF, 0u);
    EXPECT_EQ((first >> 12) & 0xFFF, 0x345u); // the first draw, modulo 4096
    EXPECT_EQ(first & 0xFFF, 0xABCu);
    const uint64_t second = generator.next();
    EXPECT_EQ((second >> 24) & 0xFF, 1u);
    EXPECT_EQ((second >> 12) & 0xFFF, 4095u);
    EXPECT_EQ(second & 0xFFF, 0u);
}

TEST(UniqueIdGenerator, NeverRepeatsWithinASecond)
{
    // Two random bits per draw: only 4096 identifiers exist in this second, and the counter
    // byte alone repeats after 256. All 4000 asked for must still differ.
    std::mt19937 random(3);
    UniqueIdGenerator generator([] { return 1000u; }, [&] { return uint32_t(random()) & 3; });
    std::set<uint64_t> seen;
    for (int i = 0; i < 4000; ++i) {
        const uint64_t id = generator.next();
        EXPECT_TRUE(seen.insert(id).second) << "repeated after " << i;
        EXPECT_EQ(id >> 32, 1000u);
    }
}

TEST(UniqueIdGenerator, ANewSecondStartsAfresh)
{
    uint32_t second = 5;
    UniqueIdGenerator generator([&] { return second; }, [] { return 0u; });
    std::set<uint64_t> ids;
    for (int i = 0; i < 256; ++i)
        ids.insert(generator.next());
    second = 6;
    const uint64_t id = generator.next();
    EXPECT_EQ(id >> 32, 6u);
    EXPECT_EQ((id >> 24) & 0xFF, 0u); // the counter byte wrapped from 255
    EXPECT_EQ(ids.size(), 256u);
}

TEST(UniqueId, ThreadsGetDistinctIdentifiersOfTheCurrentTime)
{
    // The generator's own clock: time() reads a coarser one that can still show the last second.
    const uint64_t start = cpplib::currentTimeUtcSeconds();
    std::vector<std::vector<uint64_t>> made(8);
    std::vector<std::thread> threads;
    for (auto& list : made)
        threads.emplace_back([&list] {
            for (int i = 0; i < 1250; ++i)
                list.push_back(i % 2 ? newUniqueId() : newUniqueIdThunk());
        });
    for (auto& t : threads)
        t.join();
    const uint64_t end = cpplib::currentTimeUtcSeconds();
    std::set<uint64_t> all;
    for (const auto& list : made)
        for (uint64_t id : list) {
            all.insert(id);
            EXPECT_GE(id >> 32, start);
            EXPECT_LE(id >> 32, end);
        }
    EXPECT_EQ(all.size(), 10000u);
}

// A forked child starts from a copy of the parent's generator: without a seed of its own it hands
// out the very identifiers the parent hands out next in that second (a killed sync's marks came
// back as the next sync's). Tried until both draw in one second, where the copy shows.
TEST(UniqueId, AForkedChildDrawsIdentifiersOfItsOwn)
{
    newUniqueId(); // the generator exists before the fork
    constexpr int kDraws = 4;
    for (int trial = 0; trial < 20; ++trial) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            uint64_t drawn[kDraws];
            for (uint64_t& id : drawn)
                id = newUniqueId();
            const bool written = write(pipeEnds[1], drawn, sizeof drawn) == ssize_t(sizeof drawn);
            _exit(written ? 0 : 1);
        }
        close(pipeEnds[1]);
        uint64_t childDrawn[kDraws] = {};
        const bool read = ::read(pipeEnds[0], childDrawn, sizeof childDrawn) == ssize_t(sizeof childDrawn);
        close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::set<uint64_t> all(std::begin(childDrawn), std::end(childDrawn));
        for (int i = 0; i < kDraws; ++i)
            all.insert(newUniqueId());
        const uint64_t second = childDrawn[0] >> 32;
        if (std::all_of(all.begin(), all.end(), [&](uint64_t id) { return id >> 32 == second; })) {
            EXPECT_EQ(all.size(), size_t(2 * kDraws));
            return;
        }
    }
    FAIL() << "no trial drew all its identifiers within one second";
}

} // namespace
