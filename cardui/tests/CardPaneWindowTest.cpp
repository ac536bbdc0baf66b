/*
 * Drives the main wallet window through its real widgets, with a sample wallet opened afresh in a
 * scratch folder for each test. Selecting objects through the document changes the card pane, the
 * menu actions and the properties window, and the tests then read the result from the widgets, the
 * card or the file opened again. Dialogs, file panels and alerts are answered through seams, so an
 * answer has to be registered before the step that brings the dialog up. Undo steps are kept apart
 * by letting the event loop run between changes. The fixtures build on one another: wallet window,
 * then properties window on its appearance tab, then one run per kind of appearance change.
 */
#include "app/AppController.h"
#include "app/MainMenu.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"
#include "cardui/CardAppearance.h"
#include "cardui/CardLayoutView.h"
#include "cardui/CardOptionsPanelController.h"
#include "cardui/EmojiInfo.h"
#include "cardui/FieldRowTable.h"
#include "cardui/IconList.h"
#include "cardui/PickIconViewController.h"
#include "cardui/PropertiesAppearancePage.h"
#include "cardui/PropertiesFieldsPage.h"
#include "cardui/PropertiesPicturePage.h"
#include "cardui/PropertiesViewController.h"
#include "ui_PropertiesAppearancePage.h"
#include "ui_PropertiesFieldsPage.h"
#include "ui_PropertiesPicturePage.h"
#include "ui_PropertiesView.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CardTemplate.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include "AppTestSupport.h"
#include "ShellTest.h"
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

namespace {

// Opens the sample wallet and holds plain pointers to its document and window. A test that closes
// the wallet and opens it again has to set both pointers anew, because the helpers below search
// whatever window is current.
class CardPaneWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Both preferences are written before the wallet is opened, so the window already finds
        // them when it is built: the grid starts hidden and the properties window starts
        // collapsed.
        UserPreferences::setValue("FlexViewShouldBeHidden", true);
        // A properties window an earlier test left showing would show again in this one's window.
        UserPreferences::setPropertiesViewCollapsed(true);
        document = openSampleWallet(dir.filePath("My Wallet.wlt"));
        ASSERT_NE(document, nullptr);
        window = document->window();
        ASSERT_NE(window, nullptr);
    }
    // Adds the card to the wallet's first category and hands back the object the wallet created.
    // The check is an EXPECT because ASSERT macros return without a value and so can't be used in
    // a function that returns one.
    std::shared_ptr<CardObject> addCard(uint32_t type, const QString& name)
    {
        WalletDatabaseFile& wallet = document->walletFile();
        std::shared_ptr<CardObject> card;
        EXPECT_TRUE(wallet.addNewCardWithName(name, ~uint64_t(0), CardTemplate(type), wallet.categories().first().get(),
                                              &card));
        return card;
    }
    // Searched for on each call and not cached, so the result belongs to the present window even
    // after a test has replaced it.
    QWidget* control() const { return window->findChild<QWidget*>("cardDisplayTypeSegmentControl"); }
    QString title() const { return window->findChild<QLabel*>("cardPaneTitle")->text(); }

    ScratchFolder dir;
    WalletDocument* document = nullptr;
    WalletWindow* window = nullptr;
};

// Goes through cards of three types and then a category. Type 4 leaves the display type control
// enabled, while types 18 and 20 disable it. The plain card comes between the other two, so the
// control is seen switching in both directions.
TEST_F(CardPaneWindowTest, TheSelectionNamesThePaneAndEnablesTheDisplayType)
{
    ASSERT_NE(control(), nullptr);
    EXPECT_TRUE(control()->isVisibleTo(window)) << "in the status bar";
    auto note = addCard(18, "A Note");
    auto picture = addCard(20, "A Picture");
    auto plain = addCard(4, "A Password");
    document->selectWalletObject(note.get());
    EXPECT_EQ(title(), "A Note");
    EXPECT_FALSE(control()->isEnabled());
    document->selectWalletObject(plain.get());
    EXPECT_EQ(title(), "A Password");
    EXPECT_TRUE(control()->isEnabled());
    document->selectWalletObject(picture.get());
    EXPECT_FALSE(control()->isEnabled());
    // A category is a wallet object but no card, so the pane title has to go back to empty and not
    // keep the last card's name.
    document->selectWalletObject(document->walletFile().categories().first().get());
    EXPECT_EQ(title(), "");
    EXPECT_FALSE(control()->isEnabled());
}

