/*
 * Checks the command that copies one field of a card, first on a bare menu whose field is set by
 * hand, then in an open wallet window, where a point on the card face or in the grid decides the
 * field. In both cases the menu is given its field first, its title is read after the signal that
 * it is about to show, and triggering the item fills the clipboard. The clipboard is shared by the
 * whole process, so what one step leaves there is still present in the next. The window tests find
 * their points by asking the views, not from fixed coordinates.
 */
#include "TreeEditingSupport.h"

#include "app/ContextMenuController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "cardui/CardLayoutView.h"
#include "cardui/FieldCopyMenu.h"
#include "cardui/FieldRowTable.h"
#include "cardui/GridCellController.h"
#include "cardui/layout/CardLayoutItem.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QWidget>

#include <functional>

namespace {
// The desktop's mark of a secret on the clipboard.
const QString kPasswordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
} // namespace

// One trailing colon is dropped from the label, so "Account Number:" gives "Copy Account Number"
// and "Ratio::" gives "Copy Ratio:". A grid field or notes without text fall back to a disabled
// "Copy Field", while a card face item stays enabled and keeps its name even when its value is
// empty.
TEST(FieldCopyMenuTest, TheCopyItemNamesWhatItCopies)
{
    using Kind = CopyableField::Kind;
    struct Case {
        std::optional<CopyableField> field;
        QString title;
        bool enabled;
    };
    const Case cases[] = {
        {std::nullopt, "Copy Field", false},
        {CopyableField{Kind::Notes, "Notes", "remember this"}, "Copy Notes", true},
        {CopyableField{Kind::Notes, "Notes", ""}, "Copy Field", false},
        {CopyableField{Kind::Field, "Account Number:", "123"}, "Copy Account Number", true},
        {CopyableField{Kind::Field, "Account Number:", ""}, "Copy Field", false},
        {CopyableField{Kind::Field, "Ratio::", "1"}, "Copy Ratio:", true},
        {CopyableField{Kind::CardFaceItem, "PIN", ""}, "Copy PIN", true},
    };
    QWidget parent;
    FieldCopyMenu menu(&parent);
    for (const Case& c : cases) {
        // One menu serves all the cases, so each round also shows that nothing of the field before
        // it remains, such as the enabled "Copy Notes" ahead of a disabled "Copy Field".
        menu.setRepresentedField(c.field);
        // The menu is never popped up here, so the signal a popup would send is emitted by hand
        // before the title and state are read.
        emit menu.cardFaceContextMenu()->aboutToShow();
        EXPECT_EQ(menu.fieldCopyMenuItem()->text(), c.title);
        EXPECT_EQ(menu.fieldCopyMenuItem()->isEnabled(), c.enabled) << c.title.toStdString();
    }
}

TEST(FieldCopyMenuTest, CopyingPutsOnlyPlainTextOnTheClipboard)
{
    QWidget parent;
    FieldCopyMenu menu(&parent);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard starts with HTML as well as text, so the check of the formats proves that a
    // copy replaces the whole content and not just its text part. The clipboard takes ownership of
    // this object, which is why it is not deleted here.
    auto* rich = new QMimeData;
    rich->setHtml("<b>old</b>");
    rich->setText("old");
    clipboard->setMimeData(rich);

    // The fourth value marks a card number, whose spaces are dropped on copying: "4111 1111 1111
    // 1111" becomes sixteen digits in a row. The fifth value, used for the PIN below, marks a
    // secret.
    menu.setRepresentedField(
        CopyableField{CopyableField::Kind::CardFaceItem, "Card Number", "4111 1111 1111 1111", true});
    menu.fieldCopyMenuItem()->trigger();
    EXPECT_EQ(clipboard->text(), "4111111111111111");
    EXPECT_EQ(clipboard->mimeData()->formats(), QStringList({"text/plain"}));

    // A secret is offered as text with the hint that it is one.
    menu.setRepresentedField(CopyableField{CopyableField::Kind::Field, "PIN", "2468", false, true});
    menu.copyField();
    EXPECT_EQ(clipboard->text(), "2468");
    EXPECT_EQ(clipboard->mimeData()->formats(), QStringList({"text/plain", kPasswordManagerHint}));
    EXPECT_EQ(clipboard->mimeData()->data(kPasswordManagerHint), "secret");

    // Puts a known text back in place of the PIN, so that the next step can tell an untouched
    // clipboard from an overwritten one.
    menu.setRepresentedField(
        CopyableField{CopyableField::Kind::CardFaceItem, "Card Number", "4111 1111 1111 1111", true});
    menu.copyField();

    // Nothing to copy leaves the clipboard alone.
    menu.setRepresentedField(CopyableField{CopyableField::Kind::CardFaceItem, "PIN", "", false});
    menu.copyField();
    EXPECT_EQ(clipboard->text(), "4111111111111111");
}

