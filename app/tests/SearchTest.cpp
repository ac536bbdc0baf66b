/*
 * Types into the search field of a real wallet window and checks what follows: the results list
 * taking the place of the tree, the card shown for the selected result, and the colon commands
 * that change preferences, open reports or call registered services. A change of the field's text
 * is enough to run a search or a command, and Return runs the same text again. The tests open the
 * same small wallet through an AppController. Alerts and modal dialogs are answered by
 * expectations queued beforehand, and TearDown checks that none is left over.
 */
#include "AppTestSupport.h"

#include "app/AppController.h"
#include "app/MainMenu.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "app/maintenance/CheckFileController.h"
#include "app/maintenance/ValidateCardsController.h"
#include "app/search/SearchController.h"
#include "app/search/SearchResultsModel.h"
#include "app/testing/AppTestKit.h"
#include "appkit/BookmarkController.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/NeighbourServices.h"
#include "appkit/widgets/ImageAndSubtitleDelegate.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// Gives the card's first field of that type the value.
void setSearchedField(WalletDatabaseFile& wallet, uint64_t cardId, uint32_t type, const QString& value)
{
    const std::optional<CardFieldList> fields = wallet.getCompleteFieldListForCard(cardId);
    ASSERT_TRUE(fields);
    for (const auto& field : *fields) {
        if (field->type() == type) {
            ASSERT_TRUE(wallet.updateCardFieldValue(cardId, field->fieldId(), value));
            // Stops at the first match, so later fields of the same type keep their values.
            // Leaving the loop without a match means the card has no such field, which fails the
            // test.
            return;
        }
    }
    FAIL() << "no field of type " << type;
}

// The scripted seams and the recording services are members, so they are in place before SetUp
// makes the application and still there when TearDown destroys it.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetApplicationState();
        // The stored build and the one the application is made with are the same number, so it
        // finds no change of build when it starts.
        UserPreferences::setValue("LatestBuild", 40000);
        app = std::make_unique<AppController>(40000);
    }
    void TearDown() override
    {
        // The documents are closed while the application that owns their controller still exists.
        app->documentController().closeAllDocuments();
        app.reset();
        resetApplicationState();
        // An alert or dialog that a test queued but that never came up fails the test here, even
        // if the test did not ask.
        EXPECT_TRUE(seams.alerts.allAnswered());
        EXPECT_TRUE(seams.modal.allRun());
    }
    // "Travel" holds "Visa PASSPORT" and a shortcut to it; "Home" holds a card whose notes
    // mention the word, its subcategory "Safe" one whose hidden field does, and unrelated cards.
    WalletDocument* openFixture()
    {
        // Gives null when the wallet cannot be opened, which the tests assert against. The checks
        // inside are EXPECTs because ASSERT cannot be used in a function that returns a value.
        const QString path = dir.filePath("search.wlt");
        EXPECT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
            const uint64_t home = addCategory(wallet, "Home");
            const uint64_t safe = addCategory(wallet, "Safe", home);
            const uint64_t travel = addCategory(wallet, "Travel");
            const uint64_t notes = addCard(wallet, "Drawer", home);
            wallet.updateCardNotes(notes, "the passport is in the top drawer");
            addCard(wallet, "Alarm", home);
            // Its name holds the text of a command, so it turns up only when that text is searched
            // for and not carried out.
            addCard(wallet, "My :debugflags list", home);
            // The word is in this field and not in the card's name, so a hit on "Locker" proves
            // that field values are searched.
            setSearchedField(wallet, addCard(wallet, "Locker", safe, 0), 1, "Passport 9911");
            const uint64_t visa = addCard(wallet, "Visa PASSPORT", travel);
            std::shared_ptr<CardObject> shortcut;
            // The shortcut's name holds the word as well, yet the results are expected without it:
            // a card is listed once, as itself.
            wallet.addNewShortcutWithName("passport shortcut", visa, wallet.categoryWithID(travel).get(), &shortcut);
        }));
        if (!app->openDocumentFile(QUrl::fromLocalFile(path)))
            return nullptr;
        WalletDocument* document = app->documentController().documents().value(0);
        // The window has to be on screen for the isVisible checks on the tree and the results list
        // to mean anything.
        if (document)
            document->window()->show();
        return document;
    }
    static SearchController& search(WalletDocument& document) { return document.window()->search(); }
    // Reads the rows in the order the list shows them, so comparing with its result checks the
    // order as well as the names.
    static QStringList resultNames(WalletDocument& document)
    {
        QStringList names;
        SearchResultsModel& results = search(document).results();
        for (int row = 0; row < results.rowCount(); ++row)
            names << results.index(row).data().toString();
        return names;
    }
    // Puts the whole text in as one change, so a word is searched once and not letter by letter.
    // Setting the text that is already there is no change and runs nothing.
    static void type(WalletDocument& document, const QString& text) { search(document).searchField()->setText(text); }
    // The name of the object the document has selected, or an empty text if there is none.
    static QString selectedName(WalletDocument& document)
    {
        WalletObject* selected = document.getSelectedWalletObject();
        return selected ? selected->name() : QString();
    }

    apptesting::ScriptedSeams seams;
    RecordingServices services;
    std::unique_ptr<AppController> app;
    QTemporaryDir dir;
};