TEST_F(CardPaneWindowTest, TheGridOfASampleCardAndTheOptionsSheetFromTheWalletMenu)
{
    std::shared_ptr<CardObject> card;
    // Credit cards are found by asking the card and not by name. The loop doesn't stop at a match,
    // so with several of them the last one is used.
    for (const auto& object : *document->walletFile().categories().first()->children())
        if (object->isCard() && static_cast<CardObject&>(*object).isCreditCard())
            card = std::static_pointer_cast<CardObject>(object);
    ASSERT_NE(card, nullptr);
    document->selectWalletObject(card.get());
    control()->findChild<QAbstractButton*>("gridSegment")->click();
    QWidget* grid = window->findChild<QWidget*>("flexViewContainerView");
    ASSERT_NE(grid, nullptr);
    // The grid may appear some time after the click, so the test polls for it before reading the
    // table or taking pictures.
    ASSERT_TRUE(apptesting::waitUntil([&] { return grid->isVisible(); }));
    auto* table = window->findChild<FieldRowTable*>("flexViewTableView");
    ASSERT_NE(table, nullptr);
    EXPECT_GT(table->model()->rowCount(), 3);
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*grid, "grid-pane-sample-card", &shot)) << shot.toStdString();
    EXPECT_TRUE(apptesting::grabToPng(*window, "wallet-window-grid", &shot)) << shot.toStdString();
    // The click on the segment also changes the setting stored in the wallet. The 2 expected here
    // is the same number as the options panel button that has to be checked further down.
    EXPECT_EQ(document->walletFile().globalCardOptionViewType(), 2u);

    QAction* options = window->findChild<QAction*>("cardOptionsAction");
    ASSERT_NE(options, nullptr);
    // The menu is validated by hand because nobody opens it here, and the enabled state read next
    // has to reflect the current selection.
    window->menu().validate();
    ASSERT_TRUE(options->isEnabled());
    options->trigger();
    auto* panel = window->findChild<CardOptionsPanelController*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->button(0, 2)->isChecked()) << "the grid the pane shows";
    // The choice takes effect at once: the grid is expected to be gone before the panel's Done
    // button is clicked.
    panel->button(0, 1)->click();
    EXPECT_FALSE(grid->isVisible()) << "the card face again";
    apptesting::click(*panel, "doneButton");
}

} // namespace

namespace {

// No object is selected first, so the test works with whatever selection the wallet has on
// opening. The action has to be enabled for it, and the editor has to show that same object.
TEST_F(CardPaneWindowTest, ViewPropertiesOpensTheEditorAndAnEmptySelectionClosesIt)
{
    QAction* toggle = window->findChild<QAction*>("togglePropertiesAction");
    ASSERT_NE(toggle, nullptr);
    window->menu().validate();
    ASSERT_TRUE(toggle->isEnabled());
    toggle->trigger();
    auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->selectedObject(), document->getSelectedWalletObject());
    EXPECT_TRUE(editor->windowFlags().testFlag(Qt::Tool));
    // The editor is hidden when the selection becomes null. The pointer to it is still used
    // afterwards, so hiding must not delete it.
    document->selectWalletObject(nullptr);
    EXPECT_FALSE(editor->isVisible()) << "nothing to edit";
}

