/*
 * Tests the commands that change the wallet tree: renaming in place, dragging, and making
 * shortcuts, cards and categories. A test fills a new wallet, opens it as a document, then acts
 * through the tree view, its model or the menu actions and reads the result from the wallet file.
 * Expected alerts are announced before the action that shows them. Changes made in one turn of the
 * event loop form one undo step, so the tests end the turn wherever they want separate steps.
 */
#include "TreeEditingSupport.h"

#include "app/CardTemplateList.h"
#include "app/NewCardController.h"
#include "app/NewCategoryController.h"
#include "app/WalletDocument.h"
#include "app/WalletWindow.h"
#include "base/qt/UndoManager.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletTreeModel.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

// Relies on the view using the wallet tree model directly, without a proxy between them. The index
// is looked up anew for each use because edits can move rows and leave an old index pointing
// elsewhere.
QModelIndex rowOf(WalletDocument& document, uint64_t id)
{
    return static_cast<WalletTreeModel*>(document.window()->treeView()->model())->indexOfObject(id);
}

// Starts renaming the row, types the text and presses Return; answers the editor (gone when the
// editing ended).
QLineEdit* rename(WalletDocument& document, uint64_t id, const QString& text)
{
    QTreeView* tree = document.window()->treeView();
    const QModelIndex row = rowOf(document, id);
    tree->edit(row);
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(row));
    // Null is also the answer when no editor opened at all, so a test that needs proof of the new
    // name has to read it from the wallet.
    if (!editor)
        return nullptr;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The Qt delegate finishes an edit through queued calls, so the events must run before the row
    // is asked whether it still has an editor.
    QCoreApplication::processEvents();
    return qobject_cast<QLineEdit*>(tree->indexWidget(row));
}

// A template whose cards have a title field, and its row in the list.
int titledTemplateRow()
{
    const QList<CardTemplate>& list = CardTemplateList::sharedTemplateList().templateList();
    for (qsizetype row = 0; row < list.size(); ++row) {
        const uint32_t type = list[row].cardType();
        // Types 18 and 20 are passed over whatever their definitions hold. For the others it is
        // enough that the title key is present; its value is not looked at.
        if (type != 18 && type != 20 &&
            CardDefinitions::sharedDefinitions().definitionForCardId(type).contains("TitleFieldId"))
            return int(row);
    }
    return -1;
}

} // namespace

TEST_F(TreeEditingTest, RenamingInPlaceRefusesATakenNameAndAnEmptyOne)
{
    uint64_t category = 0, first = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        category = addCategory(wallet, "Cards");
        first = addCard(wallet, "First", category);
        addCard(wallet, "Second", category);
    });
    ASSERT_NE(document, nullptr);
    document->window()->show();
    select(*document, first);

    // Announced before the rename, because the alert comes up while Return is being handled.
    seams.alerts.expect("Name Already Used");
    QLineEdit* editor = rename(*document, first, "Second");
    ASSERT_NE(editor, nullptr) << "editing ended on a taken name";
    EXPECT_EQ(seams.alerts.shown().last().informativeText,
              "The name you've entered is already being used. Please enter a different name.");
    // The editor is still the one left open by the refused name, and the empty name must leave
    // that same widget in place.
    editor->setText("");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(document->window()->treeView()->indexWidget(rowOf(*document, first)), editor) << "an empty name ended it";
    // Escape ends the open edit, so the next rename starts with a new editor.
    QTest::keyClick(editor, Qt::Key_Escape);

    // The search for a taken name has to leave out the object being renamed, or pressing Return
    // without a change would be refused.
    EXPECT_EQ(rename(*document, first, "First"), nullptr) << "its own name must be accepted silently";
    EXPECT_EQ(rename(*document, first, "Renamed"), nullptr);
    EXPECT_EQ(document->walletFile().getNameForCard(first), "Renamed");
}

