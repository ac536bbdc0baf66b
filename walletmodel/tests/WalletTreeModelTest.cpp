/*
 * Checks that the tree model follows the wallet through edits, undo, redo, reloads and deletions
 * without losing its place. The main method is comparison: after each change the rows of the
 * long-lived model must equal those of a model built at that moment from the same tree. Signal
 * spies add how the change was announced, since one move keeps a view's expanded rows where a
 * reset would lose them. The fixture builds the same four categories and fifty cards for each
 * test, and the tests rely on the resulting sort order when they pick cards by row.
 */
#include "ModelTestSupport.h"

#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletTreeModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Every row of the model, depth first: indentation, name and object id, read through the
// model's own interface.
QStringList rowsOf(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex(),
                   const QString& indent = QString())
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Two spaces per level, so a card in Cards starts with six. Including the id keeps two
        // objects with equal names apart in a comparison.
        rows.append(QString("%1%2 #%3")
                        .arg(indent, index.data().toString())
                        .arg(index.data(WalletTreeModel::ObjectIdRole).toULongLong()));
        rows += rowsOf(model, index, indent + "  ");
    }
    return rows;
}

// A wallet of three levels (Home > Finance > Cards, and Work) holding fifty cards.
class WalletTreeModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows one application object at a time, and the tree view needs a full QApplication.
        // One is made only if none exists, and the fixture then owns it.
        if (!QCoreApplication::instance())
            application = std::make_unique<QApplication>(argc, argv);
        // The undo test takes edits back one at a time, with no event loop running between them.
        open.host.undo.setGroupsByEvent(false);
        // The categories must be loaded before any are added.
        ASSERT_TRUE(open.file.loadCategories());
        home = addCategory("Home", nullptr);
        finance = addCategory("Finance", home.get());
        cards = addCategory("Cards", finance.get());
        work = addCategory("Work", nullptr);
        CategoryObject* places[] = {home.get(), finance.get(), cards.get(), work.get()};
        // Cards are dealt out in turn: Home gets 00, 04 and so on, Finance 01, Cards 02, Work 03.
        // Home and Finance end up with 13 each, the others with 12. The two-digit numbers make
        // name order equal number order.
        for (int i = 0; i < 50; ++i) {
            std::shared_ptr<CardObject> card;
            ASSERT_TRUE(open.file.addNewCardWithName(QString("Card %1").arg(i, 2, 10, QChar('0')), kNewId,
                                                     CardTemplate(17u), places[i % 4], &card));
        }
    }

    std::shared_ptr<CategoryObject> addCategory(const QString& name, CategoryObject* parent)
    {
        std::shared_ptr<CategoryObject> category;
        EXPECT_TRUE(open.file.addNewCategoryWithName(name, kNewId, parent, &category));
        return category;
    }

    // The rows a model built now from the same tree shows.
    QStringList freshRows()
    {
        // Built from nothing on each call, so it cannot share a mistake the long-lived model has
        // accumulated.
        WalletTreeModel fresh(open.file);
        return rowsOf(fresh);
    }

    // The cast is unchecked, so the row must hold a card. Categories sort first: while Cards lies
    // in Finance, row 0 there is a category and the cards begin at row 1.
    std::shared_ptr<CardObject> cardIn(CategoryObject& category, int row)
    {
        return std::static_pointer_cast<CardObject>(category.children()->at(row));
    }

    // QApplication keeps references to argc and argv, so they are members declared ahead of it and
    // outlive it.
    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    std::unique_ptr<QApplication> application;
    WalletFolder folder;
    // The order of these members matters: the path needs the folder, and the wallet needs the
    // path. They are destroyed in reverse, so the wallet goes before its folder.
    QString path = folder.file("tree.wlt");
    OpenWallet open{path};
    std::shared_ptr<CategoryObject> home, finance, cards, work;
};

