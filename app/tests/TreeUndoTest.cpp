/*
 * Drives delete, cut, paste and new card through the window's menu commands and checks that the
 * undo manager takes each back, and redoes it, as a single step. The undo tests follow one path:
 * the wallet is filled before its window opens, an object is selected, the command runs, and
 * endEventTurn closes the step before its name is read or undo is called. Deletions also need
 * their question queued with an answer beforehand. Results are mostly read from the wallet by
 * object id, so a card that comes back under another id counts as lost. The last two tests call
 * the attachment helper directly.
 */
#include "TreeEditingSupport.h"

#include "app/NewCardController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletObjectRecord.h"
#include "app/WalletWindow.h"
#include "base/qt/UndoManager.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTreeView>

namespace {

// Everything a card holds, read from the wallet file.
struct CardContents {
    QString name;
    QStringList fields; // "id|label|type|value"
    QString notes;
    int64_t cardColor = 0;
    int64_t textColor = 0;
    // Stays at -1 when the wallet returns no icon, which keeps a missing icon apart from icon 0.
    int32_t iconNumber = -1;
    uint16_t flags = 0;
    bool flexView = false;
    uint32_t bitmapPosition = 0;
    QByteArray picture;
    QString attachmentName;
    QByteArray attachment;

    // Compares every member, so a member added above joins the comparison by itself. It must also
    // be filled in contentsOf, or both sides keep the default and always agree.
    bool operator==(const CardContents&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and calls it when a comparison of two cards
// fails. Picture and attachment appear as byte counts, since their contents are binary.
void PrintTo(const CardContents& card, std::ostream* out)
{
    *out << card.name.toStdString() << " " << card.fields.join(", ").toStdString() << " notes "
         << card.notes.toStdString() << " picture " << card.picture.size() << " attachment "
         << card.attachmentName.toStdString() << " " << card.attachment.size();
}

// Collects a card's parts through separate wallet queries. A part the wallet does not return keeps
// its default, so a card that lost its icon or attachment compares unequal to the complete one.
// The scratch folder must exist and be writable, because the attachment can only be read by
// extracting it to a file there.
CardContents contentsOf(WalletDatabaseFile& wallet, uint64_t id, const QString& scratch)
{
    CardContents card;
    card.name = wallet.getNameForCard(id);
    // The strings keep the order in which the wallet lists the fields, so fields restored in
    // another order count as a difference too.
    if (const auto fields = wallet.getFieldListForCard(id))
        for (const auto& field : *fields)
            card.fields << QStringLiteral("%1|%2|%3|%4")
                               .arg(field->fieldId())
                               .arg(field->label())
                               .arg(field->type())
                               .arg(field->rawDBValue());
    card.notes = wallet.getNotesForCard(id);
    card.cardColor = wallet.getCardColorScalarForCard(id);
    card.textColor = wallet.getTextColorScalarForCard(id);
    if (const auto icon = wallet.getIconForCard(id))
        card.iconNumber = icon->iconNumber();
    if (const auto properties = wallet.getScalarPropertiesForCard(id)) {
        card.flags = properties->flags();
        card.flexView = properties->usesFlexView();
        card.bitmapPosition = properties->bitmapPosition();
    }
    card.picture = wallet.getPictureObjectForCard(id).toByteArray();
    // An attachment object may be returned for a card that has none, hence the second test with
    // isPresent.
    if (const auto attachment = wallet.getAttachmentForCard(id); attachment && attachment->isPresent()) {
        card.attachmentName = attachment->name();
        const QString out = QDir(scratch).filePath("extracted");
        // Each call extracts to the same name, so the file left by the previous call is removed
        // first. On the first call there is nothing to remove and QFile::remove merely returns
        // false.
        QFile::remove(out);
        // If the extraction fails, the name is set but the bytes stay empty, and the card no
        // longer equals one whose attachment was read.
        if (wallet.extractAttachmentForCard(id, out)) {
            QFile file(out);
            file.open(QIODevice::ReadOnly);
            card.attachment = file.readAll();
        }
    }
    return card;
}

// Encodes a small solid image in memory. The buffer writes straight into the byte array, which
// must therefore outlive it, as the order of declaration ensures.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Lists the folders that attachments pass through on their way in or out. Callers compare the list
// before and after a command instead of expecting it to be empty, since other runs may have left
// folders in the shared temporary directory.
QStringList temporaryFolders() { return QDir::temp().entryList({"Kestrin-temp.*"}, QDir::Dirs | QDir::Hidden); }

// Asks the wallet's objects, not the tree view, so the answer does not depend on what is expanded
// or drawn.
bool inTree(WalletDocument& document, uint64_t id) { return document.walletFile().objectWithID(id) != nullptr; }

} // namespace

// Gives one card a value of its own for each part that CardContents records, deletes it, and
// compares the restored card with the snapshot taken before. Its shortcut is deleted along with it
// and has to stay away after the undo, since only the card is brought back.
TEST_F(TreeEditingTest, UndoingACardsDeletionBringsBackTheSameCardAndNotItsShortcuts)
{
    uint64_t categoryId = 0;
    uint64_t cardId = 0;
    uint64_t shortcutId = 0;
    const QString attachmentPath = dir.filePath("statement.pdf");
    {
        // The braces end the file's life here, which flushes and closes it before the wallet reads
        // it as an attachment.
        QFile file(attachmentPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is spelled out because the text contains a zero byte: 25 characters, the zero
        // and 5 more make 31. A length measured as for a C string would stop at 25 and the test
        // would no longer cover binary content.
        file.write(QByteArray("%PDF-1.4 secret statement\0bytes", 31));
    }
    // Filled before the window opens: the card column reads the card as soon as it is selected.
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        // The ids are assigned to variables captured by reference and are valid once openNewWallet
        // returns. A failing ASSERT in here leaves only the lambda, not the test.
        categoryId = addCategory(wallet, "Cards");
        cardId = addCard(wallet, "Bank", categoryId, 0);
        std::shared_ptr<CardObject> shortcut;
        ASSERT_TRUE(wallet.addNewShortcutWithName("Bank - Shortcut", cardId, wallet.categoryWithID(categoryId).get(),
                                                  &shortcut));
        shortcutId = shortcut->objectid();
        // The value of one field and the label of another are changed, so a card rebuilt with
        // default fields would not match the snapshot.
        ASSERT_TRUE(wallet.updateCardFieldValue(cardId, 0x8016, "4111111111111111"));
        ASSERT_TRUE(wallet.updateCardFieldLabel(cardId, 0x8017, "My Own Label"));
        ASSERT_TRUE(wallet.updateCardNotes(cardId, "Line one\nLine two"));
        ASSERT_TRUE(wallet.updateCardColorScalar(cardId, 0x00336699));
        ASSERT_TRUE(wallet.updateCardTextColorScalar(cardId, 0x00FFEEDD));
        ASSERT_TRUE(wallet.updateCardIcon(cardId, WalletIcon(7)));
        auto properties = wallet.getScalarPropertiesForCard(cardId);
        ASSERT_TRUE(properties);
        // Border and icon display are flipped from whatever a new card has, so restoring the
        // defaults cannot pass for restoring the card.
        properties->setHasBorder(!properties->hasBorder());
        properties->setHasIconShowing(!properties->hasIconShowing());
        properties->setUsesFlexView(true);
        properties->setBitmapPosition(3);
        ASSERT_TRUE(wallet.updateCardScalarProperties(cardId, *properties));
        ASSERT_TRUE(wallet.updateCardEmbedPictureData(cardId, pngBytes(), "picture.png"));
        ASSERT_TRUE(wallet.updateCardWithAttachment(cardId, CardAttachment(attachmentPath, false)));
    });
    ASSERT_NE(document, nullptr);
    WalletDatabaseFile& wallet = document->walletFile();
    const CardContents before = contentsOf(wallet, cardId, dir.path());
    // Two empty values would compare equal later, so the test first makes sure that picture and
    // attachment really arrived in the wallet.
    ASSERT_FALSE(before.attachment.isEmpty());
    ASSERT_FALSE(before.picture.isEmpty());
    const QStringList foldersBefore = temporaryFolders();