TEST_F(TreeEditingTest, DragAndDropMovesOnlyWhereTheTreeAllows)
{
    uint64_t top = 0, sub = 0, other = 0, a = 0, b = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        top = addCategory(wallet, "Top");
        sub = addCategory(wallet, "Sub", top);
        other = addCategory(wallet, "Other");
        a = addCard(wallet, "A", top);
        b = addCard(wallet, "B", top);
    });
    ASSERT_NE(document, nullptr);
    QAbstractItemModel* model = document->window()->treeView()->model();
    // mimeData hands its result over to the caller, so the unique_ptr frees it when the next drag
    // replaces it.
    const auto drag = [&](uint64_t id) { return std::unique_ptr<QMimeData>(model->mimeData({rowOf(*document, id)})); };

    auto data = drag(top);
    ASSERT_TRUE(data && data->hasFormat(WalletTreeModel::objectMimeType));
    // The format is announced but its data is empty, so the data itself does not say which object
    // is dragged; each drop below follows a new call of drag for its own object.
    EXPECT_TRUE(data->data(WalletTreeModel::objectMimeType).isEmpty());
    // Row and column -1 mean a drop on the item itself. A category may go neither into its own
    // subcategory nor into itself, since either would cut it off from the root.
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, rowOf(*document, sub)));
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, rowOf(*document, top)));
    data = drag(a);
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, rowOf(*document, b)));
    // The drop is refused as well as the question before it, so a caller that skips
    // canDropMimeData cannot move a card into a card.
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, rowOf(*document, b)));
    EXPECT_EQ(document->walletFile().parentOfObjectWithID(a)->objectid(), top);

    // The empty area below the rows is the top level.
    data = drag(sub);
    EXPECT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(document->walletFile().rootCategory()->childWithID(sub));

    // Ends the undo step of the category move, so that the card move below becomes a step of its
    // own.
    endEventTurn();
    data = drag(a);
    // Row 0 names a place between the children and not the item itself; in the empty category both
    // put the card inside it.
    EXPECT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, 0, 0, rowOf(*document, other)));
    EXPECT_EQ(document->walletFile().parentOfObjectWithID(a)->objectid(), other);
    endEventTurn();
    EXPECT_EQ(document->undoManager().undoActionName(), "Move Card \"A\"");
    document->undoManager().undo();
    EXPECT_EQ(document->walletFile().parentOfObjectWithID(a)->objectid(), top);
    EXPECT_TRUE(document->walletFile().rootCategory()->childWithID(sub)) << "one drop, one step";
}

TEST_F(TreeEditingTest, NewShortcutIsNamedAfterItsCardSelectedAndUndoable)
{
    uint64_t category = 0, bank = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        category = addCategory(wallet, "Cards");
        bank = addCard(wallet, "Bank", category);
    });
    ASSERT_NE(document, nullptr);
    QSignalSpy properties(document, &WalletDocument::propertiesViewRequested);
    select(*document, category);
    // A category cannot be the target, so the action is off until a card is selected.
    EXPECT_FALSE(isEnabled(*document, "createShortcutAction"));
    select(*document, bank);
    trigger(*document, "createShortcutAction");
    EXPECT_EQ(selectedName(*document), "Bank - Shortcut");
    // The id is kept and not the pointer, because it is used again after undo has removed the
    // shortcut.
    const uint64_t shortcut = document->getSelectedWalletObject()->objectid();
    EXPECT_TRUE(document->walletFile().isShortcut(shortcut));
    EXPECT_EQ(properties.count(), 1);
    // The new shortcut is the selected object now, so this asks about a shortcut as the target.
    EXPECT_FALSE(isEnabled(*document, "createShortcutAction")) << "a shortcut to a shortcut";
    endEventTurn();

    select(*document, bank);
    trigger(*document, "createShortcutAction");
    EXPECT_EQ(selectedName(*document), "Bank - Shortcut 2") << "the wallet makes the name unique";
    // Each shortcut has its own turn and so its own step: the first undo takes back "Bank -
    // Shortcut 2" and the second the shortcut made first.
    endEventTurn();
    document->undoManager().undo();
    EXPECT_EQ(document->undoManager().undoActionName(), "New Shortcut \"Bank - Shortcut\"");
    document->undoManager().undo();
    EXPECT_EQ(document->walletFile().objectWithID(shortcut), nullptr);
    EXPECT_TRUE(document->walletFile().objectWithID(bank));
}