TEST_F(TreeEditingTest, ACardFaceItemsMenuCopiesItsRealValue)
{
    uint64_t card = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        card = addCard(wallet, "Visa", addCategory(wallet, "Cards"), 0);
        ASSERT_TRUE(wallet.updateCardFieldValue(card, 32792, "4111 1111 1111 1111"));
        // A hidden field: its real value is copied, not its mask.
        const std::optional<CardFieldList> fields = wallet.getCompleteFieldListForCard(card);
        ASSERT_TRUE(fields);
        // Every field of type 1 gets the same value, so it does not matter which of them the scan
        // of the face meets first.
        for (const auto& field : *fields) {
            if (field->type() == 1) {
                ASSERT_TRUE(wallet.updateCardFieldValue(card, uint16_t(field->fieldId()), "4321"));
            }
        }
    });
    ASSERT_NE(document, nullptr);
    WalletWindow& window = *document->window();
    window.resize(900, 700);
    window.show();
    select(*document, card);
    // Lets the pending layout and selection events run, since the scan below needs the items at
    // their final places.
    QCoreApplication::processEvents();
    auto* face = window.findChild<CardLayoutView*>("cardLayoutView");
    ASSERT_NE(face, nullptr);
    std::shared_ptr<CardLayoutItem> number;
    std::shared_ptr<CardLayoutItem> hidden;
    QPointF numberAt;
    QPointF hiddenAt;
    // Probes the face every 2 pixels, row by row from the top left, and keeps the first point that
    // hits each kind of item. Both items are found in one pass, and the asserts further down
    // report the one that is missing.
    for (int y = 0; y < face->height(); y += 2)
        for (int x = 0; x < face->width(); x += 2) {
            const auto item = face->itemAtPoint(QPointF(x, y));
            if (item && item->isCreditCardNumber && !number) {
                number = item;
                numberAt = QPointF(x, y);
            } else if (item && item->dataType == 1 && !hidden) {
                hidden = item;
                hiddenAt = QPointF(x, y);
            }
        }
    ASSERT_TRUE(number) << "no card number on the face";
    // Asking for the menu also sets the field it stands for, so the trigger below copies the item
    // at the point that was asked about last.
    QMenu* menu = face->menuAtPoint(numberAt);
    ASSERT_EQ(menu, window.contextMenus().fieldCopyMenu().cardFaceContextMenu());
    emit menu->aboutToShow();
    QString label = number->label;
    // The menu drops one trailing colon from the label, so the expected title has to do the same.
    if (label.endsWith(':'))
        label.chop(1);
    EXPECT_EQ(window.contextMenus().fieldCopyMenu().fieldCopyMenuItem()->text(), "Copy " + label);
    window.contextMenus().fieldCopyMenu().fieldCopyMenuItem()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "4111111111111111");
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(kPasswordManagerHint));
    EXPECT_TRUE(face->menuAtPoint(QPointF(1, 1)) == nullptr) << "outside the card";
    ASSERT_TRUE(hidden) << "no hidden field on the face";
    // Moves the same menu on to the hidden field. The trigger follows without the signal that the
    // menu is about to show, so copying must not depend on that signal.
    ASSERT_NE(face->menuAtPoint(hiddenAt), nullptr);
    window.contextMenus().fieldCopyMenu().fieldCopyMenuItem()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "4321");
    // The secret is marked for clipboard managers.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(kPasswordManagerHint), "secret");

    app->documentController().closeAllDocuments();
}