    select(*document, cardId);
    // The number is the index of the button to press: 0 is Yes, 1 is No. The answer has to be
    // queued before the command, which asks while it runs.
    seams.alerts.expect("Are you sure you want to delete the card 'Bank'?", 0);
    trigger(*document, "deleteAction");
    EXPECT_FALSE(inTree(*document, cardId));
    EXPECT_FALSE(inTree(*document, shortcutId));
    EXPECT_EQ(temporaryFolders(), foldersBefore) << "the extracted attachment stays on disk";
    endEventTurn();
    UndoManager& undo = document->undoManager();
    EXPECT_EQ(undo.undoActionName(), "Delete Card \"Bank\"");

    // The first round undoes the deletion made by the command, the second the one made by redo. A
    // redo that failed to keep the card's contents for the next undo would show up only in round
    // 1.
    for (int round = 0; round < 2; ++round) {
        undo.undo();
        ASSERT_TRUE(inTree(*document, cardId)) << "round " << round;
        EXPECT_EQ(contentsOf(wallet, cardId, dir.path()), before);
        EXPECT_FALSE(inTree(*document, shortcutId));
        EXPECT_FALSE(wallet.doesCardWithIdExist(shortcutId));
        EXPECT_EQ(selectedName(*document), "Bank");
        EXPECT_EQ(temporaryFolders(), foldersBefore);
        EXPECT_EQ(undo.redoActionName(), "Delete Card \"Bank\"");
        undo.redo();
        EXPECT_FALSE(inTree(*document, cardId));
    }
    // The loop ends with a redo, so the card is gone at this point and a third undo has to restore
    // it.
    undo.undo();
    EXPECT_TRUE(wallet.doesCardWithIdExist(cardId));
}

// Deletes a category with a nested one inside and expects a single undo to rebuild the whole
// branch. Deep sits in Sub, which sits in Top, so each container has to exist again before its
// contents can be put back under the same ids.
TEST_F(TreeEditingTest, ACategoryComesBackWholeInOneStep)
{
    uint64_t top = 0, sub = 0, a = 0, b = 0, deep = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        // A category outside the deleted branch, so the wallet is not empty once Top is gone.
        addCategory(wallet, "Another");
        top = addCategory(wallet, "Top");
        sub = addCategory(wallet, "Sub", top);
        a = addCard(wallet, "Card A", top);
        b = addCard(wallet, "Card B", top);
        deep = addCard(wallet, "Deep", sub);
    });
    ASSERT_NE(document, nullptr);
    select(*document, top);
    seams.alerts.expect("Are you sure you want to delete the category 'Top'?", 0);
    trigger(*document, "deleteAction");
    for (uint64_t id : {top, sub, a, b, deep})
        EXPECT_FALSE(inTree(*document, id));
    endEventTurn();
    UndoManager& undo = document->undoManager();
    EXPECT_EQ(undo.undoActionName(), "Delete Category \"Top\"");

    undo.undo();
    for (uint64_t id : {top, sub, a, b, deep})
        EXPECT_TRUE(inTree(*document, id)) << id;
    WalletDatabaseFile& wallet = document->walletFile();
    // Finding the objects by id does not show where they are, so the parents are compared as well:
    // Deep under Sub, Sub under Top.
    EXPECT_EQ(wallet.parentOfObjectWithID(deep)->objectid(), sub);
    EXPECT_EQ(wallet.parentOfObjectWithID(sub)->objectid(), top);
    EXPECT_EQ(selectedName(*document), "Top");
    // Rebuilding the branch restores several objects within one undo, and the document must have
    // left its undo state once the outermost one is done.
    EXPECT_FALSE(document->isUndoRedoInProgress());
    EXPECT_FALSE(undo.canUndo()) << "the nested rebuilds registered steps of their own";
    EXPECT_EQ(undo.redoActionName(), "Delete Category \"Top\"");

    undo.redo();
    for (uint64_t id : {top, sub, a, b, deep})
        EXPECT_FALSE(inTree(*document, id));
    // One redo used up everything there was to redo, which again shows that the five objects form
    // one step.
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_TRUE(inTree(*document, deep));
}