TEST_F(SearchTest, FindsNameNotesAndHiddenMatchesInTreeOrderAndShowsTheFirst)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    SearchController& controller = search(*document);
    EXPECT_FALSE(controller.isSearching());
    // Attached before the first search, it checks the model's consistency at each change and
    // aborts the run on a violation.
    QAbstractItemModelTester tester(&controller.results(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&controller.results(), &QAbstractItemModel::modelReset);

    type(*document, "passport");
    EXPECT_TRUE(controller.isSearching());
    EXPECT_TRUE(controller.searchResultsTableView()->isVisible());
    EXPECT_FALSE(document->window()->treeView()->isVisible());
    // Tree order puts a category's subcategories before its own cards: "Locker" in Home's "Safe"
    // comes first, then "Drawer" in Home, then the card in "Travel". The three hits spell the word
    // in three ways, so case does not count.
    EXPECT_EQ(resultNames(*document), (QStringList{"Locker", "Drawer", "Visa PASSPORT"}));
    // One search replaces the rows in one reset, however many hits it has.
    EXPECT_EQ(resets.count(), 1);
    const QModelIndex first = controller.results().index(0);
    // The subtitle names the category that holds the card directly, not "Home" above it.
    EXPECT_EQ(first.data(ImageAndSubtitleDelegate::subtitleRole).toString(), "Safe");
    EXPECT_FALSE(first.data(Qt::DecorationRole).value<QImage>().isNull()) << "the card's icon";
    // Nothing was clicked: the search itself selects the first row.
    EXPECT_EQ(controller.searchResultsTableView()->selectionModel()->selectedRows(), QModelIndexList{first});
    EXPECT_EQ(selectedName(*document), "Locker") << "the first result's card is shown";
    // Showing a card selects it in the document, which must not end the search.
    EXPECT_TRUE(controller.isSearching()) << "the results stay";
    EXPECT_TRUE(controller.cardInListMenuItem()->isEnabled());

    // Choosing another result shows its card.
    controller.searchResultsTableView()->setCurrentIndex(controller.results().index(2));
    EXPECT_EQ(selectedName(*document), "Visa PASSPORT");

    QString png;
    EXPECT_TRUE(apptesting::grabToPng(*document->window(), "search-results", &png)) << png.toStdString();
    app->documentController().closeAllDocuments();
}

TEST_F(SearchTest, ClearingTheFieldShowsTheTreeAndEmptiesTheResults)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    type(*document, "passport");
    ASSERT_EQ(search(*document).results().rowCount(), 3);
    // An empty text is no search, so the tree returns and the rows go without Escape.
    type(*document, "");
    EXPECT_FALSE(search(*document).isSearching());
    EXPECT_TRUE(document->window()->treeView()->isVisible());
    EXPECT_EQ(search(*document).results().rowCount(), 0);
    EXPECT_FALSE(search(*document).cardInListMenuItem()->isEnabled());
}

