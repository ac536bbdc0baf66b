/*
 * Exercises the behaviour cards and categories share: sorting, identity, renaming, icon look-up
 * and error reporting. Most tests build objects with no wallet, so the calls work on memory alone;
 * only the error test attaches a facade. Small subclasses stand in where a test must see a
 * callback or control an icon. Parents hold their children by shared pointer while a child has a
 * plain pointer back, so the tests also check that the link is cleared.
 */
#include "RecordingHost.h"
#include "WalletFileTestSupport.h"

#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

namespace {

// A category that records which children told it of a new name.
struct RenameWatcher : CategoryObject {
    using CategoryObject::CategoryObject;
    // Names are noted as they read at the moment of the call, so an entry shows that the child
    // already had its new name when the parent was told.
    QStringList renamed;
    void didRenameChild(WalletObject& child) override { renamed.append(child.name()); }
};

// An object whose icon the test sets.
struct IconHolder : WalletObject {
    using WalletObject::WalletObject;
    // Kept as an optional so that an object with no icon at all can be told from one holding an
    // icon without a number.
    std::optional<WalletIcon> held;
    std::optional<WalletIcon> icon() override { return held; }
    void setIcon(const std::optional<WalletIcon>& icon) override { held = icon; }
};

// Keeps the list's order, since the sorting test compares order as well as content.
QStringList namesOf(const WalletObjectList& objects)
{
    QStringList names;
    for (const auto& object : objects)
        names.append(object->name());
    return names;
}

} // namespace

TEST(WalletObject, SortingPutsCategoriesFirstThenNamesWithoutRegardToCase)
{
    WalletObjectList objects{
        std::make_shared<CardObject>("banana", 1, nullptr),   std::make_shared<CategoryObject>("zoo", 2, nullptr),
        std::make_shared<CardObject>("Apple", 3, nullptr),    std::make_shared<CardObject>("apple", 4, nullptr),
        std::make_shared<CategoryObject>("Bank", 5, nullptr), std::make_shared<CardObject>("\u00C4rger", 6, nullptr)};
    // "zoo" comes before "Apple" only because it is a category. Among the cards, "Apple" and
    // "apple" fold to the same text and keep their input order, and the accented capital, U+00C4,
    // lies above every ASCII letter and so ends up last.
    WalletObject::sortWalletObjects(objects);
    EXPECT_EQ(namesOf(objects), (QStringList{"Bank", "zoo", "Apple", "apple", "banana", "\u00C4rger"}))
        << "only A-Z fold; equal names keep their order";
}

TEST(WalletObject, IdentityKindAndTypeLabel)
{
    const CardObject card("Visa", 7, nullptr);
    const CategoryObject category("Visa", 7, nullptr);
    const WalletObject plain;
    EXPECT_TRUE(card.isEqual(category)) << "the same wallet item by identifier";
    EXPECT_FALSE(card.isEqual(CardObject("Visa", 8, nullptr)));
    EXPECT_TRUE(card.isCard());
    EXPECT_FALSE(category.isCard());
    EXPECT_EQ(card.cardType(), 17u);
    EXPECT_EQ(category.kind(), "category");
    EXPECT_TRUE(plain.kind().isEmpty());
    EXPECT_EQ(WalletObject().typeLabel(), "Category");
}

TEST(WalletObject, RenamingTellsTheParentAndTheObserversOfTheName)
{
    RenameWatcher parent("Bank", 1, nullptr);
    auto child = std::make_shared<CardObject>("Old", 2, nullptr);
    // Setting the children also sets each child's parent pointer, which is how the later rename
    // finds its way to the watcher.
    parent.setChildren({child});
    ASSERT_EQ(child->parent(), &parent);
    int nameChanges = 0;
    // The callback counts into a local by reference, so the counter is declared before the token
    // and outlives it.
    auto token = child->addObserver(
        "name", [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++nameChanges; });
    child->setName("New");
    EXPECT_EQ(parent.renamed, QStringList{"New"});
    EXPECT_EQ(nameChanges, 1);
    child->didChangeValueForKey("icon");
    EXPECT_EQ(nameChanges, 2) << "the name shown goes with the icon";

    parent.setChildren({});
    EXPECT_EQ(child->parent(), nullptr) << "a freed child loses its parent";
}

TEST(WalletObject, IconIndexIsThePlaceInTheIconList)
{
    IconHolder object("Card", 1, nullptr);
    object.held = WalletIcon(7);
    FixedIconList list;
    list.icons = {WalletIcon(3), WalletIcon("\U0001F511", 1), WalletIcon(7)};
    // The icon numbered 7 is the third entry, hence index 2.
    EXPECT_EQ(object.iconIndex(list), 2);
    object.setIconIndex(list, 1);
    ASSERT_TRUE(object.held.has_value());
    EXPECT_EQ(object.held->iconName(), "\U0001F511");
    // The icon now held has no number, so it is found through its name.
    EXPECT_EQ(object.iconIndex(list), 1);
    // Three entries make 0 to 2 the valid indexes; 3 is the first one past the end.
    object.setIconIndex(list, 3);
    EXPECT_EQ(object.iconIndex(list), 1) << "outside the list nothing changes";
    object.held = WalletIcon(99);
    EXPECT_EQ(object.iconIndex(list), -1);
}

TEST(WalletObject, IconIndexSetHoldsTheIndexAndTakesTheFirstOfASet)
{
    IconHolder object("Card", 1, nullptr);
    FixedIconList list;
    list.icons = {WalletIcon(3), WalletIcon(5), WalletIcon(7)};
    object.held = WalletIcon(5);
    EXPECT_EQ(object.iconIndexSet(list), std::set<int>{1});
    object.setIconIndexSet(list, {});
    EXPECT_EQ(object.held->iconNumber(), 5) << "an empty set changes nothing";
    // A std::set is ordered, so {2, 0} starts with 0 and selects the icon numbered 3, whatever
    // order the indexes were written in.
    object.setIconIndexSet(list, {2, 0});
    EXPECT_EQ(object.held->iconNumber(), 3) << "the set's first index";
    object.held = WalletIcon(99);
    EXPECT_TRUE(object.iconIndexSet(list).empty());
}

TEST(WalletObject, ErrorsGoToTheWalletsDelegate)
{
    WalletDatabaseFile wallet;
    RecordingHost document;
    wallet.setErrorDelegate(&document);
    CardObject card("Visa", 9, &wallet);
    EXPECT_TRUE(card.isInWallet(&wallet));
    EXPECT_FALSE(card.isInWallet(nullptr));
    card.reportErrorToDelegate(WalletError::errorWithCode(46), &card);
    ASSERT_EQ(document.reportedErrors.size(), 1u);
    EXPECT_EQ(document.reportedErrors[0].code(), 46);
    // The sender arrives as the same pointer the card passed in, not as the wallet that forwarded
    // the error.
    EXPECT_EQ(document.reportSenders[0], &card);

    CardObject loose("Loose", 10, nullptr);
    loose.reportErrorToDelegate(WalletError::errorWithCode(46), &loose); // no wallet: dropped
    EXPECT_EQ(document.reportedErrors.size(), 1u);
}
