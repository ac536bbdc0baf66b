/*
 * Checks the tree that a wallet file loads into: its order, counts, paths, text line ends and
 * change announcements. The fixture writes the same wallet through the engine before each test,
 * keeping the ids it is given; a test then opens that file and compares what the model answers
 * with what was written. Blocks inside the tests end one user of the file before the next begins,
 * so that what is read has gone through the file. The last test needs no wallet and links its
 * objects by hand.
 */
#include "ModelTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

#include <gtest/gtest.h>

namespace {

using DBWallet::DDCardRec;

// The changes of the watched keys, told before ("will") and after ("did"): kind and rows; a move
// within one list as "move FROM to TO".
struct KeyValueRecord {
    std::vector<std::string> events;
    std::vector<ObservationToken> tokens;
    void watch(KeyValueObservable& object, const std::string& key)
    {
        // The callback holds `this`, so a record has to stay where it is while the objects it
        // watches can still announce changes.
        tokens.push_back(object.addObserver(
            key,
            [this](KeyValueObservable&, const std::string& observed, const KeyValueChange& change) {
                const char* kinds[] = {"set", "insert", "remove", "replace", "move"};
                // `kinds` is indexed by the number of the change kind, so its words must stand in
                // the order of the KeyValueChangeKind enumerators.
                std::string event = (change.isPrior ? "will " : "did ") + observed + " " + kinds[int(change.kind)];
                for (size_t index : change.indexes)
                    event += " " + std::to_string(index);
                // A move is expected to carry no indexes: "will children move 3 to 1" has its rows
                // from here alone, and a filled `indexes` would put more numbers before them.
                if (change.kind == KeyValueChangeKind::Move) {
                    event += " " + std::to_string(change.move.fromRow) + " to " + std::to_string(change.move.toRow);
                    if (change.move.fromParent != change.move.toParent)
                        event += " of another list";
                }
                events.push_back(event);
            },
            true));
    }
};

// Three categories (one nested), twenty cards: a shortcut, a card without a type, a type-27 and a
// type-28 card (told apart only inside the encrypted part), stored line ends.
class WalletTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Local to this function, so the engine is gone before a test body opens the same file.
        EngineWallet engine(path);
        // The lower-case names test the sorting: by character codes "Travel" would come before
        // "banking", and "Visa" before "amex".
        banking = engine.addCategory(L"banking");
        travel = engine.addCategory(L"Travel");
        cards = engine.addCategory(L"Cards", banking);
        visa = engine.addCard(L"Visa", cards, 0);
        engine.addCard(L"amex", cards, 0);
        // Stored without a type; the tree is expected to show it as type 17.
        engine.addCard(L"Untyped", banking, -1);
        engine.addCard(L"Glasses", banking, 27);
        engine.addCard(L"Lenses", banking, 28);
        noted = engine.addCard(L"noted", banking, 17, [](DDCardRec& card) {
            card.setReadable(true);
            EXPECT_EQ(card.SetCharField(DDCardRec::NOTES, L"one\r\ntwo\rthree"), 0u);
        });
        engine.addShortcut(L"Visa shortcut", travel, visa);
        // Two digits keep the order of names equal to the order of numbers, "Trip 00" to "Trip
        // 12". The twenty cards are 2 in Cards, 4 directly in banking, and these 13 with the
        // shortcut in Travel.
        for (int i = 0; i < 13; ++i)
            engine.addCard(QString("Trip %1").arg(i, 2, 10, QChar('0')).toStdWString().c_str(), travel, 23);
    }

    WalletFolder folder;
    QString path = folder.file("tree.wlt");
    uint64_t banking = 0, travel = 0, cards = 0, visa = 0, noted = 0;
};