TEST_F(WalletTreeModelTest, FollowsEveryEditUndoAndRedoUnderTheModelTester)
{
    WalletTreeModel model(open.file);
    // The tester checks the model's consistency at each signal and aborts the process on a
    // violation.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Only Home and Work are at the top; the 54 rows are fifty cards and four categories.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(rowsOf(model).size(), 54);
    UndoManager& undo = open.host.undo;

    std::shared_ptr<CardObject> added;
    ASSERT_TRUE(open.file.addNewCardWithName("Aardvark", kNewId, CardTemplate(17u), cards.get(), &added));
    ASSERT_EQ(inserted.size(), 1);
    // The first argument of the signal is the parent index. "Aardvark" sorts before "Card 02",
    // hence row 0.
    EXPECT_EQ(inserted[0][0].value<QModelIndex>(), model.indexOfObject(cards->objectid()));
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(rowsOf(model), freshRows());

    // This is "Card 03", the first card dealt to Work. As "Zebra" it must move to the last row.
    const auto renamed = cardIn(*work, 0);
    renamed->setName("Zebra");
    EXPECT_EQ(moved.size(), 1) << "a rename that re-sorts is one move";
    EXPECT_GE(changed.size(), 1) << "and the row shows the new name";
    EXPECT_EQ(model.indexOfObject(renamed->objectid()).data().toString(), "Zebra");
    EXPECT_EQ(model.indexOfObject(renamed->objectid()).row(),
              model.rowCount(model.indexOfObject(work->objectid())) - 1);
    EXPECT_EQ(rowsOf(model), freshRows());

    // Row 0 of Finance is the category Cards and row 1 is "Card 01", so this is "Card 05".
    const auto traveller = cardIn(*finance, 2);
    ASSERT_TRUE(open.file.moveExistingChild(*traveller, home.get()));
    EXPECT_EQ(moved.size(), 2) << "a move to another category is one move";
    EXPECT_EQ(rowsOf(model), freshRows());
    ASSERT_TRUE(open.file.moveExistingChild(*finance, work.get()));
    EXPECT_EQ(moved.size(), 3) << "a category moves with everything below it";
    EXPECT_EQ(rowsOf(model), freshRows());
    // A null parent means the root category.
    ASSERT_TRUE(open.file.moveExistingChild(*cards, nullptr));
    EXPECT_EQ(moved.size(), 4);
    EXPECT_EQ(rowsOf(model), freshRows());

    ASSERT_TRUE(open.file.deleteCard(*added, false));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_FALSE(model.indexOfObject(added->objectid()).isValid());
    EXPECT_EQ(rowsOf(model), freshRows());

    // Back through every step (the three moves, then the rename), then forward again.
    for (int step = 0; step < 3; ++step) {
        undo.undo();
        EXPECT_EQ(rowsOf(model), freshRows()) << "undo " << step;
    }
    // Deleting "Aardvark" is not an undo step, so three undos take back just the moves and leave
    // the rename in place.
    EXPECT_EQ(renamed->name(), "Zebra");
    EXPECT_EQ(cards->parent(), finance.get());
    undo.undo();
    EXPECT_EQ(renamed->name(), "Card 03");
    EXPECT_EQ(rowsOf(model), freshRows());
    for (int step = 0; step < 4; ++step) {
        undo.redo();
        EXPECT_EQ(rowsOf(model), freshRows()) << "redo " << step;
    }
    // Four redos repeat the rename and the three moves, which puts Cards back at the top level.
    EXPECT_EQ(cards->parent(), open.file.rootCategory().get());
    EXPECT_EQ(reset.size(), 0) << "no step resets the tree";

    // A reload is a reset; the rows name the same objects by id afterwards.
    const QModelIndex before = model.indexOfObject(work->objectid());
    ASSERT_TRUE(open.file.loadCategories());
    EXPECT_EQ(reset.size(), 1);
    // The old index is stale after the reset, so only the id it carries is compared. That id is
    // the object id, which survives the reload although the object itself does not.
    EXPECT_EQ(model.indexOfObject(work->objectid()).internalId(), before.internalId());
    EXPECT_EQ(rowsOf(model), freshRows());

    // Deleting a card with its shortcut elsewhere, and a category with everything in it (the
    // reload made new objects).
    home = std::static_pointer_cast<CategoryObject>(open.file.objectWithID(home->objectid()));
    work = std::static_pointer_cast<CategoryObject>(open.file.objectWithID(work->objectid()));
    cards = std::static_pointer_cast<CategoryObject>(open.file.objectWithID(cards->objectid()));
    ASSERT_TRUE(home && work && cards);
    // Finance has moved to Work by now, so row 0 of Home is a card and the cast in cardIn holds.
    const auto source = cardIn(*home, 0);
    std::shared_ptr<CardObject> shortcut;
    ASSERT_TRUE(open.file.addNewShortcutWithName("Link", source->objectid(), work.get(), &shortcut));
    const qsizetype removals = removed.size();
    ASSERT_TRUE(open.file.deleteCard(*source, true));
    // The card and its shortcut lie under different parents, so they leave as two separate
    // removals.
    EXPECT_EQ(removed.size(), removals + 2);
    EXPECT_FALSE(model.indexOfObject(shortcut->objectid()).isValid());
    EXPECT_EQ(rowsOf(model), freshRows());
    ASSERT_TRUE(open.file.deleteCategory(*cards));
    EXPECT_FALSE(model.indexOfObject(cards->objectid()).isValid());
    EXPECT_EQ(rowsOf(model), freshRows());
    EXPECT_TRUE(open.errors.reports.empty());
}