// Cutting differs from deleting in two ways seen here: no question is expected, and the shortcut
// to the card survives. Cut and paste are separate steps, so two undos lead back to the start, the
// paste first.
TEST_F(TreeEditingTest, CutKeepsShortcutsAndUndoingThePasteRemovesOnlyThePastedCard)
{
    uint64_t one = 0, two = 0, card = 0, shortcut = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        one = addCategory(wallet, "One");
        two = addCategory(wallet, "Two");
        card = addCard(wallet, "Passport", one);
        std::shared_ptr<CardObject> made;
        ASSERT_TRUE(
            wallet.addNewShortcutWithName("Passport - Shortcut", card, wallet.categoryWithID(one).get(), &made));
        shortcut = made->objectid();
    });
    ASSERT_NE(document, nullptr);
    // The focus is put in the tree because the clipboard commands that follow are meant for its
    // selection. The delete tests do without this.
    document->window()->treeView()->setFocus();
    select(*document, card);
    trigger(*document, "cutAction");
    EXPECT_FALSE(inTree(*document, card));
    EXPECT_TRUE(inTree(*document, shortcut));
    endEventTurn();
    EXPECT_EQ(document->undoManager().undoActionName(), "Cut Card \"Passport\"");

    select(*document, two);
    trigger(*document, "pasteAction");
    auto* target = document->walletFile().categoryWithID(two).get();
    ASSERT_EQ(target->children()->size(), 1);
    // The pasted card is identified as the only child of Two, so the test does not assume that it
    // has the id of the card that was cut.
    const uint64_t pasted = target->children()->first()->objectid();
    EXPECT_EQ(selectedName(*document), "Passport");
    endEventTurn();
    EXPECT_EQ(document->undoManager().undoActionName(), "Paste Card \"Passport\"");

    // Takes back the paste, the younger step. Removing the pasted card must leave the shortcut
    // alone, although deleting a card by command removes its shortcuts.
    document->undoManager().undo();
    EXPECT_FALSE(inTree(*document, pasted));
    EXPECT_TRUE(target->children()->isEmpty());
    EXPECT_TRUE(inTree(*document, shortcut));
    // The cut is the next step: undoing it brings the card back where it was.
    document->undoManager().undo();
    EXPECT_TRUE(inTree(*document, card));
    EXPECT_EQ(document->walletFile().parentOfObjectWithID(card)->objectid(), one);
}