TEST_F(SearchTest, EscapeEndsTheSearchAndBringsTheTreeBackAlsoAfterACommand)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    // Only a widget in the active window gets the keyboard focus, and it may arrive later, hence
    // the wait below.
    document->window()->activateWindow();
    QLineEdit* field = search(*document).searchField();
    field->setFocus();
    ASSERT_TRUE(apptesting::waitUntil([&] { return field->hasFocus(); }));

    // Typed key by key, so the search runs for each prefix from "p" on, as it does for a user.
    QTest::keyClicks(field, "passport");
    ASSERT_TRUE(search(*document).isSearching());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(search(*document).isSearching());
    EXPECT_TRUE(document->window()->treeView()->isVisible());
    EXPECT_EQ(search(*document).results().rowCount(), 0);

    // A command that stops leaves its text and an empty result list; Escape ends that too.
    seams.alerts.expect("All wallet bookmarks have been removed.");
    // The last letter completes the command, which runs at once without Return.
    QTest::keyClicks(field, ":removebookmarks");
    ASSERT_TRUE(seams.alerts.allAnswered());
    ASSERT_TRUE(search(*document).isSearching());
    // The alert may have taken the focus, and Escape has to reach the field.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(search(*document).isSearching());
    EXPECT_TRUE(document->window()->treeView()->isVisible());
}

TEST_F(SearchTest, NoHitsGiveAnEmptyListWithNothingSelected)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    // A search with hits comes first, so that the next one has rows and a selection to clear away.
    type(*document, "passport");
    type(*document, "zebra");
    EXPECT_TRUE(search(*document).isSearching());
    EXPECT_EQ(search(*document).results().rowCount(), 0);
    EXPECT_FALSE(search(*document).searchResultsTableView()->selectionModel()->hasSelection());
    EXPECT_FALSE(search(*document).cardInListMenuItem()->isEnabled());
    // Validation works out the state of the menu items afresh and must not enable the item the
    // search has disabled.
    document->window()->menu().validate();
    EXPECT_FALSE(search(*document).cardInListMenuItem()->isEnabled()) << "menu validation agrees";
}

TEST_F(SearchTest, GoToCardInListSelectsTheCardInTheTreeAndKeepsTheText)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    type(*document, "passport");
    SearchController& controller = search(*document);
    // Row 1 is "Drawer", not the row the search selected, so the tree must follow the user's
    // choice.
    controller.searchResultsTableView()->setCurrentIndex(controller.results().index(1));
    controller.cardInListMenuItem()->trigger();

    // The text is still in the field, as checked below, so a text alone does not mean that a
    // search is on.
    EXPECT_FALSE(controller.isSearching());
    QTreeView* tree = document->window()->treeView();
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(tree->currentIndex().data().toString(), "Drawer");
    EXPECT_TRUE(tree->selectionModel()->isSelected(tree->currentIndex()));
    // Intersecting is enough: the row may be partly cut off, but it has to be within the visible
    // part.
    EXPECT_TRUE(tree->visualRect(tree->currentIndex()).intersects(tree->viewport()->rect())) << "scrolled to";
    EXPECT_EQ(controller.searchField()->text(), "passport");
}

TEST_F(SearchTest, ADeletedCardLeavesTheResults)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    type(*document, "passport");
    ASSERT_EQ(search(*document).results().rowCount(), 3);
    std::shared_ptr<CardObject> drawer = search(*document).results().cardAt(1);
    ASSERT_EQ(drawer->name(), "Drawer");
    // Deleted in the wallet file directly, not by a command of the window, so the results have to
    // learn of it from the wallet.
    ASSERT_TRUE(document->walletFile().deleteCard(*drawer, true));
    // Lets go of the test's own reference, which would otherwise keep the deleted card alive
    // during the wait.
    drawer.reset();
    // The results may follow only once events are handled, so the test waits for the list instead
    // of reading it at once.
    EXPECT_TRUE(apptesting::waitUntil([&] {
        return resultNames(*document) == QStringList{"Locker", "Visa PASSPORT"};
    })) << resultNames(*document).join(", ").toStdString();
    EXPECT_TRUE(search(*document).isSearching());
}