TEST_F(TreeEditingTest, AGridRowsMenuCopiesItsFieldOrTheNotes)
{
    uint64_t card = 0;
    QString hiddenLabel;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        card = addCard(wallet, "Visa", addCategory(wallet, "Cards"), 0);
        ASSERT_TRUE(wallet.updateCardFieldValue(card, 32792, "4111 1111 1111 1111"));
        ASSERT_TRUE(wallet.updateCardNotes(card, "call the bank first"));
        const std::optional<CardFieldList> fields = wallet.getCompleteFieldListForCard(card);
        ASSERT_TRUE(fields);
        for (const auto& field : *fields) {
            // Only the first field of type 1 is filled, and its label is kept, because the title
            // expected further down has to name exactly that row.
            if (field->type() == 1 && hiddenLabel.isEmpty()) {
                ASSERT_TRUE(wallet.updateCardFieldValue(card, uint16_t(field->fieldId()), "4321"));
                hiddenLabel = field->label();
            }
        }
    });
    ASSERT_NE(document, nullptr);
    ASSERT_FALSE(hiddenLabel.isEmpty()) << "the card type has no hidden field";
    WalletWindow& window = *document->window();
    window.resize(900, 700);
    window.show();
    select(*document, card);
    QCoreApplication::processEvents();
    auto* gridButton = window.findChild<QAbstractButton*>("gridSegment");
    ASSERT_NE(gridButton, nullptr);
    gridButton->click();
    QCoreApplication::processEvents();
    auto* grid = window.findChild<FieldRowTable*>("flexViewTableView");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isVisible());

    FieldCopyMenu& copyMenu = window.contextMenus().fieldCopyMenu();
    // Returns the middle of the first matching row in viewport coordinates, which is what
    // menuAtPoint and the mouse event below take. Without a match it records a failure and returns
    // a point outside the view, and the test goes on.
    const auto rowAt = [&](const std::function<bool(const GridCellController&)>& matches) {
        for (int r = 0; r < grid->rowModel().rowCount(); ++r) {
            if (matches(*grid->rowModel().controllerAt(r)))
                return grid->visualRect(grid->rowModel().index(r)).center();
        }
        ADD_FAILURE() << "no such row";
        return QPoint(-1, -1);
    };
    struct Case {
        std::function<bool(const GridCellController&)> row;
        QString title;
        QString copied; // empty: the item is disabled
    };
    // An empty title means that the title is not checked, as for the card number row. The notes
    // row is recognised as the one that is no header and has no name.
    const Case cases[] = {
        {[](const GridCellController& row) { return row.isCreditCardNumber(); }, "", "4111111111111111"},
        // A masked hidden field: named by its label, its real value copied.
        {[](const GridCellController& row) { return row.isHiddenField() && row.value() == "****"; },
         "Copy " + hiddenLabel, "4321"},
        {[](const GridCellController& row) { return row.isHeader(); }, "Copy Field", ""},
        {[](const GridCellController& row) { return !row.isHeader() && row.name().isEmpty(); }, "Copy Notes",
         "call the bank first"},
    };
    for (const Case& c : cases) {
        // Resets the text and the secret mark of the previous round, so a disabled item shows up
        // as "before" still being there.
        QGuiApplication::clipboard()->setText("before");
        QMenu* menu = grid->menuAtPoint(rowAt(c.row));
        ASSERT_EQ(menu, copyMenu.cardFaceContextMenu());
        emit menu->aboutToShow();
        if (!c.title.isEmpty()) {
            EXPECT_EQ(copyMenu.fieldCopyMenuItem()->text(), c.title);
        }
        EXPECT_EQ(copyMenu.fieldCopyMenuItem()->isEnabled(), !c.copied.isEmpty()) << c.title.toStdString();
        // Triggering a disabled action does nothing in Qt, so the header row can go through the
        // same steps as the others.
        copyMenu.fieldCopyMenuItem()->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied.isEmpty() ? "before" : c.copied);
        const bool secret = c.copied == "4321";
        // A format that is not on the clipboard yields empty data, so the one comparison covers
        // both the marked secret and the unmarked rows.
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(kPasswordManagerHint), secret ? "secret" : "")
            << c.title.toStdString();
    }
    // This point is 2 pixels above the lower edge of the viewport, so the window has to be tall
    // enough to leave free space under the last row.
    EXPECT_EQ(grid->menuAtPoint(QPoint(5, grid->viewport()->height() - 2)), nullptr) << "below the rows";

    // A right click on a row opens the menu there.
    const QPoint notesAt = rowAt([](const GridCellController& row) { return !row.isHeader() && row.name().isEmpty(); });
    // A scrolling view gets its mouse and menu events through its viewport, so the event is sent
    // there, with the same point given in local and in screen coordinates.
    QContextMenuEvent click(QContextMenuEvent::Mouse, notesAt, grid->viewport()->mapToGlobal(notesAt));
    QCoreApplication::sendEvent(grid->viewport(), &click);
    // This line is reached with the menu still open only if the menu is shown without blocking. A
    // menu run with exec would hold sendEvent until it closed.
    EXPECT_TRUE(copyMenu.cardFaceContextMenu()->isVisible());
    EXPECT_EQ(copyMenu.fieldCopyMenuItem()->text(), "Copy Notes");
    copyMenu.cardFaceContextMenu()->hide();

    app->documentController().closeAllDocuments();
}
