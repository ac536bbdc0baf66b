/*
 * Checks the type and name a card template falls back to, and which templates count as equal: two
 * unnamed ones are compared by type, two named ones by name, and a named one does not equal an
 * unnamed one.
 */
#include "walletmodel/CardTemplate.h"

#include <gtest/gtest.h>

namespace {

TEST(CardTemplateTest, DefaultsAndNames)
{
    const CardTemplate plain;
    EXPECT_EQ(plain.cardType(), 17u);
    EXPECT_FALSE(plain.hasTemplateName());
    EXPECT_FALSE(plain.icon());
    EXPECT_EQ(plain.cardTypeName(), "General Purpose");
    EXPECT_EQ(CardTemplate(0u).cardTypeName(), "Credit Card");

    const CardTemplate named(QStringLiteral("My Bank"));
    EXPECT_EQ(named.cardType(), 17u);
    EXPECT_EQ(named.cardTypeName(), "My Bank");
}

TEST(CardTemplateTest, Equality)
{
    // The last two rows hold the same pair in both orders, since a comparison that asks only its
    // left side for a name could get one of them wrong. Both sides have type 17 there, so only the
    // name separates them.
    const struct {
        CardTemplate left, right;
        bool equal;
    } cases[] = {
        {CardTemplate(3u), CardTemplate(3u), true},
        {CardTemplate(3u), CardTemplate(4u), false},
        {CardTemplate(QStringLiteral("A")), CardTemplate(QStringLiteral("A")), true},
        {CardTemplate(QStringLiteral("A")), CardTemplate(QStringLiteral("B")), false},
        {CardTemplate(QStringLiteral("A")), CardTemplate(17u), false},
        {CardTemplate(17u), CardTemplate(QStringLiteral("A")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left.isEqual(c.right), c.equal)
            << c.left.cardTypeName().toStdString() << " vs " << c.right.cardTypeName().toStdString();
    // The card type of a named template does not matter.
    CardTemplate onCredit(QStringLiteral("A"));
    onCredit.setCardType(0);
    EXPECT_TRUE(onCredit.isEqual(CardTemplate(QStringLiteral("A"))));
}

} // namespace
