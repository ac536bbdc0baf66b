/*
 * Checks how 32-bit random words become evenly spread numbers, and how those words are cut from
 * the platform's random bytes. Scripted words placed right at the limits show which are accepted
 * and which are drawn again. A counting crypto service shows the order of the bytes and how often
 * it is asked.
 */
#include "TestRandomSources.h"

#include "passgen/PlatformRandomSource.h"
#include "passgen/RandomDraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace passgen;

TEST(RandomDraw, SmallWordsMapToThemselvesAndLargeOnesWrap)
{
    ScriptedRandomSource source({0, 5, 25, 26, 27, 51});
    RandomDraw random(source);
    EXPECT_EQ(random.below(26), 0u);
    EXPECT_EQ(random.below(26), 5u);
    EXPECT_EQ(random.below(26), 25u);
    // From here the remainder shows: 26 gives 0, 27 gives 1 and 51 gives 25.
    EXPECT_EQ(random.below(26), 0u);
    EXPECT_EQ(random.below(26), 1u);
    EXPECT_EQ(random.below(26), 25u);
}

TEST(RandomDraw, RejectsTheTopWordsThatWouldFavourSmallResults)
{
    const uint32_t top = std::numeric_limits<uint32_t>::max();
    // 2^32 = 3 * 1431655765 + 1: only the very last word is unfair for 3.
    ScriptedRandomSource three({top, top - 1});
    RandomDraw drawThree(three);
    // The first word is skipped and the second gives 2. Had the first been accepted, the result
    // would be 0.
    EXPECT_EQ(drawThree.below(3), (top - 1) % 3);
    EXPECT_EQ(three.used(), 2u);

    // 2^32 = 10 * 429496729 + 6: the six top words are drawn again.
    ScriptedRandomSource ten({top, top - 5, top - 6});
    RandomDraw drawTen(ten);
    // top - 5 is the lowest rejected word and top - 6 the highest accepted one, which gives 9.
    EXPECT_EQ(drawTen.below(10), (top - 6) % 10);
    EXPECT_EQ(ten.used(), 3u);

    // A power of two wastes nothing.
    ScriptedRandomSource four({top});
    RandomDraw drawFour(four);
    EXPECT_EQ(drawFour.below(4), 3u);
}

TEST(RandomDraw, EvenAndOddFollowTheWord)
{
    ScriptedRandomSource source({2, 7});
    RandomDraw random(source);
    EXPECT_TRUE(random.isEven());
    EXPECT_FALSE(random.isEven());
}

TEST(RandomDraw, AFailedSourceIsNeverTakenForZero)
{
    FailingRandomSource source;
    RandomDraw random(source);
    // It has to throw, since any number returned would look like a real draw.
    EXPECT_THROW(random.below(10), RandomUnavailable);
}

namespace {

// Fills with a running byte counter, or refuses.
class CountingCryptoSystem : public cpplib::CryptoSystem {
public:
    explicit CountingCryptoSystem(bool works) : m_works(works) {}
    cpplib::TCRefPtr<cpplib::Encryptor> createEncryptor(const uint8_t*, int) override { return nullptr; }
    bool probeAesSupport() override { return false; }
    bool isAesAllowed() override { return false; }
    // The counter runs on from call to call, so lost, repeated or reordered bytes show up in the
    // words. When refusing, it leaves the buffer alone.
    bool getRandomBytes(uint8_t* buffer, int count) override
    {
        ++calls;
        for (int i = 0; i < count && m_works; ++i)
            buffer[i] = m_next++;
        return m_works;
    }
    // A constant that cannot match the first expected word, so taking words from here would fail
    // the test.
    uint32_t getRandom32() override { return 0; }
    int reserved() override { return 0; }

    int calls = 0;

private:
    bool m_works;
    uint8_t m_next = 0;
};

} // namespace

TEST(PlatformRandomSource, HandsOutTheServicesBytesABlockAtATime)
{
    // The test keeps its own reference so that it can still read the call count at the end.
    cpplib::TCRefPtr<CountingCryptoSystem> crypto(new CountingCryptoSystem(true));
    PlatformRandomSource source(crypto);
    uint8_t expected = 0;
    for (int i = 0; i < 40; ++i) {
        uint32_t word = 0;
        ASSERT_TRUE(source.nextWord(word));
        uint8_t bytes[4];
        for (uint8_t& b : bytes)
            b = expected++;
        uint32_t wanted;
        // Copying the bytes gives the word in the machine's own byte order, so the test does not
        // depend on it.
        std::memcpy(&wanted, bytes, 4);
        EXPECT_EQ(word, wanted);
    }
    // Forty words are 160 bytes. One call for each word would make 40 calls instead of 2.
    EXPECT_EQ(crypto->calls, 2);
}

TEST(PlatformRandomSource, FailsWhenTheServiceFailsOrIsMissing)
{
    cpplib::TCRefPtr<CountingCryptoSystem> crypto(new CountingCryptoSystem(false));
    PlatformRandomSource refused(crypto);
    uint32_t word = 0;
    EXPECT_FALSE(refused.nextWord(word));

    // A null service must lead to the same plain failure as one that refuses.
    PlatformRandomSource missing(cpplib::TCRefPtr<cpplib::CryptoSystem>(nullptr));
    EXPECT_FALSE(missing.nextWord(word));
}
