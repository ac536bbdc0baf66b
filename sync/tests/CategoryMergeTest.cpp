/*
 * Checks how the categories of a local and a remote wallet merge against their base. Most tests
 * build a Trio from category and card lists, in the order local, remote, base, let merge() rewrite
 * it, and then compare what the sides hold by id, name and parent id, where parent 0 means the top
 * level. The parent repair is run directly on hand-built maps instead, so that missing parents and
 * cycles can be set up without a merge around them.
 */
#include "MergeFixture.h"

#include <gtest/gtest.h>

using namespace mergetest;
using Sync::CategoryIdMap;

namespace {

using Categories = std::map<int64_t, std::pair<std::wstring, int64_t>>;

} // namespace

TEST(CategoryMerge, NamesMergeAgainstTheBase)
{
    struct Case {
        const char* what;
        std::wstring local, remote, base;
        std::wstring expected;
    };
    // A side equal to the base yields to the other. When both differ from it, the greater string
    // wins whichever side has it: "Money" beats "Banking" from the remote, "Zebra" beats "Money"
    // from the local side.
    const Case cases[] = {
        {"changed locally", L"Banking", L"Bank", L"Bank", L"Banking"},
        {"changed remotely", L"Bank", L"Money", L"Bank", L"Money"},
        {"changed on both sides: the greater wins", L"Banking", L"Money", L"Bank", L"Money"},
        {"changed on both sides the other way", L"Zebra", L"Money", L"Bank", L"Zebra"},
    };
    for (const Case& c : cases) {
        Trio trio({{{1, c.local}}, {}}, {{{1, c.remote}}, {}}, {{{1, c.base}}, {}});
        trio.merge();
        // The base is compared too, since merge() brings it to the merged name along with both
        // sides.
        for (auto* side : {&trio.local, &trio.remote, &trio.base})
            EXPECT_EQ(categoriesOf(*side), (Categories{{1, {c.expected, 0}}})) << c.what;
    }
}

TEST(CategoryMerge, WithoutABaseTheLargerNumberWins)
{
    Trio trio({{{1, L"Bank", 0, 3}}, {}}, {{{1, L"Bank", 0, 9}}, {}}, {});
    trio.merge();
    EXPECT_EQ(trio.local.categories.at(1).category.getIconNumber(), 9);
    EXPECT_EQ(trio.remote.categories.at(1).category.getIconNumber(), 9);
    // The third argument is the base: with 3 only the second value changed, so 9 wins; with 9 only
    // the first did, so the smaller 3 wins. Size decides nothing while just one side changed.
    EXPECT_EQ(Sync::mergeNumber3(3, 9, 3, true), 9);
    EXPECT_EQ(Sync::mergeNumber3(3, 9, 9, true), 3);
    EXPECT_EQ(Sync::mergeText3(std::nullopt, std::wstring(L"x"), std::nullopt, false), L"x");
    // Text that only the base still has is not brought back: the result is empty.
    EXPECT_EQ(Sync::mergeText3(std::nullopt, std::nullopt, std::wstring(L"x"), true), L"");
}

TEST(CategoryMerge, ADeletionIsCarriedOverUnlessTheNameLivesOn)
{
    {
        // Id 1 is unchanged locally and gone from the remote, which has no other "Old", so the
        // deletion stands.
        Trio trio({{{1, L"Old"}, {2, L"Kept"}}, {}}, {{{2, L"Kept"}}, {}}, {{{1, L"Old"}, {2, L"Kept"}}, {}});
        trio.merge();
        EXPECT_EQ(categoriesOf(trio.local), (Categories{{2, {L"Kept", 0}}}));
    }
    {
        // The remote deleted id 1 but still has a category of that name (id 3).
        Trio trio({{{1, L"Old"}}, {}}, {{{3, L"Old"}}, {}}, {{{1, L"Old"}}, {}});
        trio.merge();
        // Kept, then folded with the same-named category of the larger id.
        EXPECT_EQ(categoriesOf(trio.local), (Categories{{3, {L"Old", 0}}}));
        EXPECT_EQ(trio.categoryIdMap, (CategoryIdMap{{1, 3}}));
    }
}