// The text is left in an open cell editor with no Return and no change of focus, so locking itself
// has to commit it. The result is checked twice: in the card object in memory and in the file on
// disk.
TEST_F(CardPaneWindowTest, TheAutoLockKeepsTheValueBeingTyped)
{
    auto card = addCard(4, "Typed Card");
    // The id is kept because the wallet opened later builds its own card objects, and the id is
    // what ties the stored card to this one.
    const uint64_t cardId = card->objectid();
    document->selectWalletObject(card.get());
    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_NE(editor, nullptr);
    editor->fieldsPage().selectRow(0);
    editor->fieldsPage().doClickOnFieldsTable();
    auto* line = qobject_cast<QLineEdit*>(editor->fieldsPage().valueEditor());
    ASSERT_NE(line, nullptr);
    line->setText("typed before the lock");
    // The path is read while the document is still open, since it is needed after the lock has
    // closed it.
    const QString path = document->fileURL().toLocalFile();
    document->autolock();
    ASSERT_TRUE(document->isClosed());
    // The shared pointer held by the test keeps this card alive after its document has closed, so
    // its value can still be read.
    EXPECT_EQ(card->fieldList()->first()->stringValue(), "typed before the lock");

    // A second, independent wallet object reads the file, so a value that was changed in memory
    // but not saved would fail here.
    WalletDatabaseFile reopened;
    ASSERT_TRUE(reopened.open(path, QString()));
    ASSERT_TRUE(reopened.providePassword("sample"));
    ASSERT_TRUE(reopened.loadCategories());
    auto stored = std::static_pointer_cast<CardObject>(reopened.objectWithID(cardId));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->fieldList()->first()->stringValue(), "typed before the lock");
    reopened.close();
}

// The auto-lock while a date cell holds what is no date: one alert, and the wallet locks with the
// notes typed beside it.
TEST_F(CardPaneWindowTest, TheAutoLockOverAnInvalidDateAlertsOnceAndLocks)
{
    auto card = addCard(4, "Dated Card");
    const uint64_t cardId = card->objectid();
    // Field 0x801A is turned into type 11, for which the cell editor demands a date. This is done
    // before the card is selected, so the fields page is filled with the field already changed.
    card->fieldById(0x801A)->setType(11);
    document->selectWalletObject(card.get());
    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_NE(editor, nullptr);
    // Without an active window the cell editor would not have real keyboard focus, and the commit
    // that happens when focus is lost could not take part in this test.
    editor->windowHandle()->requestActivate();
    ASSERT_TRUE(apptesting::waitUntil([&] { return QApplication::activeWindow() == editor; }));
    // The row is looked up by field id, which relies on the table listing the fields in the order
    // of the card's field list.
    for (int i = 0; i < card->fieldList()->size(); ++i)
        if (card->fieldList()->at(i)->fieldId() == 0x801A)
            editor->fieldsPage().selectRow(i);
    editor->fieldsPage().doClickOnFieldsTable();
    auto* line = qobject_cast<QLineEdit*>(editor->fieldsPage().valueEditor());
    ASSERT_NE(line, nullptr);
    QTest::keyClicks(line, "no date");
    editor->fieldsPage().ui().notesView->setPlainText("typed before the lock");
    // The alert is announced before the lock, because it comes up while autolock() is running and
    // must find its answer waiting.
    seams.alerts.expect("Please enter a date.");
    const QString path = document->fileURL().toLocalFile();
    document->autolock();
    EXPECT_TRUE(document->isClosed());
    // Widgets given to deleteLater() are destroyed here, since processEvents() alone need not
    // deliver those deletions. A second alert raised while they go would then be in the count that
    // follows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(seams.alerts.shown().size(), 1);

    WalletDatabaseFile reopened;
    ASSERT_TRUE(reopened.open(path, QString()));
    ASSERT_TRUE(reopened.providePassword("sample"));
    ASSERT_TRUE(reopened.loadCategories());
    auto stored = std::static_pointer_cast<CardObject>(reopened.objectWithID(cardId));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->notes(), "typed before the lock");
    // The text that was no date is dropped and the field stays empty, while the notes typed beside
    // it are kept.
    EXPECT_EQ(stored->fieldById(0x801A)->stringValue(), "");
    reopened.close();
}

