/*
 * Exercises a wallet's category tree through wallet.categories: searching, renaming, ordering,
 * moving, copying and removing, with the effect on cards. SetUp builds the same small tree for
 * each test, and edits meant to be stored run inside wallet.change, which hands back the code the
 * lambda returns, 0 for success. Several tests then reopen the wallet, so that their checks look
 * at what was stored and not at objects left in memory. The ids spell out the path: 112 is the
 * second child of 11, which is the first child of 1.
 */
#include "CardWalletFixture.h"

#include "walletdb/UnknownData.h"

#include <string>
#include <vector>

using namespace DBWallet;
using cardtest::CardWalletTest;

namespace {

// Keeps the order of the list, because the tests compare the sequence of ids and not just the set.
std::vector<uint64_t> idsOf(const WalletDatabase::IdList& list)
{
    std::vector<uint64_t> ids;
    for (uint64_t id : list)
        ids.push_back(id);
    return ids;
}

// Takes the list's own level only; the names of deeper categories are left out.
std::vector<std::wstring> namesOf(const CategoryList& list)
{
    std::vector<std::wstring> names;
    for (const Category* category : list)
        names.push_back(category->getName());
    return names;
}

// A tree of
//   Home (1): Bills (11): Power (111), Water (112); Keys (12)
//   Work (2): Keys (21)
//   Away (3)
class CategoryTreeTest : public CardWalletTest {
protected:
    // Parents go in before their children, because add looks the parent up by id in the tree built
    // so far. The base SetUp runs first, as add already works on the wallet.
    void SetUp() override
    {
        CardWalletTest::SetUp();
        add(L"Home", 1);
        add(L"Work", 2);
        add(L"Away", 3);
        add(L"Bills", 11, 1);
        add(L"Keys", 12, 1);
        add(L"Keys", 21, 2);
        add(L"Power", 111, 11);
        add(L"Water", 112, 11);
    }

    // A parentId of 0 makes a top-level category. Otherwise the parent is looked up, the child is
    // hung on it and the tree is saved explicitly; a failed lookup returns its code through change
    // and nothing is saved. The ASSERT leaves only this helper, so SetUp would go on with the next
    // add.
    void add(const wchar_t* name, uint64_t id, uint64_t parentId = 0)
    {
        auto* category = new Category;
        category->setName(name);
        category->setId(id);
        ASSERT_EQ(wallet.change([&] {
            if (!parentId)
                return wallet.categories.appendCategory(category);
            Category* parent = nullptr;
            if (uint32_t code = wallet.categories.findById(parentId, parent))
                return code;
            parent->addChild(category);
            return wallet.categories.save();
        }),
                  0u);
    }

    // An unknown id is recorded as a failure but does not stop the test, so callers that
    // dereference the result must pass an id that is in the tree.
    Category* byId(uint64_t id)
    {
        Category* category = nullptr;
        EXPECT_EQ(wallet.categories.findById(id, category), 0u);
        return category;
    }

    // Folds the result and the code into one number: a code comes back as 1000 plus its value,
    // clear of the ids used here, the largest being 112. Direction 0 asks for the next name and 1
    // for the previous one; a reference of 0 asks for the first or the last name.
    uint64_t neighbour(uint64_t reference, int direction)
    {
        uint64_t id = 0;
        const uint32_t code = wallet.categories.neighbourByName(reference, id, direction);
        return code ? 1000 + code : id;
    }
};

} // namespace

TEST_F(CategoryTreeTest, SearchesGoBreadthFirst)
{
    Category* found = nullptr;
    // Both categories named Keys lie on the second level. 12 wins over 21 because its parent Home
    // stands before Work.
    ASSERT_EQ(wallet.categories.findByName(L"Keys", found), 0u);
    EXPECT_EQ(found->getId(), 12u) << "the shallowest match, the first of its level";
    EXPECT_EQ(wallet.categories.findByName(L"keys", found), DBW_CATEGORY_NOT_PRESENT) << "names match exactly";
    EXPECT_EQ(wallet.categories.findById(0xDEAD, found), DBW_CATEGORY_NOT_PRESENT);
    ASSERT_EQ(wallet.categories.findById(112, found), 0u);
    EXPECT_EQ(found->getParent()->getId(), 11u);
    // The test reaches below direct children: 112 is under 11, which is under 1.
    EXPECT_TRUE(byId(1)->containsId(112));
    EXPECT_FALSE(byId(2)->containsId(112));
    uint32_t count = 0;
    ASSERT_EQ(wallet.categories.countTopLevel(count), 0u);
    EXPECT_EQ(count, 3u);
}

