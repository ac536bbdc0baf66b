/*
 * Checks that icon equality is decided by the receiver, so swapping the two sides can change the
 * answer, and checks the numbers an icon has when none are given.
 */
#include "walletmodel/WalletIcon.h"

#include <gtest/gtest.h>

TEST(WalletIcon, EqualityFollowsTheReceiversNumberOrElseItsName)
{
    // A receiver with a number compares numbers alone: 5 equals 5 under different names, and 7
    // named "x" differs from a numberless "x". Without one (-1) the names decide, whatever the
    // default numbers, and null names never match.
    const struct {
        WalletIcon receiver;
        WalletIcon other;
        bool equal;
    } cases[] = {
        {WalletIcon(5, "a", 1), WalletIcon(5, "b", 2), true},
        {WalletIcon(5), WalletIcon(6), false},
        {WalletIcon("\U0001F511", 3), WalletIcon("\U0001F511", 9), true},
        {WalletIcon("\U0001F511", 3), WalletIcon(7, "\U0001F511", 3), true},
        {WalletIcon("a", 3), WalletIcon("b", 3), false},
        {WalletIcon(), WalletIcon(), false},
        {WalletIcon(7, "x", 3), WalletIcon("x", 3), false},
        {WalletIcon(QString(), 1), WalletIcon(-1, QString(), 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.receiver.iconNumber());
        EXPECT_EQ(c.receiver.isEqual(c.other), c.equal);
    }
}

TEST(WalletIcon, ConstructionDefaults)
{
    const WalletIcon none;
    EXPECT_EQ(none.iconNumber(), -1);
    EXPECT_EQ(none.defaultNumber(), -1);
    EXPECT_TRUE(none.iconName().isNull());

    const WalletIcon category = WalletIcon::defaultCategoryIcon();
    EXPECT_EQ(category.iconNumber(), 1);
    EXPECT_EQ(category.defaultNumber(), -1);

    const WalletIcon named("star", 4);
    EXPECT_EQ(named.iconNumber(), -1);
    EXPECT_EQ(named.defaultNumber(), 4);
}
