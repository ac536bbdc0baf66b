/*
 * Checks how CardScalarProperties maps the 16-bit display flags word to single switches and back.
 * A table pairs bits with their getter and setter and is run in both directions; the other tests
 * cover the properties kept outside the word and the scaling type, which is spread over two bits.
 */
#include "walletmodel/CardScalarProperties.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// std::function takes the member function pointers of the table and lets the loop call them with
// the object as first argument.
struct FlagCase {
    uint16_t bit;
    std::function<bool(const CardScalarProperties&)> get;
    std::function<void(CardScalarProperties&, bool)> set;
};

} // namespace

TEST(CardScalarProperties, EachBitOfTheDisplayFlagsWordIsOneSwitch)
{
    using P = CardScalarProperties;
    const FlagCase cases[] = {
        {0x0001, &P::doesRememberHiddenFieldState, &P::setDoesRememberHiddenFieldState},
        {0x0002, &P::hasHiddenFieldShowing, &P::setHasHiddenFieldShowing},
        {0x0004, &P::hasRoundCorners, &P::setHasRoundCorners},
        {0x0008, &P::hasBorder, &P::setHasBorder},
        {0x0020, &P::hasScrollBars, &P::setHasScrollBars},
        {0x0040, &P::hasIconShowing, &P::setHasIconShowing},
        {0x0080, &P::hasStandardAppearance, &P::setHasStandardAppearance},
        {0x0100, &P::scalesDownToFill, &P::setScalesDownToFill},
        {0x0200, &P::dontScale, &P::setDontScale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        CardScalarProperties fromWord(c.bit);
        EXPECT_TRUE(c.get(fromWord));
        EXPECT_EQ(fromWord.flags(), c.bit) << "no other switch is set by the bit";

        CardScalarProperties fromSwitch;
        c.set(fromSwitch, true);
        EXPECT_EQ(fromSwitch.flags(), c.bit);

        // Starts from all bits set, which keeps 0x03EF, the sum of the bits in the table. Clearing
        // 0x0040 must then leave 0x03AF, so a setter that touched a second bit would fail.
        CardScalarProperties allButOne(0xFFFF);
        c.set(allButOne, false);
        EXPECT_EQ(allButOne.flags(), 0x03EF & ~c.bit);
    }
}

TEST(CardScalarProperties, TheWordLeavesTheOtherSwitchesAlone)
{
    CardScalarProperties properties;
    properties.setUsesFlexView(true);
    properties.setHasFillgateEnabled(true);
    properties.setHasEffectShowing(true);
    properties.setBitmapPosition(6);
    // Both extremes are written to the word, first all ones and then 0, and neither may reach the
    // four properties set above.
    properties.setFlags(0xFFFF);
    EXPECT_EQ(properties.flags(), 0x03EF) << "bits 0x0010, 0x0400 and above are no switches";
    properties.setFlags(0);
    EXPECT_TRUE(properties.usesFlexView());
    EXPECT_TRUE(properties.hasFillgateEnabled());
    EXPECT_TRUE(properties.hasEffectShowing());
    EXPECT_EQ(properties.bitmapPosition(), 6u);

    // 0x10080 loses bit 16 and leaves 0x0080.
    EXPECT_EQ(CardScalarProperties(0x10080).flags(), 0x0080) << "only the low 16 bits are taken";
}

TEST(CardScalarProperties, DownScalingTypeIsTwoSwitches)
{
    CardScalarProperties properties;
    // Type 2 is bit 0x0200, type 1 is bit 0x0100 and type 0 is neither. Setting one type has to
    // clear the bit of the other.
    properties.setDownScalingType(2);
    EXPECT_EQ(properties.flags() & 0x0300, 0x0200);
    EXPECT_EQ(properties.downScalingType(), 2u);
    properties.setDownScalingType(1);
    EXPECT_EQ(properties.flags() & 0x0300, 0x0100);
    properties.setDownScalingType(3);
    EXPECT_EQ(properties.downScalingType(), 1u) << "3 and above change nothing";
    properties.setDownScalingType(0);
    EXPECT_EQ(properties.flags() & 0x0300, 0);

    // The setter does not leave both bits on, but a stored word can, so the reader needs a fixed
    // order between them.
    properties.setFlags(0x0300);
    EXPECT_EQ(properties.downScalingType(), 2u) << "not scaling wins over scaling down";
}