// Ctrl+Q while a date cell holds what is no date: one alert, naming the forms a date may take, and
// Kestrin quits.
TEST_F(CardPaneWindowTest, QuitWithAnInvalidDateBeingTypedAlertsOnce)
{
    const QLocale before;
    // The wording of the alert depends on the locale's date order. US English fixes it to month,
    // day, year whatever machine the test runs on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A guard restores the locale because a failed ASSERT returns from the test early, and a
    // changed default would leak into later tests.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    auto card = addCard(4, "Dated Card");
    const QDateTime stored(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC);
    card->fieldById(0x801A)->setType(11);
    // The field starts with a valid date, so the typed text replaces a good value and the editor
    // does not open empty.
    card->fieldById(0x801A)->setObjectValue(stored);
    document->selectWalletObject(card.get());
    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_NE(editor, nullptr);
    // The user clicks into the properties window to type there.
    editor->windowHandle()->requestActivate();
    ASSERT_TRUE(apptesting::waitUntil([&] { return QApplication::activeWindow() == editor; }));
    int row = -1;
    for (int i = 0; i < card->fieldList()->size(); ++i)
        if (card->fieldList()->at(i)->fieldId() == 0x801A)
            row = i;
    editor->fieldsPage().selectRow(row);
    editor->fieldsPage().doClickOnFieldsTable();
    auto* line = qobject_cast<QLineEdit*>(editor->fieldsPage().valueEditor());
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // A month and day without a year do not count as a date here, although the text looks like the
    // beginning of one.
    QTest::keyClicks(line, "12/29");

    bool terminated = false;
    QObject::connect(app.get(), &AppController::terminated, [&] { terminated = true; });
    seams.alerts.expect("Please enter a date.");
    // The shortcut is sent to the cell editor itself, so quitting begins while the unfinished text
    // still has the focus.
    QTest::keyClick(line, Qt::Key_Q, Qt::ControlModifier);
    // Quitting may finish only after the key press has returned, so the test waits for the signal
    // that sets the flag.
    ASSERT_TRUE(apptesting::waitUntil([&] { return terminated; }));
    // Whatever the closed windows do as they go has happened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    const QDate today = QDate::currentDate();
    // The expected text is built from today's date. On 5 March 2024 it ends "3/5/24 or 3/5/2024".
    // Month and day are used twice, and the two-digit year is padded with a zero, so 2007 gives
    // "07".
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              QString("This is a date field so it must contain a valid date. Write it as %1/%2/%3 or %1/%2/%4.")
                  .arg(today.month())
                  .arg(today.day())
                  .arg(today.year() % 100, 2, 10, QChar('0'))
                  .arg(today.year()));
    EXPECT_TRUE(app->documentController().documents().isEmpty());
}

} // namespace