TEST_F(WalletTreeTest, LoadsSortedTreeUnderInvisibleRoot)
{
    OpenWallet open(path);
    ASSERT_TRUE(open.file.loadCategories());
    const auto& root = open.file.rootCategory();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->objectid(), 0u);
    EXPECT_EQ(root->name(), "");
    EXPECT_EQ(open.file.categoryCount(), 3u);
    EXPECT_EQ(open.file.cardCount(), 20u) << "shortcuts count as cards";

    // One line per object, indented by depth, with the type in brackets after a card. The root has
    // no line of its own.
    const QStringList lines = describeTree(open.file.categories());
    const QStringList expected = {
        "category banking",   "  category Cards",  "    card amex (0)",   "    card Visa (0)", "  card Glasses (27)",
        "  card Lenses (28)", "  card noted (17)", "  card Untyped (17)", "category Travel",
    };
    // Fatal on purpose: the line after the expected ones is read by index below, which needs at
    // least ten lines.
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_EQ(lines[expected.size()], "  card Trip 00 (23)");
    EXPECT_EQ(lines.last(), "  shortcut Visa shortcut (18)");
    EXPECT_EQ(lines.size(), 3 + 20);

    // Positions and paths.
    const auto travelObject = open.file.categoryWithID(travel);
    ASSERT_TRUE(travelObject);
    EXPECT_EQ(travelObject->categoryCount(), 0u);
    EXPECT_EQ(travelObject->cardCount(), 14u);
    const auto bankingObject = open.file.categoryWithID(banking);
    EXPECT_EQ(bankingObject->categoryCount(), 1u);
    // Four cards of its own and the two in the nested Cards category.
    EXPECT_EQ(bankingObject->cardCount(), 6u);
    EXPECT_FALSE(open.file.categoryWithID(cards)) << "only top-level categories";
    const auto cardsObject = bankingObject->childWithID(cards);
    ASSERT_TRUE(cardsObject);
    const auto visaObject = std::static_pointer_cast<CategoryObject>(cardsObject)->childWithID(visa);
    ASSERT_TRUE(visaObject);
    // banking is the first category, Cards its first child, and Visa the second card in it, after
    // amex.
    EXPECT_EQ(open.file.indexPathOfObject(*visaObject), (IndexPath{0, 0, 1}));
    EXPECT_EQ(open.file.parentOf(*visaObject), cardsObject.get());
    EXPECT_EQ(open.file.parentCategoryOfObject(*visaObject), cardsObject.get());
    EXPECT_EQ(open.file.parentOf(*bankingObject), nullptr) << "the root answers none";
    EXPECT_EQ(open.file.parentCategoryOfObject(*bankingObject), nullptr);
    EXPECT_TRUE(bankingObject->isAncestorOf(*visaObject));
    EXPECT_FALSE(travelObject->isAncestorOf(*visaObject));
    EXPECT_EQ(open.file.defaultCategory()->objectid(), banking) << "no \"My Cards\": the first";
    EXPECT_TRUE(open.errors.reports.empty());
}

TEST_F(WalletTreeTest, DefaultCategoryIsMyCardsWhereverItStands)
{
    {
        // The engine must be closed by the end of this block, before the model opens the file.
        EngineWallet engine(path);
        engine.addCategory(L"My Cards");
    }
    OpenWallet open(path);
    ASSERT_TRUE(open.file.loadCategories());
    ASSERT_TRUE(open.file.defaultCategory());
    EXPECT_EQ(open.file.defaultCategory()->name(), "My Cards");
    // Sorting puts banking first, so an answer of "My Cards" can't come from the fallback to the
    // first category.
    EXPECT_NE(open.file.categories().first()->name(), "My Cards");
}

TEST_F(WalletTreeTest, TextLineEndsReadAsLineFeedAndWriteAsCarriageReturnLineFeed)
{
    {
        OpenWallet open(path);
        ASSERT_TRUE(open.file.loadCategories());
        // Stored as "one\r\ntwo\rthree": a pair and a lone carriage return each read as one line
        // feed.
        EXPECT_EQ(open.file.getNotesForCard(noted), "one\ntwo\nthree");
        WalletError error(0);
        // The carriage return at the end is there to be dropped: the record is expected to hold
        // "first\r\nsecond" and nothing after it.
        ASSERT_TRUE(open.file.updateCardNotes(noted, "first\nsecond\r", &error));
        ASSERT_TRUE(open.file.updateCardNotes(visa, "", &error));
    }
    // Reads the raw record through the engine, since the model would turn the line ends back and
    // hide how they are stored.
    EngineWallet engine(path);
    DDCardRec card;
    engine.readCard(noted, card);
    wchar_t notes[64] = {};
    ASSERT_TRUE(card.GetCharField(DDCardRec::NOTES, notes, 64));
    EXPECT_EQ(std::wstring(notes), L"first\r\nsecond");
    DDCardRec emptied;
    engine.readCard(visa, emptied);
    EXPECT_FALSE(emptied.FindField(DDCardRec::NOTES)) << "an empty text deletes the field";
}