TEST_F(CategoryTreeTest, RenamingKeepsNamesUniqueInTheWholeTree)
{
    EXPECT_EQ(wallet.change([&] { return wallet.categories.rename(2, L""); }), DBW_NAME_IS_BLANK);
    EXPECT_EQ(wallet.change([&] { return wallet.categories.rename(0xDEAD, L"New"); }), DBW_CATEGORY_NOT_PRESENT);
    // A category's own present name counts as taken too, and in the next line a name from another
    // branch and a deeper level does.
    EXPECT_EQ(wallet.change([&] { return wallet.categories.rename(2, L"Work"); }), DBW_CATEGORY_ALREADY_EXISTS);
    EXPECT_EQ(wallet.change([&] { return wallet.categories.rename(2, L"Water"); }), DBW_CATEGORY_ALREADY_EXISTS);
    ASSERT_EQ(wallet.change([&] { return wallet.categories.rename(11, L"Invoices"); }), 0u);
    ASSERT_EQ(wallet.reopen(), 0u);
    EXPECT_EQ(byId(11)->getName(), L"Invoices");
    EXPECT_EQ(namesOf(byId(11)->getChildList()), (std::vector<std::wstring>{L"Power", L"Water"}));
}

TEST_F(CategoryTreeTest, NeighboursInNameOrder)
{
    // Names: Away Bills Home Keys Keys Power Water Work.
    EXPECT_EQ(neighbour(0, 0), 3u) << "the first name of the tree";
    EXPECT_EQ(neighbour(0, 1), 2u) << "the last name";
    EXPECT_EQ(neighbour(3, 0), 11u);
    EXPECT_EQ(neighbour(1, 0), 12u) << "of equal names the first met";
    EXPECT_EQ(neighbour(12, 0), 111u) << "an equal name is never the next";
    // Going back from the second Keys passes over the equal name of 12 and lands on Home.
    EXPECT_EQ(neighbour(21, 1), 1u);
    EXPECT_EQ(neighbour(2, 0), 1000u + DBW_RECORD_NOT_FOUND);
    EXPECT_EQ(neighbour(3, 1), 1000u + DBW_RECORD_NOT_FOUND);
    // An unknown reference has its own code, distinct from the one for running off either end of
    // the order.
    EXPECT_EQ(neighbour(0xDEAD, 0), 1000u + DBW_CATEGORY_NOT_PRESENT);
}

TEST_F(CategoryTreeTest, SubtreeIdsComeFromAStack)
{
    // Taking 1 off the stack pushes 11 and then 12, so 12 comes off first; 11 then pushes 111 and
    // 112, which come off as 112 and 111. Siblings therefore appear last to first, and a parent
    // comes before its descendants.
    EXPECT_EQ(idsOf(*wallet.categories.subtreeIds(1)), (std::vector<uint64_t>{1, 12, 11, 112, 111}));
    // The id with all bits set stands for the whole tree.
    EXPECT_EQ(idsOf(*wallet.categories.subtreeIds(~uint64_t(0))),
              (std::vector<uint64_t>{3, 2, 21, 1, 12, 11, 112, 111}));
    // An unknown id gives an empty list, not a null pointer, so the result can be dereferenced
    // without a check.
    EXPECT_TRUE(idsOf(*wallet.categories.subtreeIds(0xDEAD)).empty());
}