namespace {

// Two rounds of closing and opening: first with the properties window hidden by the user, then
// with it left showing. Its visibility and its size both have to survive, although each round
// creates a new wallet window.
TEST_F(CardPaneWindowTest, ANewWalletWindowKeepsThePropertiesWindowAsTheUserLeftIt)
{
    const QString path = document->fileURL().toLocalFile();
    // Closes the wallet, opens it again from the same path and points the fixture at the new
    // document and window. Widget pointers taken before a call belong to the old window and must
    // be fetched again.
    auto reopen = [&] {
        app->documentController().closeAllDocuments();
        // The password dialog runs inside openDocumentFile(), so its answer is registered first.
        seams.modal.expect([](QDialog& dialog) {
            apptesting::typeInto(dialog, "passwordField", "sample");
            apptesting::click(dialog, "okButton");
        });
        EXPECT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(path)));
        document = app->documentController().documents().first();
        window = document->window();
        // Whatever the window does at its first show has happened.
        QCoreApplication::processEvents();
    };
    // A window whose properties editor has not been created yet counts as not showing, hence the
    // null check before isVisible().
    auto editorShowing = [&] {
        auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
        return editor && editor->isVisible();
    };

    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    auto* editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_TRUE(editor && editor->isVisible());
    editor->resize(400, 480);
    // The same action hides the window again. The size set just before has to be remembered
    // although the window is hidden when the wallet closes.
    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    EXPECT_FALSE(editor->isVisible());

    reopen();
    EXPECT_FALSE(editorShowing()) << "hidden by the user: it stays hidden";
    window->findChild<QAction*>("togglePropertiesAction")->trigger();
    editor = window->findChild<PropertiesViewController*>("propertiesWindow");
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->size(), QSize(400, 480)) << "at the size it had";

    reopen();
    // The editor may come up a little after the wallet window, so its return is polled for. The
    // earlier check for a hidden editor can look at once because reopen() has already processed
    // events.
    EXPECT_TRUE(apptesting::waitUntil(editorShowing)) << "left showing: it shows again";
}

} // namespace

namespace {

// The appearance tab of the properties window on a new card of the sample wallet.
class PropertiesAppearanceTest : public CardPaneWindowTest {
protected:
    // Leaves the properties window open on the appearance tab with a fresh card selected, so a
    // derived test can use the page's controls straight away.
    void SetUp() override
    {
        CardPaneWindowTest::SetUp();
        card = addCard(4, "Appearance Card");
        document->selectWalletObject(card.get());
        window->findChild<QAction*>("togglePropertiesAction")->trigger();
        editor = window->findChild<PropertiesViewController*>("propertiesWindow");
        ASSERT_NE(editor, nullptr);
        editor->ui().segment1->click();
        ASSERT_EQ(editor->currentTab(), PropertiesViewController::AppearanceTab);
        QCoreApplication::processEvents(); // what follows is a step of its own for the undo manager
    }
    // Undoes through the Edit menu's action, as a user would, and so also checks that the action
    // is enabled. The function returns void because ASSERT macros require it.
    void undo()
    {
        window->menu().validate();
        QAction* undo = window->findChild<QAction*>("undoAction");
        ASSERT_TRUE(undo && undo->isEnabled());
        undo->trigger();
    }