TEST_F(WalletTreeTest, ChildListChangesAreAnnouncedOnTheCategoryOrTheFacade)
{
    OpenWallet open(path);
    ASSERT_TRUE(open.file.loadCategories());
    // `this->` is needed: the new local already hides the member of the same name within its own
    // initializer.
    const auto banking = open.file.categoryWithID(this->banking);
    KeyValueRecord record;
    record.watch(open.file, "categories");
    record.watch(*banking, "children");

    // Categories come before cards, so the rows are Cards, Glasses, Lenses, noted, Untyped, and
    // "noted" is at 3.
    auto renamed = std::static_pointer_cast<CardObject>(banking->children()->at(3)); // "noted"
    const auto extra = std::make_shared<CardObject>("Aardvark", 1, nullptr);
    ASSERT_TRUE(banking->addExistingChild(extra));
    EXPECT_EQ(banking->children()->at(1), extra) << "sorted in, after the category";
    ASSERT_TRUE(banking->removeChildObject(*extra));
    // A second removal answers false and must announce nothing; the event list below has only one
    // pair for it.
    EXPECT_FALSE(banking->removeChildObject(*extra));
    EXPECT_EQ(extra->parent(), nullptr);

    // Top-level changes are watched on the file as "categories", not on the root. "Zeta" sorts
    // after banking and Travel, hence row 2.
    const auto topLevel = std::make_shared<CategoryObject>("Zeta", 2, nullptr);
    ASSERT_TRUE(open.file.rootCategory()->addExistingChild(topLevel));
    ASSERT_TRUE(open.file.rootCategory()->removeChildObject(*topLevel));

    // The qualified call runs WalletObject's own setName. "Able" sorts before Glasses but stays
    // behind the category, so the card goes from row 3 to row 1.
    renamed->WalletObject::setName("Able");
    EXPECT_EQ(banking->children()->at(1), renamed);
    // The whole list is compared, so an additional event or another order fails too.
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"will children insert 1", "did children insert 1", "will children remove 1",
                                        "did children remove 1", "will categories insert 2", "did categories insert 2",
                                        "will categories remove 2", "did categories remove 2",
                                        "will children move 3 to 1", "did children move 3 to 1"}))
        << "a rename that re-sorts is one move";
}

TEST(CategoryObjectTest, CountsIncludeEveryLevel)
{
    // A category whose only child is a category with one sub-category.
    auto top = std::make_shared<CategoryObject>("top", 1, nullptr);
    auto middle = std::make_shared<CategoryObject>("middle", 2, nullptr);
    auto bottom = std::make_shared<CategoryObject>("bottom", 3, nullptr);
    middle->setChildren({bottom});
    top->setChildren({middle});
    // middle and bottom; a category doesn't count itself.
    EXPECT_EQ(top->categoryCount(), 2u);
    EXPECT_EQ(top->cardCount(), 0u);
    // Filled after the tree was linked, so the count of `top` has to follow a change two levels
    // below it.
    bottom->setChildren({std::make_shared<CardObject>("a", 4, nullptr), std::make_shared<CardObject>("b", 5, nullptr)});
    EXPECT_EQ(top->cardCount(), 2u);
    // The search goes down through all levels and answers the direct parent, not the child of
    // `top` that leads there.
    EXPECT_EQ(top->parentOfObjectWithID(5), bottom.get());
    EXPECT_EQ(top->parentOfObjectWithID(9), nullptr);
}

} // namespace