// Undoing a creation has to delete the card together with a shortcut that was made to it later.
// The redo must then restore the card under its first id, because the second undo looks for the
// same card again.
TEST_F(TreeEditingTest, UndoingANewCardDeletesItsShortcutsAndRedoKeepsItsIdentifier)
{
    uint64_t category = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        category = addCategory(wallet, "Cards");
        addCard(wallet, "Existing", category);
    });
    ASSERT_NE(document, nullptr);
    select(*document, category);
    trigger(*document, "newCardAction");
    // The command returns while the sheet is still open, so the test can fill it in and press its
    // button like a user.
    QDialog* sheet = document->newCardController().sheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    apptesting::typeInto(*sheet, "nameField", "Fresh");
    apptesting::click(*sheet, "okButton");
    // The new card becomes the selection after OK, which is how the test learns its id.
    WalletObject* fresh = document->getSelectedWalletObject();
    ASSERT_TRUE(fresh && fresh->name() == "Fresh");
    const uint64_t freshId = fresh->objectid();
    endEventTurn();
    WalletDatabaseFile& wallet = document->walletFile();
    // The shortcut is added through the wallet directly and after the step was closed. It
    // registers no step of its own, and the new card remains the next thing to undo.
    std::shared_ptr<CardObject> shortcut;
    ASSERT_TRUE(
        wallet.addNewShortcutWithName("Fresh - Shortcut", freshId, wallet.categoryWithID(category).get(), &shortcut));
    const uint64_t shortcutId = shortcut->objectid();

    EXPECT_EQ(document->undoManager().undoActionName(), "New Card \"Fresh\"");
    document->undoManager().undo();
    EXPECT_FALSE(inTree(*document, freshId));
    EXPECT_FALSE(inTree(*document, shortcutId));
    document->undoManager().redo();
    EXPECT_TRUE(inTree(*document, freshId));
    document->undoManager().undo();
    EXPECT_FALSE(inTree(*document, freshId));
}