    std::shared_ptr<CardObject> card;
    PropertiesViewController* editor = nullptr;
};

// The colour dialog's "HTML:" field, the one line edit holding the colour's name.
QLineEdit* colourNameField(QDialog& dialog)
{
    // The spin boxes of the dialog contain line edits too, and the recursive search finds them as
    // well. Their texts are numbers, so the leading '#' singles out the colour name.
    for (QLineEdit* line : dialog.findChildren<QLineEdit*>())
        if (line->text().startsWith('#'))
            return line;
    return nullptr;
}

TEST_F(PropertiesAppearanceTest, TheColourDialogSetsTheCardColourInOneUndoStep)
{
    const QColor before = CardAppearance::cardColor(*card);
    // The handler is registered before the click because the click runs the dialog and returns
    // only when it has closed. A failed ASSERT inside leaves the handler, not the test.
    seams.modal.expect([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Card Color");
        auto* colours = qobject_cast<QColorDialog*>(&dialog);
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(colours->currentColor(), before) << "the dialog starts at the card's colour";
        QLineEdit* name = colourNameField(dialog);
        ASSERT_NE(name, nullptr);
        name->selectAll();
        QTest::keyClicks(name, "#336699");
        EXPECT_EQ(colours->currentColor(), QColor("#336699"));
        QString shot;
        EXPECT_TRUE(apptesting::grabToPng(dialog, "colour-dialog", &shot)) << shot.toStdString();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    QTest::mouseClick(editor->appearancePage().ui().cardColorButton, Qt::LeftButton);
    // Proves that the dialog really came up. Otherwise the checks inside the handler would have
    // been skipped without a sound.
    ASSERT_TRUE(seams.modal.allRun());
    EXPECT_EQ(CardAppearance::cardColor(*card), QColor("#336699"));
    EXPECT_EQ(document->undoManager().undoActionName(), "Card Color");
    undo();
    EXPECT_EQ(CardAppearance::cardColor(*card), before) << "undone in one step";

    // Cancel writes nothing, also after a colour was tried in the dialog.
    seams.modal.expect([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Text Color");
        QLineEdit* name = colourNameField(dialog);
        ASSERT_NE(name, nullptr);
        name->selectAll();
        QTest::keyClicks(name, "#ff0000");
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    // Read before the click, so the comparison after Cancel is with the colour the card had while
    // no dialog was open.
    const QColor text = CardAppearance::textColor(*card);
    QTest::mouseClick(editor->appearancePage().ui().textColorButton, Qt::LeftButton);
    ASSERT_TRUE(seams.modal.allRun());
    EXPECT_EQ(CardAppearance::textColor(*card), text);
}

TEST_F(PropertiesAppearanceTest, TheIconControlsArrowListsTheIconsAndItsIconOpensThePicker)
{
    ImagePopUpButton& control = *editor->appearancePage().ui().iconPopUpButton;
    IconList& icons = IconList::sharedIconList();
    // One item fewer than the list has icons, because icon 0 is left out of the menu.
    ASSERT_EQ(control.numberOfItems(), icons.count() - 1);
    for (int i = 0; i < control.numberOfItems(); ++i) {
        EXPECT_NE(control.itemTagAt(i), 0) << "icon 0 is never offered";
        EXPECT_EQ(control.itemTitleAt(i), icons.getLabelForIcon(WalletIcon(control.itemTagAt(i))));
        if (i > 0) {
            // Comparing each title with the one before it proves the whole order. Zero is allowed,
            // so equal labels may stand side by side.
            EXPECT_LE(control.itemTitleAt(i - 1).compare(control.itemTitleAt(i), Qt::CaseInsensitive), 0)
                << "by label without regard to case: " << control.itemTitleAt(i).toStdString();
        }
    }
    EXPECT_EQ(control.selectedTag(), card->icon()->iconNumber()) << "the card's icon is the selected item";

    // The arrow: the menu, and the item chosen becomes the card's icon, undone in one step.
    const int before = card->icon()->iconNumber();
    // Picks an icon that differs from the card's: the first item, or the second if the first is
    // already in use. Choosing the same icon would change nothing and leave nothing to undo.
    const int other = control.itemTagAt(0) == before ? control.itemTagAt(1) : control.itemTagAt(0);
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.arrowArea().center());
    ASSERT_TRUE(control.menu().isVisible());
    EXPECT_TRUE(seams.modal.allRun()) << "no picker from the arrow";
    for (QAction* item : control.menu().actions())
        if (item->data().toInt() == other)
            item->trigger();
    // Triggering an item from code does not close the menu as a click on it would, so it is hidden
    // by hand. The later check that the icon part opens no menu depends on this.
    control.menu().hide();
    EXPECT_EQ(card->icon()->iconNumber(), other);
    EXPECT_EQ(control.selectedTag(), other);
    undo();
    EXPECT_EQ(card->icon()->iconNumber(), before);
    // Ends the current undo step, so the emoji chosen next is not joined to what came before.
    QCoreApplication::processEvents();

    // The icon: the picker, centred on the control; an emoji picked there is shown by the control.
    seams.modal.expect([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Pick Icon");
        // Only the horizontal centre is compared, with three pixels of tolerance for rounding and
        // the window frame.
        EXPECT_NEAR(dialog.frameGeometry().center().x(), control.mapToGlobal(control.rect().center()).x(), 3);
        auto& picker = static_cast<PickIconViewController&>(dialog);
        picker.selectEmojiIcon(0);
        apptesting::click(dialog, "doneButton");
    });
    // A point 16 pixels left of the arrow area and halfway down, which lands on the icon part of
    // the same control.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(control.arrowArea().left() - 16, control.height() / 2));
    ASSERT_TRUE(seams.modal.allRun());
    EXPECT_FALSE(control.menu().isVisible());
    ASSERT_TRUE(card->icon().has_value());
    EXPECT_EQ(card->icon()->iconName(), "unicode:" + EmojiInfo::emojiString(0));
    EXPECT_EQ(control.selectedTag(), -1) << "an emoji is no item of the menu";
    EXPECT_EQ(control.iconImage(), icons.getImageForIcon(*card->icon())) << "the control shows the emoji";
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*editor, "properties-window-appearance", &shot)) << shot.toStdString();
}

} // namespace

namespace {

// The pages show what the card says, also after an undo they did not make.
TEST_F(PropertiesAppearanceTest, ThePagesShowAnUndoneChange)
{
    QCheckBox& gloss = *editor->appearancePage().ui().glossCheckBox;
    const bool before = gloss.isChecked();
    ASSERT_EQ(before, card->hasEffectShowing());
    gloss.click();
    ASSERT_EQ(card->hasEffectShowing(), !before);
    // Lets the undo manager close the step, so the undo that follows takes back the click on the
    // check box and nothing earlier.
    QCoreApplication::processEvents();
    undo();
    EXPECT_EQ(card->hasEffectShowing(), before);
    EXPECT_EQ(gloss.isChecked(), before);

    QComboBox& positions = *editor->picturePage().ui().backgroundPositionPopUp;
    const uint32_t position = card->picturePosition();
    // Chooses a position other than the present one: 5 normally, or 2 if the card is already at 5.
    // The combo box is searched by item data because its row numbers need not equal the positions.
    const int other = positions.findData(position == 5 ? 2 : 5);
    ASSERT_GE(other, 0);
    positions.setCurrentIndex(other);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand to make the page write to the card.
    emit positions.activated(other);
    ASSERT_NE(card->picturePosition(), position);
    QCoreApplication::processEvents();
    undo();
    EXPECT_EQ(card->picturePosition(), position);
    EXPECT_EQ(positions.currentData().toUInt(), position);
}

// Declared ahead because the two types need each other: the change takes the fixture by reference,
// and the fixture is parameterized by the change.
class FaceFollowsUndoTest;

// One appearance change made in the properties window, undone and redone from the Edit menu.
struct FaceChange {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    // Optional setup that makes the change visible on the face. It runs before the first picture
    // is taken, so its own effect is not mistaken for the change.
    std::function<void(FaceFollowsUndoTest&)> prepare;
    std::function<void(FaceFollowsUndoTest&)> change;
};

// GoogleTest finds this by argument type and prints the name in its messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const FaceChange& change, std::ostream* out) { *out << change.name; }

// The using declarations make inherited protected members public, because the lambdas and the free
// function that fill the table are not members of the fixture.
class FaceFollowsUndoTest : public PropertiesAppearanceTest, public ::testing::WithParamInterface<FaceChange> {
public:
    using PropertiesAppearanceTest::card;
    using PropertiesAppearanceTest::dir;
    using PropertiesAppearanceTest::editor;
    using PropertiesAppearanceTest::seams;

protected:
    void redo()
    {
        window->menu().validate();
        QAction* redo = window->findChild<QAction*>("redoAction");
        ASSERT_TRUE(redo && redo->isEnabled());
        redo->trigger();
    }
    // Renders the widget into an image, so faces can be compared pixel by pixel.
    QImage face() const { return window->findChild<CardLayoutView*>("cardLayoutView")->grab().toImage(); }
    // The face as it is drawn once the change has reached it; the last drawing when it never does.
    QImage faceOnceItIs(const QImage& wanted, bool equal)
    {
        QImage now;
        // Polls because the face may be redrawn later than the card changes. With equal false it
        // stops at the first picture that differs from wanted, with true at the first that
        // matches. After a timeout the last picture is returned, and the caller's comparison
        // fails.
        apptesting::waitUntil([&] {
            now = face();
            return (now == wanted) == equal;
        });
        return now;
    }
};

TEST_P(FaceFollowsUndoTest, TheFaceShowsTheChangeItsUndoAndItsRedoAlike)
{
    auto* view = window->findChild<CardLayoutView*>("cardLayoutView");
    ASSERT_TRUE(view && apptesting::waitUntil([&] { return view->isVisible() && view->layout(); }));
    if (GetParam().prepare) {
        GetParam().prepare(*this);
        // Closes the undo step of the preparation. Otherwise undo could take it back together with
        // the change, and the face would not return to the "before" picture.
        QCoreApplication::processEvents();
    }
    const QImage before = face();
    GetParam().change(*this);
    const QImage after = faceOnceItIs(before, false);
    ASSERT_TRUE(after != before) << "the change shows";
    QCoreApplication::processEvents();
    undo();
    // Compared with the whole earlier picture, so a leftover anywhere on the face fails, not just
    // in the part that was changed.
    EXPECT_TRUE(faceOnceItIs(before, true) == before) << "undo draws the face as it was";
    redo();
    EXPECT_TRUE(faceOnceItIs(after, true) == after) << "redo draws the face as the change did";
}

// A small picture, so that where it sits on the card shows.
void embedRedPicture(FaceFollowsUndoTest& test)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = test.dir.filePath("red.png");
    ASSERT_TRUE(picture.save(path));
    // embedCardPicture() asks for a file through a panel, so the path is supplied before the call.
    test.seams.panels.answer(path);
    test.editor->picturePage().embedCardPicture();
}

// One row for each kind of change: name, optional preparation, and the change made through the
// properties window's own controls. To cover another change, add a row; the test body stays the
// same.
const FaceChange faceChanges[] = {
    {"CardColour", nullptr,
     [](FaceFollowsUndoTest& test) {
         test.seams.modal.expect([](QDialog& dialog) {
             static_cast<QColorDialog&>(dialog).setCurrentColor(QColor("#336699"));
             dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
         });
         QTest::mouseClick(test.editor->appearancePage().ui().cardColorButton, Qt::LeftButton);
         ASSERT_TRUE(test.seams.modal.allRun());
     }},
    {"Icon", [](FaceFollowsUndoTest& test) { test.card->setHasIconShowing(true); },
     [](FaceFollowsUndoTest& test) {
         ImagePopUpButton& control = *test.editor->appearancePage().ui().iconPopUpButton;
         const int other =
             control.itemTagAt(0) == test.card->icon()->iconNumber() ? control.itemTagAt(1) : control.itemTagAt(0);
         // Triggers the menu item directly without opening the menu, since the click on the arrow
         // has a test of its own.
         for (QAction* item : control.menu().actions())
             if (item->data().toInt() == other)
                 item->trigger();
     }},
    {"PicturePosition", embedRedPicture,
     [](FaceFollowsUndoTest& test) {
         QComboBox& positions = *test.editor->picturePage().ui().backgroundPositionPopUp;
         const int item = positions.findData(test.card->picturePosition() == 5 ? 2 : 5);
         ASSERT_GE(item, 0);
         positions.setCurrentIndex(item);
         emit positions.activated(item);
     }},
    {"GlossEffect", nullptr,
     [](FaceFollowsUndoTest& test) { test.editor->appearancePage().ui().glossCheckBox->click(); }},
};

// Runs the test once for each row. The name generator puts the row's name where GoogleTest would
// otherwise use an index, so a failure ends in "/Icon", for example, and not "/1".
INSTANTIATE_TEST_SUITE_P(Appearance, FaceFollowsUndoTest, ::testing::ValuesIn(faceChanges),
                         [](const ::testing::TestParamInfo<FaceChange>& info) { return info.param.name; });

} // namespace