TEST_F(SearchTest, TheDeleteCommandOnAResultTakesItOutOfTheResults)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    type(*document, "passport");
    SearchController& controller = search(*document);
    // Choosing the row makes its card the document's selection, which is what deleteSelected works
    // on.
    controller.searchResultsTableView()->setCurrentIndex(controller.results().index(2));
    ASSERT_EQ(selectedName(*document), "Visa PASSPORT");
    seams.alerts.expect("Are you sure you want to delete the card 'Visa PASSPORT'?", 0);
    document->deleteSelected();
    EXPECT_TRUE(apptesting::waitUntil([&] {
        return resultNames(*document) == QStringList{"Locker", "Drawer"};
    })) << resultNames(*document).join(", ").toStdString();
    // The search goes on with its text and the remaining hits.
    EXPECT_TRUE(controller.isSearching());
    EXPECT_EQ(controller.searchField()->text(), "passport");
}

TEST_F(SearchTest, FindPutsTheFocusIntoTheSearchField)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    document->window()->activateWindow();
    // The focus starts in the tree, so the command has something to move.
    document->window()->treeView()->setFocus();
    QAction* find = document->window()->menu().action("findAction");
    ASSERT_NE(find, nullptr);
    // Validation sets whether the item is enabled, and triggering a disabled action does nothing.
    document->window()->menu().validate();
    ASSERT_TRUE(find->isEnabled());
    find->trigger();
    EXPECT_TRUE(apptesting::waitUntil([&] { return search(*document).searchField()->hasFocus(); }));
}

// Maintenance commands.

TEST_F(SearchTest, ToggleRatingLotteryTwiceComesBackWithTwoMessages)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    // Set beforehand so that the check below shows the command clears it.
    UserPreferences::setDontAskForRatingUntilUpdate(true);
    const bool before = UserPreferences::ratingLotteryDisabled();
    ASSERT_FALSE(before);
    seams.alerts.expect("Rating lottery has been disabled. The rating lottery will not be used the next time Kestrin "
                        "is started.");
    seams.alerts.expect("Rating lottery has been enabled. The rating lottery will be used the next time Kestrin is "
                        "started.");
    type(*document, ":toggleratinglottery");
    EXPECT_TRUE(UserPreferences::ratingLotteryDisabled());
    EXPECT_FALSE(UserPreferences::dontAskForRatingUntilUpdate());
    // The text is the same as before, so only Return can run the command a second time.
    QTest::keyClick(search(*document).searchField(), Qt::Key_Return);
    EXPECT_EQ(UserPreferences::ratingLotteryDisabled(), before);
    ASSERT_EQ(seams.alerts.shown().size(), 2);
    EXPECT_EQ(seams.alerts.shown()[0].buttons, QStringList{"OK"});
    // This empty list does not come from a search without hits: the command ended the handling of
    // the text.
    EXPECT_EQ(search(*document).results().rowCount(), 0) << "a command that stops searches nothing";
}

