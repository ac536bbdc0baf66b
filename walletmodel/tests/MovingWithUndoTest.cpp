/*
 * Checks moves of cards and categories between parents, with their undo and redo, in three places
 * at once: the objects in memory, the committed file and the calls to the host. The commit counter
 * in the file shows that each move, undo or redo is one commit and that a refused move is none.
 * Where things ended up is read from a copy through the engine, which does not depend on the
 * facade under test.
 */
#include "ModelTestSupport.h"

#include "base/testing/ImageReader.h"
#include "base/testing/ScratchFolder.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using DBWallet::DDCardRec;

uint32_t storedCommitCounter(const QString& path)
{
    // The counter is taken from the bytes on disk, so it shows what was really written and not
    // what the facade believes.
    return blockfiletest::readImage(bytesOf(path.toStdWString())).commitCounter;
}

class MovingWithUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file.setModelHost(&host);
        file.setErrorDelegate(&errors);
        // Without this, moves made one after another could not be counted on to be separate undo
        // steps.
        host.undo.setGroupsByEvent(false);
        ASSERT_TRUE(file.open(path, QString()));
        ASSERT_TRUE(file.loadCategories());
        home = addCategory("Home", nullptr);
        work = addCategory("Work", nullptr);
        sub = addCategory("Sub", home.get());
        ASSERT_TRUE(file.addNewCardWithName("Visa", kNewId, CardTemplate(0u), home.get(), &card));
        ASSERT_TRUE(file.addNewCardWithName("Lease", kNewId, CardTemplate(17u), sub.get(), &subCard));
        // Calls caused by building the tree are dropped, so the tests can compare the whole list.
        host.calls.clear();
    }

    std::shared_ptr<CategoryObject> addCategory(const QString& name, CategoryObject* parent)
    {
        std::shared_ptr<CategoryObject> category;
        EXPECT_TRUE(file.addNewCategoryWithName(name, kNewId, parent, &category));
        return category;
    }

    // Where the committed file puts a card and a category: read from a copy of it through the engine.
    struct Places {
        uint64_t cardParent = 0;
        uint64_t categoryParent = 0;
    };
    Places committedPlaces(uint64_t cardId, uint64_t categoryId)
    {
        const QString copy = folder.file("snapshot.wlt");
        // Each call uses the same name for its copy, and QFile::copy fails when the target exists.
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path, copy));
        Places places;
        EngineWallet engine(copy);
        DDCardRec record;
        engine.readCard(cardId, record);
        places.cardParent = record.LongLongFieldValue(DDCardRec::PARENT_ID);
        DBWallet::Category* category = nullptr;
        EXPECT_EQ(engine.wallet.getCategory(categoryId, category), 0u);
        // A category at the top level gives 0, and so does one that was not found; in the second
        // case the expectation above has already failed.
        places.categoryParent = category && category->getParent() ? category->getParent()->getId() : 0;
        return places;
    }

    // The folder comes first because path is made from it. The file is declared after host and
    // errors, so it is destroyed while both still exist.
    WalletFolder folder;
    QString path = folder.file("moving.wlt");
    RecordingHost host;
    RecordingErrorDelegate errors;
    WalletDatabaseFile file;
    std::shared_ptr<CategoryObject> home, work, sub;
    std::shared_ptr<CardObject> card, subCard;
};