TEST_F(TreeEditingTest, TheNewCardSheetProposesAFreeNameAndMakesTheCard)
{
    uint64_t category = 0, existing = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        category = addCategory(wallet, "Cards");
        existing = addCard(wallet, "Existing", category);
        addCategory(wallet, "Elsewhere");
    });
    ASSERT_NE(document, nullptr);
    QSignalSpy properties(document, &WalletDocument::propertiesViewRequested);
    document->window()->clearSelection();
    EXPECT_FALSE(isEnabled(*document, "newCardAction"));

    // With a card selected the card goes into that card's category.
    select(*document, existing);
    trigger(*document, "newCardAction");
    QDialog* sheet = document->newCardController().sheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_TRUE(sheet->isModal());
    // The widgets are fetched once and used to the end of the test, which relies on the controller
    // showing the same sheet each time.
    auto* name = sheet->findChild<QLineEdit*>("nameField");
    auto* templates = sheet->findChild<QListWidget*>("templateTableView");
    EXPECT_EQ(name->text(), "New Card");
    EXPECT_EQ(templates->count(), CardTemplateList::sharedTemplateList().templateList().size());
    EXPECT_GE(templates->currentRow(), 0) << "the category's default template is chosen";
    EXPECT_TRUE(apptesting::grabToPng(*sheet, "new-card-sheet"));

    // The empty name is caught by the sheet itself, with its own alert, and the sheet stays open
    // for another try.
    seams.alerts.expect("Enter a Card Name");
    apptesting::typeInto(*sheet, "nameField", "");
    apptesting::click(*sheet, "okButton");
    EXPECT_EQ(seams.alerts.shown().last().informativeText, "A card name must be entered before continuing.");
    EXPECT_TRUE(sheet->isVisible());

    // A template with a title field is needed because the test goes on to check that the card's
    // name was written into its fields.
    const int titled = titledTemplateRow();
    ASSERT_GE(titled, 0);
    templates->setCurrentRow(titled);
    apptesting::typeInto(*sheet, "nameField", "New Card");
    apptesting::click(*sheet, "okButton");
    EXPECT_FALSE(sheet->isVisible());
    WalletObject* made = document->getSelectedWalletObject();
    ASSERT_TRUE(made && made->name() == "New Card");
    EXPECT_EQ(document->walletFile().parentOfObjectWithID(made->objectid())->objectid(), category);
    // One request in total: the refused empty name must not have asked for the properties view.
    EXPECT_EQ(properties.count(), 1);
    const QString fields = document->walletFile().getTextFromAllFields(made->objectid());
    EXPECT_TRUE(fields.contains("New Card")) << fields.toStdString();
    const uint64_t madeId = made->objectid();
    // Ends the turn, so the first card is a step of its own and is not joined with the cards made
    // next.
    endEventTurn();
    EXPECT_EQ(document->undoManager().undoActionName(), "New Card \"New Card\"");

    select(*document, category);
    trigger(*document, "newCardAction");
    // "New Card" is taken by now, so the proposal counts up: 2 here, and 3 once that card exists
    // too.
    EXPECT_EQ(name->text(), "New Card 2");
    apptesting::click(*sheet, "okButton");
    select(*document, category);
    trigger(*document, "newCardAction");
    EXPECT_EQ(name->text(), "New Card 3");
    // Blanks are a name; a double click on a template makes the card at once.
    apptesting::typeInto(*sheet, "nameField", "   ");
    QListWidgetItem* item = templates->item(0);
    // A real double click would make the item current first; the signal is sent by hand, so the
    // test has to do that itself.
    templates->setCurrentItem(item);
    emit templates->itemDoubleClicked(item);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(selectedName(*document), "   ");
    // No turn was ended since the first card, so the second card and the blank-named one are
    // closed here as a single step.
    endEventTurn();

    // A name the category has already is refused by the wallet (57) and the sheet stays.
    select(*document, category);
    trigger(*document, "newCardAction");
    apptesting::typeInto(*sheet, "nameField", "Existing");
    // The proposed name is replaced by one already in the category, so the sheet lets it through
    // and the wallet is what refuses it.
    seams.alerts.expect(QString());
    apptesting::click(*sheet, "okButton");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(name->text(), "Existing");
    apptesting::click(*sheet, "cancelButton");
    EXPECT_FALSE(sheet->isVisible());

    // Cards 2 and 3 were made in one turn of the event loop: one step.
    document->undoManager().undo();
    // One undo has taken back both later cards, which leaves the first card as the next step.
    EXPECT_EQ(document->undoManager().undoActionName(), "New Card \"New Card\"");
    document->undoManager().undo();
    EXPECT_EQ(document->walletFile().objectWithID(madeId), nullptr);
}

TEST_F(TreeEditingTest, TheNewCategorySheetMakesATopLevelCategoryWithNothingSelected)
{
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) { addCategory(wallet, "Cards"); });
    ASSERT_NE(document, nullptr);
    // With nothing selected there is no parent to take from the tree, so the new category has to
    // land under the root.
    document->window()->clearSelection();
    trigger(*document, "newCategoryAction");
    QDialog* sheet = document->newCategoryController().sheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->findChild<QLineEdit*>("nameField")->text(), "New Category");

    seams.alerts.expect("Enter a Category Name");
    apptesting::typeInto(*sheet, "nameField", "");
    apptesting::click(*sheet, "okButton");
    EXPECT_EQ(seams.alerts.shown().last().informativeText, "A category name must be entered before continuing.");
    EXPECT_TRUE(sheet->isVisible());

    apptesting::typeInto(*sheet, "nameField", "Travel");
    apptesting::click(*sheet, "okButton");
    EXPECT_FALSE(sheet->isVisible());
    WalletObject* made = document->getSelectedWalletObject();
    ASSERT_TRUE(made && made->name() == "Travel");
    // Looked up among the root's own children, which shows that it was not put inside "Cards".
    EXPECT_TRUE(document->walletFile().rootCategory()->childWithID(made->objectid()));
    endEventTurn();
    EXPECT_EQ(document->undoManager().undoActionName(), "New Category \"Travel\"");
    document->undoManager().undo();
    // Only "Cards", made when the wallet was filled, is left after the undo.
    EXPECT_EQ(document->walletFile().categoryCount(), 1u);

    // A category name already used (58) is told and the sheet stays.
    trigger(*document, "newTopLevelCategoryAction");
    // "Cards" is still there after the undo, so the name is taken and the sheet must stay open
    // until it is cancelled.
    apptesting::typeInto(*sheet, "nameField", "Cards");
    seams.alerts.expect(QString());
    apptesting::click(*sheet, "okButton");
    EXPECT_TRUE(sheet->isVisible());
    apptesting::click(*sheet, "cancelButton");
}