TEST_F(SearchTest, SettingCommandsStoreTheirValues)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);

    // Each setting is first moved away from the value expected below, so a reset that misses one
    // is noticed.
    UserPreferences::setDontAskForRatingAgain(true);
    UserPreferences::setDontAskForRatingUntilUpdate(true);
    UserPreferences::setRatingReminderType(2);
    UserPreferences::setUpdateIsInstalled(true);
    UserPreferences::setNextRatingDisplayDate(QDateTime::currentDateTime());
    UserPreferences::setRatingLotteryDisabled(true);
    seams.alerts.expect("Rating settings have been set back to defaults.");
    type(*document, ":resetratingsettings");
    EXPECT_FALSE(UserPreferences::dontAskForRatingAgain());
    EXPECT_FALSE(UserPreferences::dontAskForRatingUntilUpdate());
    EXPECT_EQ(UserPreferences::ratingReminderType(), 0);
    EXPECT_FALSE(UserPreferences::updateIsInstalled());
    // The default is the start of the year 1900 and not a null date.
    EXPECT_EQ(UserPreferences::nextRatingDisplayDate(), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EXPECT_FALSE(UserPreferences::ratingLotteryDisabled());

    // One second earlier, which leaves room for fractions of a second lost when the date is
    // stored.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    seams.alerts.expect("Rating date set to now.");
    type(*document, ":setratingsdatenow");
    EXPECT_GE(UserPreferences::nextRatingDisplayDate(), before);
    EXPECT_LE(UserPreferences::nextRatingDisplayDate(), QDateTime::currentDateTime());

    // Widths other than the defaults, so that finding 361 and 167 afterwards is the command's
    // work.
    UserPreferences::setPropertiesDrawerWidth(500);
    UserPreferences::setPropertiesValueColumnWidth(20);
    seams.alerts.expect("Properties drawer reset. Please restart Kestrin.");
    type(*document, "::resetdrawer");
    EXPECT_EQ(UserPreferences::propertiesDrawerWidth(), 361);
    EXPECT_EQ(UserPreferences::propertiesValueColumnWidth(), 167);

    // One above the lowest value: the first run takes it from 1 to 0 and reports it, the second
    // must stay at 0 without an alert.
    UserPreferences::setChangesVersionCode(1);
    seams.alerts.expect("Saved Changes Version Code decremented.");
    type(*document, "::decrementbuild");
    EXPECT_EQ(UserPreferences::changesVersionCode(), 0);
    // Cleared in between because the same text set twice would not run the command again.
    type(*document, "");
    type(*document, "::decrementbuild"); // at 0: nothing, no alert
    EXPECT_EQ(UserPreferences::changesVersionCode(), 0);

    UserPreferences::setChangesContentHash("abc");
    seams.alerts.expect("Changes Content hash reset.");
    type(*document, "::clearwhatsnewhash");
    EXPECT_EQ(UserPreferences::changesContentHash(), "");

    // A bookmark is saved first, so there is something to remove.
    BookmarkController().saveBookmark("data", QUrl::fromLocalFile(dir.filePath("x.wlt")));
    ASSERT_FALSE(BookmarkController::getBookmarkDictionary().isEmpty());
    seams.alerts.expect("All wallet bookmarks have been removed.");
    type(*document, ":removebookmarks");
    // The file stays and only its contents go.
    EXPECT_TRUE(BookmarkController::doesBookmarkFileExist());
    EXPECT_TRUE(BookmarkController::getBookmarkDictionary().isEmpty());
}

TEST_F(SearchTest, ServiceCommandsReachTheirServicesAndThenSearch)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    type(*document, "::crash-test-1");
    // The services keep each call as one text, its name followed by its arguments.
    EXPECT_TRUE(services.calls.contains("notifyError com.zoverivir.Kestrin.Mac 408"))
        << services.calls.join("; ").toStdString();
    // Unlike the commands that stop, these are also searched for as text, which finds nothing
    // because no card holds it.
    EXPECT_TRUE(search(*document).isSearching());
    EXPECT_EQ(search(*document).results().rowCount(), 0);

    type(*document, "::syncreport");
    // The sync window is told the path of the wallet that is open here.
    EXPECT_TRUE(services.calls.contains("showSyncReportWindowWithOpenWallet " + document->walletFile().filePath()));
}

TEST_F(SearchTest, WithoutServicesTheirCommandsOnlySearch)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    // Registering null takes a service away. The commands then have nothing to call and must still
    // go on to the search.
    NeighbourServices::registerCrashReporter(nullptr);
    NeighbourServices::registerSyncWindows(nullptr);
    type(*document, "::crash-test-1");
    type(*document, "::syncreport");
    EXPECT_FALSE(services.calls.join(" ").contains("notifyError"));
    EXPECT_FALSE(services.calls.join(" ").contains("showSyncReport"));
    EXPECT_TRUE(search(*document).isSearching());
}