TEST(CategoryMerge, SameNamedCategoriesFoldIntoTheLargerIdWithTheirChildrenAndCards)
{
    // Category 10 folds into 20, so child 11 and card 100 must move to 20 with it. Names are
    // compared by case: "bank" stays a category of its own.
    Trio trio({{{10, L"Bank"}, {11, L"Sub", 10}}, {{100, 10, L"Visa"}}},
              {{{20, L"Bank"}, {21, L"bank"}}, {{200, 20, L"Amex"}}}, {});
    trio.merge();
    const Categories expected{{11, {L"Sub", 20}}, {20, {L"Bank", 0}}, {21, {L"bank", 0}}};
    for (auto* side : {&trio.local, &trio.remote, &trio.base})
        EXPECT_EQ(categoriesOf(*side), expected);
    for (auto* side : {&trio.local, &trio.remote}) {
        const auto cards = cardsOf(*side);
        EXPECT_EQ(cards.at(100).category, 20);
        EXPECT_EQ(cards.at(200).category, 20);
    }
}

TEST(CategoryMerge, ThreeSameNamedCategoriesLeaveNothingPointingAtAnErasedOne)
{
    Trio trio({{{1, L"Bank"}, {2, L"Bank"}, {5, L"Child", 1}}, {{100, 1, L"Visa"}, {101, 2, L"Amex"}}},
              {{{3, L"Bank"}, {6, L"Other", 2}}, {}}, {});
    trio.merge();
    // Both smaller ids must lead straight to the survivor. An entry 1 to 2 would leave child 5 and
    // card 100 pointing at a category that is itself folded away.
    EXPECT_EQ(trio.categoryIdMap, (CategoryIdMap{{1, 3}, {2, 3}}));
    const Categories categories = categoriesOf(trio.local);
    for (const auto& [id, entry] : categories)
        EXPECT_TRUE(entry.second == 0 || categories.count(entry.second)) << id << " points at " << entry.second;
    EXPECT_EQ(categories.at(5).second, 3);
    EXPECT_EQ(categories.at(6).second, 3);
    for (const auto& [id, card] : cardsOf(trio.local))
        EXPECT_EQ(card.category, 3) << id;
    for (const auto& [id, card] : cardsOf(trio.remote))
        EXPECT_EQ(card.category, 3) << id;
}

TEST(CategoryMerge, MissingParentsComeBackLocalFirstAndCyclesGoToTheTop)
{
    Sync::CategoryMap result, localMap, remoteMap;
    auto entry = [](int64_t id, const wchar_t* name, int64_t parent) {
        Sync::CategoryEntry e;
        e.category.setId(uint64_t(id));
        e.category.setName(name);
        e.parentId = parent;
        return e;
    };
    // Parent 4 is in both maps and comes from the local one; parent 7 is found only in the remote
    // one.
    result[5] = entry(5, L"Child", 4);
    localMap[4] = entry(4, L"Parent (local)", 0);
    remoteMap[4] = entry(4, L"Parent (remote)", 0);
    remoteMap[7] = entry(7, L"Only remote", 0);
    result[8] = entry(8, L"Other child", 7);
    Sync::fixCategoryParents(result, localMap, remoteMap);
    EXPECT_EQ(result.at(4).category.getName(), L"Parent (local)");
    EXPECT_EQ(result.at(7).category.getName(), L"Only remote");
    EXPECT_EQ(result.at(5).parentId, 4);

    Sync::CategoryMap cycle;
    // Categories 2 and 3 are each other's parent. Moving just 2 to the top breaks the cycle, so 3
    // can stay below it. Parent 42 is in no map, so 9 goes to the top as well.
    cycle[2] = entry(2, L"B", 3);
    cycle[3] = entry(3, L"C", 2);
    cycle[9] = entry(9, L"Lost", 42);
    Sync::fixCategoryParents(cycle, {}, {});
    EXPECT_EQ(cycle.at(2).parentId, 0);
    EXPECT_EQ(cycle.at(3).parentId, 2);
    EXPECT_EQ(cycle.at(9).parentId, 0);
}

TEST(CategoryMerge, EveryCategoryACardStillNeedsComesBack)
{
    // The remote deleted two categories while the local side kept changed cards in them.
    Trio trio({{{1, L"A"}, {2, L"B"}}, {{100, 1, L"In A", {{0x8016, L"new"}}}, {101, 2, L"In B", {{0x8016, L"new"}}}}},
              {{}, {{100, 1, L"In A", {{0x8016, L"old"}}}, {101, 2, L"In B", {{0x8016, L"old"}}}}},
              {{{1, L"A"}, {2, L"B"}}, {{100, 1, L"In A", {{0x8016, L"old"}}}, {101, 2, L"In B", {{0x8016, L"old"}}}}});
    // The local categories equal the base, so the remote's deletion would otherwise stand; the
    // cards filed under them bring both back, on each side and in the base.
    trio.merge();
    for (auto* side : {&trio.local, &trio.remote, &trio.base})
        EXPECT_EQ(categoriesOf(*side), (Categories{{1, {L"A", 0}}, {2, {L"B", 0}}}));
}