TEST_F(MovingWithUndoTest, CardMovesAndMovesBackWithUndoAndRedo)
{
    UndoManager& undo = host.undo;
    uint32_t commits = storedCommitCounter(path);

    WalletError error(0);
    ASSERT_TRUE(file.moveExistingChild(*card, work.get(), &error)) << error.localizedDescription().toStdString();
    // The counter is raised by exactly one for each step, so a move split over two commits would
    // fail here just as one that was not written would.
    EXPECT_EQ(storedCommitCounter(path), ++commits);
    EXPECT_EQ(committedPlaces(card->objectid(), sub->objectid()).cardParent, work->objectid());
    // Categories are listed before cards, which is why "Sub" stands ahead of the cards in its
    // parent.
    EXPECT_EQ(describeTree(file.categories()), (QStringList{"category Home", "  category Sub", "    card Lease (17)",
                                                            "category Work", "  card Visa (0)"}));
    EXPECT_EQ(card->parent(), work.get());
    EXPECT_EQ(undo.undoActionName(), "Move Card \"Visa\"");
    const std::string selectCard = "select " + std::to_string(card->objectid());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"will rebuild", "did rebuild", selectCard}))
        << "the document keeps its expanded rows across the move, then shows the card";

    undo.undo();
    EXPECT_EQ(storedCommitCounter(path), ++commits);
    EXPECT_EQ(committedPlaces(card->objectid(), sub->objectid()).cardParent, home->objectid());
    EXPECT_EQ(card->parent(), home.get());
    EXPECT_EQ(undo.redoActionName(), "Move Card \"Visa\"");
    // An undo shows the card again in its old place, so its id is the last one the host selected.
    EXPECT_EQ(host.selected.back(), card->objectid());

    undo.redo();
    EXPECT_EQ(storedCommitCounter(path), ++commits);
    EXPECT_EQ(committedPlaces(card->objectid(), sub->objectid()).cardParent, work->objectid());
    EXPECT_EQ(card->parent(), work.get());
    EXPECT_TRUE(undo.canUndo());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(MovingWithUndoTest, CategoryMovesWithItsContentsToTheTopAndBack)
{
    UndoManager& undo = host.undo;
    // A null target stands for the top level, where the stored parent reads as 0.
    ASSERT_TRUE(file.moveExistingChild(*sub, nullptr));
    EXPECT_EQ(committedPlaces(subCard->objectid(), sub->objectid()).categoryParent, 0u);
    EXPECT_EQ(describeTree(file.categories()),
              (QStringList{"category Home", "  card Visa (0)", "category Sub", "  card Lease (17)", "category Work"}));
    EXPECT_EQ(undo.undoActionName(), "Move Category \"Sub\"");

    undo.undo();
    const Places places = committedPlaces(subCard->objectid(), sub->objectid());
    EXPECT_EQ(places.categoryParent, home->objectid());
    // The card's own parent is the same before and after, because only the record of the category
    // changes its place and the contents follow it.
    EXPECT_EQ(places.cardParent, sub->objectid());
    EXPECT_EQ(sub->parent(), home.get());

    // Into a category of its own; and a category moves as a whole into another one.
    ASSERT_TRUE(file.moveExistingChild(*sub, work.get()));
    EXPECT_EQ(committedPlaces(subCard->objectid(), sub->objectid()).categoryParent, work->objectid());
    // describeFile opens the same path with a new facade, so this one has to let go of the file
    // first.
    file.close();
    EXPECT_EQ(describeFile(path), (QStringList{"category Home", "  card Visa (0)", "category Work", "  category Sub",
                                               "    card Lease (17)"}));
}

TEST_F(MovingWithUndoTest, RefusedMovesChangeNothing)
{
    const QStringList before = describeTree(file.categories());
    const uint32_t commits = storedCommitCounter(path);
    // The first two moves would make a category its own ancestor and cut it off from the tree, and
    // the third has a target that cannot hold children. All three give the same code.
    const struct {
        const char* move;
        WalletObject* object;
        WalletObject* target;
        uint32_t code;
    } refused[] = {
        {"a category into one below it", home.get(), sub.get(), DBWallet::DBW_CATEGORY_NOT_PRESENT},
        {"a category into itself", home.get(), home.get(), DBWallet::DBW_CATEGORY_NOT_PRESENT},
        {"a card into a card", card.get(), subCard.get(), DBWallet::DBW_CATEGORY_NOT_PRESENT},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.move);
        WalletError error(0);
        EXPECT_FALSE(file.moveExistingChild(*c.object, c.target, &error));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(describeTree(file.categories()), before);
        // An unchanged counter means that nothing was written at all, not even a change that was
        // taken back afterwards.
        EXPECT_EQ(storedCommitCounter(path), commits);
    }
    // This also shows that the additions made in SetUp leave no undo step behind.
    EXPECT_FALSE(host.undo.canUndo());
    EXPECT_TRUE(host.calls.empty()) << "a refused move leaves the tree alone";

    // A card of the same name in the target stays the only one there.
    std::shared_ptr<CardObject> twin;
    // "Work" now holds a "Visa" too. The two cards differ in their ids, so it is the name that
    // makes the target refuse the move.
    ASSERT_TRUE(file.addNewCardWithName("Visa", kNewId, CardTemplate(0u), work.get(), &twin));
    WalletError error(0);
    EXPECT_FALSE(file.moveExistingChild(*card, work.get(), &error));
    EXPECT_EQ(error.code(), DBWallet::DBW_CARD_ALREADY_EXISTS);
    EXPECT_EQ(card->parent(), home.get());
}

} // namespace