// With A and B in the category, deleting B moves the selection to A, the card before it. Deleting
// A leaves no card there, so the selection moves up to the category. Undo plays no part here, so
// the event turn need not end between the two deletions.
TEST_F(TreeEditingTest, DeletingTheSelectedCardSelectsTheOneBeforeItThenTheCategory)
{
    uint64_t category = 0, first = 0, last = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        category = addCategory(wallet, "Cards");
        first = addCard(wallet, "A Card", category);
        last = addCard(wallet, "B Card", category);
    });
    ASSERT_NE(document, nullptr);
    select(*document, last);
    seams.alerts.expect("Are you sure you want to delete the card 'B Card'?", 0);
    trigger(*document, "deleteAction");
    EXPECT_EQ(selectedName(*document), "A Card");
    seams.alerts.expect("Are you sure you want to delete the card 'A Card'?", 0);
    trigger(*document, "deleteAction");
    EXPECT_EQ(selectedName(*document), "Cards");
    (void)first;
}

// Copy and cut need a card, paste needs a category. With the other kind selected the commands stay
// enabled, since trigger demands that, and answer with a message instead of acting.
TEST_F(TreeEditingTest, ClipboardCommandsOnTheWrongKindOfSelectionTellTheUser)
{
    uint64_t category = 0, card = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        category = addCategory(wallet, "Cards");
        card = addCard(wallet, "Card", category);
    });
    ASSERT_NE(document, nullptr);
    document->window()->treeView()->setFocus();
    select(*document, category);
    seams.alerts.expect("Select the card you would like to copy.");
    trigger(*document, "copyAction");
    seams.alerts.expect("Select the card you would like to cut.");
    trigger(*document, "cutAction");
    EXPECT_TRUE(inTree(*document, category));
    select(*document, card);
    seams.alerts.expect("Select the category you would like to paste the card into.");
    trigger(*document, "pasteAction");
    // Still the one card from the fixture: the refused paste added nothing.
    EXPECT_EQ(document->walletFile().cardCount(), 1u);
}