TEST_F(WalletTreeModelTest, RowsAnswerByIdAndFlagCards)
{
    WalletTreeModel model(open.file);
    const QModelIndex cardsRow = model.indexOfObject(cards->objectid());
    ASSERT_TRUE(cardsRow.isValid());
    EXPECT_EQ(cardsRow.internalId(), cards->objectid());
    EXPECT_EQ(model.parent(cardsRow), model.indexOfObject(finance->objectid()));
    EXPECT_EQ(model.objectAt(cardsRow), cards.get());
    EXPECT_FALSE(cardsRow.data(WalletTreeModel::IsCardRole).toBool());
    // Cards has no subcategories, so its first row is a card.
    const QModelIndex cardRow = model.index(0, 0, cardsRow);
    EXPECT_TRUE(cardRow.data(WalletTreeModel::IsCardRole).toBool());
    EXPECT_TRUE(model.flags(cardRow).testFlag(Qt::ItemNeverHasChildren));
    EXPECT_FALSE(model.indexOfObject(12345).isValid());

    // A new icon is announced with the name the row shows: the row is drawn again.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The icon setter sends no name change of its own making here; the row is redrawn because the
    // observers of the name are told of a new icon too.
    cards->setIcon(WalletIcon(5));
    ASSERT_GE(changed.size(), 1);
    EXPECT_EQ(changed.last()[0].value<QModelIndex>(), cardsRow);
}

TEST_F(WalletTreeModelTest, ATreeViewKeepsItsExpandedCategoriesAcrossAMove)
{
    WalletTreeModel model(open.file);
    QTreeView view;
    // The view is attached before anything is expanded, because expansion is the view's own state
    // and a model reset would discard it.
    view.setModel(&model);
    view.expand(model.indexOfObject(home->objectid()));
    view.expand(model.indexOfObject(finance->objectid()));
    view.expand(model.indexOfObject(cards->objectid()));

    ASSERT_TRUE(open.file.moveExistingChild(*cardIn(*cards, 0), work.get()));
    // "Card 02" sorts ahead of "Card 03" in Work, so row 0 is the card that just arrived and this
    // sends it back.
    ASSERT_TRUE(open.file.moveExistingChild(*cardIn(*work, 0), cards.get()));
    EXPECT_TRUE(view.isExpanded(model.indexOfObject(home->objectid())));
    EXPECT_TRUE(view.isExpanded(model.indexOfObject(finance->objectid())));
    EXPECT_TRUE(view.isExpanded(model.indexOfObject(cards->objectid())));
    // Receiving a card does not expand a category that was closed.
    EXPECT_FALSE(view.isExpanded(model.indexOfObject(work->objectid())));

    // A category moving with its expanded subtree stays expanded.
    ASSERT_TRUE(open.file.moveExistingChild(*finance, work.get()));
    // Checking Cards as well shows that the state of nested rows travels with the moved parent.
    EXPECT_TRUE(view.isExpanded(model.indexOfObject(finance->objectid())));
    EXPECT_TRUE(view.isExpanded(model.indexOfObject(cards->objectid())));
}

} // namespace