TEST_F(CategoryTreeTest, RemovingACategoryLeavesItsCards)
{
    // The card sits in 111, a child of the category being removed, so the test covers
    // subcategories as well.
    const uint64_t card = addCard(L"Meter", 111);
    ASSERT_EQ(wallet.change([&] { return wallet.categories.removeCategory(11); }), 0u);
    ASSERT_EQ(wallet.reopen(), 0u);
    Category* gone = nullptr;
    EXPECT_EQ(wallet.categories.findById(111, gone), DBW_CATEGORY_NOT_PRESENT);
    EXPECT_EQ(namesOf(byId(1)->getChildList()), (std::vector<std::wstring>{L"Keys"}));
    bool exists = false;
    ASSERT_EQ(wallet.cards.cardExists(card, exists), 0u);
    EXPECT_TRUE(exists);
}

TEST_F(CategoryTreeTest, DeletingWithCardsTakesTheCardsOfEveryDescendant)
{
    const uint64_t bill = addCard(L"Bill", 11);
    const uint64_t meter = addCard(L"Meter", 111);
    const uint64_t badge = addCard(L"Badge", 21);
    // The shortcut lies in Work, outside the deleted subtree, but points to a card inside it. It
    // has to go with its source, and it is the one entry reported in the removed list, with its
    // own id and its parent 2.
    DDCardRec shortcut;
    ASSERT_EQ(shortcut.CreateShortcut(L"Meter link", 2, meter), 0u);
    ASSERT_EQ(wallet.change([&] { return wallet.cards.addCard(shortcut, true); }), 0u);

    WalletDatabase::RemovedShortcutList removed;
    ASSERT_EQ(wallet.change([&] { return wallet.categories.deleteCategoryAndCards(1, &removed); }), 0u);
    ASSERT_EQ(wallet.reopen(), 0u);
    uint32_t count = 0;
    ASSERT_EQ(wallet.categories.countTopLevel(count), 0u);
    EXPECT_EQ(count, 2u);
    // Starts as true so that a call which left it untouched would fail the checks below.
    bool exists = true;
    for (uint64_t gone : {bill, meter, shortcut.LongLongFieldValue(DDCardRec::CARD_ID)}) {
        ASSERT_EQ(wallet.cards.cardExists(gone, exists), 0u);
        EXPECT_FALSE(exists);
    }
    ASSERT_EQ(wallet.cards.cardExists(badge, exists), 0u);
    EXPECT_TRUE(exists);
    ASSERT_EQ(removed.count(), 1u);
    EXPECT_EQ(removed.head()->value.id, shortcut.LongLongFieldValue(DDCardRec::CARD_ID));
    EXPECT_EQ(removed.head()->value.parentId, 2u);
}

TEST_F(CategoryTreeTest, MovingNeverPutsACategoryUnderItself)
{
    // 111 is a descendant of 1, so this move would close a loop. It is refused with the same code
    // as a target that does not exist.
    EXPECT_EQ(wallet.change([&] { return wallet.categories.moveCategory(1, 111); }), DBW_CATEGORY_NOT_PRESENT);
    EXPECT_EQ(wallet.change([&] { return wallet.categories.moveCategory(1, 1); }), DBW_CATEGORY_NOT_PRESENT);
    EXPECT_EQ(wallet.change([&] { return wallet.categories.moveCategory(1, 0xDEAD); }), DBW_CATEGORY_NOT_PRESENT);
    EXPECT_EQ(idsOf(*wallet.categories.subtreeIds(1)), (std::vector<uint64_t>{1, 12, 11, 112, 111}));

    ASSERT_EQ(wallet.change([&] { return wallet.categories.moveCategory(11, 2); }), 0u);
    // With all bits set as the target, the category moves to the top level: it is appended after
    // Away and has no parent.
    ASSERT_EQ(wallet.change([&] { return wallet.categories.moveCategory(21, ~uint64_t(0)); }), 0u);
    ASSERT_EQ(wallet.reopen(), 0u);
    ASSERT_EQ(wallet.categories.load(), 0u);
    EXPECT_EQ(namesOf(*wallet.categories.rootList()), (std::vector<std::wstring>{L"Home", L"Work", L"Away", L"Keys"}));
    EXPECT_EQ(byId(11)->getParent()->getId(), 2u);
    EXPECT_EQ(byId(21)->getParent(), nullptr);
}