// Runs four kinds of object against both answers, eight wallets in all. No comes first in each
// pair and must leave the object in place, Yes must remove it. The question, its explanation and
// its buttons are compared as well.
TEST_F(TreeEditingTest, DeleteAsksFirstForEachKindOfObject)
{
    struct Row {
        const char* kind;
        QString message;
        QString information;
    };
    const QString cardText = "Deleting a card deletes all shortcuts pointing to the card as well.";
    const Row rows[] = {
        {"shortcut", "Are you sure you want to delete the shortcut 'Bank - Shortcut'?",
         "Deleting a shortcut does not delete the source card."},
        {"reset card", "Are you sure you want to delete the card '%1'?",
         cardText + "\n\nIf you delete this card you may no longer be able to reset your password if you forget it."},
        {"card", "Are you sure you want to delete the card 'Bank'?", cardText},
        {"category", "Are you sure you want to delete the category 'Cards'?",
         "Deleting a category deletes the contents of the category as well, including cards, shortcuts, and "
         "sub-categories."},
    };
    for (const Row& row : rows) {
        for (int answer : {1, 0}) {
            SCOPED_TRACE(std::string(row.kind) + (answer == 0 ? " yes" : " no"));
            uint64_t category = 0, bank = 0, shortcut = 0;
            WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
                category = addCategory(wallet, "Cards");
                bank = addCard(wallet, "Bank", category);
                std::shared_ptr<CardObject> made;
                ASSERT_TRUE(wallet.addNewShortcutWithName("Bank - Shortcut", bank,
                                                          wallet.categoryWithID(category).get(), &made));
                shortcut = made->objectid();
            });
            ASSERT_NE(document, nullptr);
            WalletDatabaseFile& wallet = document->walletFile();
            // The plain card row has no branch below and keeps this target.
            uint64_t target = bank;
            QString message = row.message;
            if (QString(row.kind) == "shortcut")
                target = shortcut;
            else if (QString(row.kind) == "category")
                target = category;
            else if (QString(row.kind) == "reset card") {
                const auto reset = wallet.createEmergencyResetCardWithCategory(wallet.categoryWithID(category), "today",
                                                                               "drawer", "keep it safe");
                ASSERT_TRUE(reset);
                target = reset->objectid();
                // The wallet names the reset card itself, so the name is put into the placeholder
                // of the expected question at run time.
                message = message.arg(reset->name());
                // Set beforehand so that the effect of the answer is visible: after No it is still
                // true, after Yes the deletion has reset it to false.
                wallet.setDontNotifyIfNoResetKey(true);
            }
            select(*document, target);
            seams.alerts.expect(message, answer);
            trigger(*document, "deleteAction");
            // Calling last on an empty list is undefined, so the test stops here if no alert was
            // shown.
            ASSERT_FALSE(seams.alerts.shown().isEmpty());
            EXPECT_EQ(seams.alerts.shown().last().informativeText, row.information);
            EXPECT_EQ(seams.alerts.shown().last().buttons, QStringList({"Yes", "No"}));
            EXPECT_EQ(inTree(*document, target), answer == 1);
            if (QString(row.kind) == "reset card") {
                EXPECT_EQ(wallet.dontNotifyIfNoResetKey(), answer == 1);
            }
            // Each pass opens a wallet of its own, so this one is closed before the next begins.
            app->documentController().closeAllDocuments();
        }
    }
}

// The stored name may contain a path, of which only the part after the last slash is used:
// "../../etc/passwd" gives "passwd". Where that part is empty, "." or "..", as in "a/b/" or
// "x/..", no file could carry it and the fixed name "attachment" takes its place.
TEST(AttachmentTransferTest, OnlyTheLastComponentOfAStoredNameIsUsed)
{
    const std::pair<QString, QString> cases[] = {
        {"statement.pdf", "statement.pdf"},
        {"../../etc/passwd", "passwd"},
        {"a/b/", "attachment"},
        {"", "attachment"},
        {".", "attachment"},
        {"x/..", "attachment"},
    };
    for (const auto& [stored, safe] : cases)
        EXPECT_EQ(AttachmentTransfer::safeFileName(stored), safe) << stored.toStdString();
}

// A name of 300 characters exceeds the 255 that common file systems allow, so the bytes cannot be
// written to a file on the way in. The call has to report failure, leave the card without an
// attachment and remove its temporary folder.
TEST_F(TreeEditingTest, AnAttachmentWhoseNameNoFileCanTakeComesBackWithoutIt)
{
    uint64_t card = 0;
    WalletDocument* document = openNewWallet(
        [&](WalletDatabaseFile& wallet) { card = addCard(wallet, "Card", addCategory(wallet, "Cards")); });
    ASSERT_NE(document, nullptr);
    auto object = std::static_pointer_cast<CardObject>(document->walletFile().objectWithID(card));
    const QStringList foldersBefore = temporaryFolders();
    EXPECT_FALSE(AttachmentTransfer::embedBytes(*object, QString(300, 'n'), "bytes"));
    EXPECT_FALSE(document->walletFile().getAttachmentForCard(card)->isPresent());
    EXPECT_EQ(temporaryFolders(), foldersBefore);
}