TEST_F(SearchTest, CheckFileOpensTheReportAndThenSearchesForItsOwnText)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    type(*document, "::checkfile");
    // The report is made as a child of the wallet window, which is how it is found here.
    auto* report = document->window()->findChild<CheckFileController*>();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    // Window modal and merely shown, so typing the command returns at once and the test can click
    // the report without a queued handler.
    EXPECT_EQ(report->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(search(*document).isSearching());
    // The command's own text is searched for as well, and no card holds it.
    EXPECT_EQ(search(*document).results().rowCount(), 0);
    apptesting::click(*report, "doneButton");
    EXPECT_FALSE(report->isVisible());
}

TEST_F(SearchTest, ValidateCardsOpensTheInvalidCardListAndThenSearches)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    type(*document, "::validatecards");
    auto* list = document->window()->findChild<ValidateCardsController*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // The list still opens when every card of the wallet is valid; it is just empty.
    EXPECT_TRUE(list->invalidCards().isEmpty());
    EXPECT_TRUE(search(*document).isSearching());
    apptesting::click(*list, "doneButton");
}

TEST_F(SearchTest, ACommandInAnotherCaseIsSearchedAsText)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    type(*document, ":DebugFlags"); // no debug flags window: the modal runner expects none
    // Commands are matched with their case and searches without it, so this text runs nothing but
    // still finds the card whose name holds it in small letters.
    EXPECT_EQ(resultNames(*document), QStringList{"My :debugflags list"});
}

TEST_F(SearchTest, DebugFlagsStoreOnDoneOnly)
{
    WalletDocument* document = openFixture();
    ASSERT_NE(document, nullptr);
    const QStringList boxes{"writeLogToTandrelButton", "logBonjourButton", "logSyncQaLogButton",
                            "logSyncSetupFtpButton", "logUnitTestFtpServerButton"};
    // This window is modal, so its handler has to be queued before the text is typed.
    seams.modal.expect([&](QDialog& window) {
        for (const QString& box : boxes) {
            auto* check = window.findChild<QCheckBox*>(box);
            ASSERT_NE(check, nullptr) << box.toStdString();
            // All boxes start unchecked, so the flags found set afterwards come from this handler.
            EXPECT_FALSE(check->isChecked());
            check->setChecked(true);
        }
        EXPECT_TRUE(apptesting::grabToPng(window, "debug-flags"));
        apptesting::click(window, "doneButton");
    });
    type(*document, ":debugflags");
    // A card's name holds ":debugflags", so a search for the text would list it. The check asks
    // only that no rows are listed, whether or not the window counts as searching.
    EXPECT_FALSE(search(*document).isSearching() && search(*document).results().rowCount() > 0);
    EXPECT_TRUE(UserPreferences::debugFlagsWriteLogToTandrel());
    EXPECT_TRUE(UserPreferences::debugFlagsLogBonjour());
    EXPECT_TRUE(UserPreferences::debugFlagsLogSyncQaLog());
    EXPECT_TRUE(UserPreferences::debugFlagsLogSyncSetup());
    EXPECT_TRUE(UserPreferences::debugFlagsLogUnitTestFtpServer());

    // Reopened: checked; closed without Done after unchecking: nothing stored.
    seams.modal.expect([&](QDialog& window) {
        for (const QString& box : boxes) {
            auto* check = window.findChild<QCheckBox*>(box);
            EXPECT_TRUE(check->isChecked()) << box.toStdString();
            check->setChecked(false);
        }
        // Closes the window the way Escape does, without the Done button that stores the boxes.
        window.reject();
    });
    // The field still holds the command, so Return opens the window a second time.
    QTest::keyClick(search(*document).searchField(), Qt::Key_Return);
    // The first and the last box stand for all five: both were unchecked before the window was
    // dismissed, and both flags are still set.
    EXPECT_TRUE(UserPreferences::debugFlagsWriteLogToTandrel());
    EXPECT_TRUE(UserPreferences::debugFlagsLogUnitTestFtpServer());
}

} // namespace