TEST_F(CategoryTreeTest, AddingACopyUnderItsParentAndUpdatingInPlace)
{
    // The copy still goes where its original's parent is: the copy of Home lands at the top level
    // and the copy of 12 lands under Home. Both get unused ids and names before they are added.
    Category copy(*byId(1));
    EXPECT_EQ(copy.getChildList().count(), 2u) << "a deep copy";
    copy.setId(4);
    copy.setName(L"Cottage");
    Category sub;
    sub = *byId(12);
    sub.setId(13);
    sub.setName(L"Spare keys");
    ASSERT_EQ(wallet.change([&] {
        if (uint32_t code = wallet.categories.addCategory(copy))
            return code;
        return wallet.categories.addCategory(sub);
    }),
              0u);
    EXPECT_EQ(namesOf(byId(1)->getChildList()), (std::vector<std::wstring>{L"Bills", L"Keys", L"Spare keys"}));

    // The update takes the values, never the place in the tree.
    Category changed;
    // The values come from 112, whose parent is 11, yet category 12 must stay second under Home
    // after the update.
    changed = *byId(112);
    changed.setId(12);
    changed.setName(L"Water and gas");
    changed.setIconNumber(9);
    ASSERT_EQ(wallet.change([&] { return wallet.categories.updateCategory(12, changed); }), 0u);
    ASSERT_EQ(wallet.reopen(), 0u);
    ASSERT_EQ(wallet.categories.load(), 0u);
    EXPECT_EQ(namesOf(*wallet.categories.rootList()),
              (std::vector<std::wstring>{L"Home", L"Work", L"Away", L"Cottage"}));
    EXPECT_EQ(namesOf(byId(1)->getChildList()), (std::vector<std::wstring>{L"Bills", L"Water and gas", L"Spare keys"}));
    Category* updated = nullptr;
    ASSERT_EQ(wallet.categories.findByName(L"Water and gas", updated), 0u);
    EXPECT_EQ(updated->getParent()->getId(), 1u);
    EXPECT_EQ(updated->getIconNumber(), 9);

    // A parent that is no category of the tree is not followed.
    Category outside;
    // The child's parent is a local object that was not added to the wallet, so there is no place
    // in the tree to add it to.
    outside.addChild(new Category);
    EXPECT_EQ(wallet.change([&] { return wallet.categories.addCategory(*outside.getChildList().head()->value); }),
              DBW_CATEGORY_NOT_PRESENT);
}

TEST_F(CategoryTreeTest, CopiesKeepWhatTheReaderDidNotKnow)
{
    Category* home = byId(1);
    home->keepUnknown().fields.push_back({40, "future field"});
    // The flags along the path 1, 11, 111 are cleared first, because a copy takes the flag from
    // its ancestors as well as from the category itself.
    home->setFlag(false);
    byId(11)->setFlag(false);
    byId(111)->setFlag(false);
    Category copy(*home);
    ASSERT_NE(copy.unknownData(), nullptr);
    EXPECT_EQ(copy.unknownData()->fields.front().bytes, "future field");
    EXPECT_FALSE(copy.getFlag());
    Category child(*byId(111));
    EXPECT_FALSE(child.getFlag());
    // Only 11 is flagged; 111 keeps its cleared flag, so the copy's flag can come only from the
    // ancestor.
    byId(11)->setFlag(true);
    Category underFlagged(*byId(111));
    EXPECT_TRUE(underFlagged.getFlag()) << "set when an ancestor has it";
}

TEST_F(CategoryTreeTest, TopLevelCategoriesWithChildrenOrCardsExpand)
{
    addCard(L"Passport", 3);
    // One byte is written for each top-level category in list order, so the array must have room
    // for all three. The 9s show whether a byte was left unwritten.
    uint8_t flags[3] = {9, 9, 9};
    wallet.categories.topLevelExpandable(flags);
    EXPECT_EQ(std::vector<uint8_t>(flags, flags + 3), (std::vector<uint8_t>{1, 1, 1}));
    // Work loses its only child and holds no card, so its byte turns to 0, while Away stays at 1
    // through its card alone.
    ASSERT_EQ(wallet.change([&] { return wallet.categories.removeCategory(21); }), 0u);
    wallet.categories.topLevelExpandable(flags);
    EXPECT_EQ(std::vector<uint8_t>(flags, flags + 3), (std::vector<uint8_t>{1, 0, 1}));
}
