/*
 * Exercises the parts around the wallet tree: toolbar, recent cards list, context menus, split
 * view, status bar, notices and menu bar. Tests build a wallet with a fill function, open it in a
 * window, then select objects or trigger actions and read the result back from the widgets, the
 * document or the stored preferences. Several results depend on state that outlives a window, such
 * as the recent list kept by wallet path and the pane and window sizes, so some tests close a
 * document and open another to see what was kept. Layout is measured only after the window is
 * shown and pending events are processed, since sizes are not final before that.
 */
#include "TreeEditingSupport.h"

#include "app/ContextMenuController.h"
#include "app/MainMenu.h"
#include "app/RecentCardsController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletPanes.h"
#include "app/WalletToolbar.h"
#include "app/WalletWindow.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/InformationWindowsService.h"
#include "appkit/widgets/CollapsingSplitView.h"
#include "base/UserDefaults.h"
#include "base/qt/NotificationCenter.h"
#include "base/testing/FileVersion.h"
#include "base/testing/SettingsOnDisk.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// Actions without an object name, whatever kind of gap they stand for, are reported as "space", so
// the list shows the gaps as well as the named items in toolbar order.
QStringList toolbarItems(WalletDocument& document)
{
    QStringList items;
    for (QAction* action : document.window()->toolbar().toolBar()->actions())
        items << (action->objectName().isEmpty() ? QStringLiteral("space") : action->objectName());
    return items;
}

// Validates before reading, since the enabled state could otherwise still belong to the previous
// selection.
bool itemEnabled(WalletDocument& document, const QString& identifier)
{
    document.window()->toolbar().validate();
    return document.window()->toolbar().item(identifier)->isEnabled();
}

// Gives a braced list a type, so it can be passed to EXPECT_EQ. The call's parentheses also keep
// the commas from splitting the macro's arguments.
QList<uint64_t> ids(std::initializer_list<uint64_t> list) { return QList<uint64_t>(list); }

} // namespace

TEST_F(TreeEditingTest, TheToolbarHoldsTheDefaultItemsAndValidatesThem)
{
    uint64_t category = 0, card = 0, shortcut = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        category = addCategory(wallet, "Cards");
        card = addCard(wallet, "Bank", category);
        std::shared_ptr<CardObject> made;
        // A failed ASSERT_TRUE returns from this lambda only, not from the test. Here that keeps a
        // null pointer from being dereferenced two lines further down.
        ASSERT_TRUE(
            wallet.addNewShortcutWithName("Bank - Shortcut", card, wallet.categoryWithID(category).get(), &made));
        shortcut = made->objectid();
    });
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->window()->toolbar().toolBar()->objectName(), "Wallet Document Toolbar Identifier");
    EXPECT_EQ(toolbarItems(*document),
              QStringList({"Lock Wallet Item Identifier", "Sync Now Item Identifier", "space",
                           "New Category Item Identifier", "New Card Item Identifier", "New Shortcut Item Identifier",
                           "space", "Security Manager Item Identifier", "Sync Manager Item Identifier"}));
    QAction* newCategory = document->window()->toolbar().item("New Category Item Identifier");
    EXPECT_EQ(newCategory->text(), "New Category");
    EXPECT_EQ(newCategory->toolTip(), "Create a new top level category");
    EXPECT_FALSE(newCategory->icon().isNull());

    // With nothing selected there is no category to hold a new card, while a new top level
    // category needs no parent and stays available.
    document->window()->clearSelection();
    EXPECT_FALSE(itemEnabled(*document, "New Card Item Identifier"));
    EXPECT_TRUE(itemEnabled(*document, "New Category Item Identifier"));
    select(*document, category);
    EXPECT_TRUE(itemEnabled(*document, "New Card Item Identifier"));
    // A category cannot be the target of a shortcut, and neither can the shortcut selected next;
    // only the card turns this item on.
    EXPECT_FALSE(itemEnabled(*document, "New Shortcut Item Identifier"));
    select(*document, shortcut);
    EXPECT_FALSE(itemEnabled(*document, "New Shortcut Item Identifier"));
    select(*document, card);
    EXPECT_TRUE(itemEnabled(*document, "New Shortcut Item Identifier"));
    // The shell is handed every service: their items are on.
    EXPECT_TRUE(itemEnabled(*document, "Security Manager Item Identifier"));
    EXPECT_TRUE(itemEnabled(*document, "Sync Now Item Identifier"));

    int ran = 0;
    // Replaces the item's command. The second part is left empty, and the item must still validate
    // as enabled.
    document->window()->toolbar().setCommand("Security Manager Item Identifier", {[&ran] { ++ran; }, {}});
    EXPECT_TRUE(itemEnabled(*document, "Security Manager Item Identifier"));
    document->window()->toolbar().item("Security Manager Item Identifier")->trigger();
    EXPECT_EQ(ran, 1);

    // The card is still selected from above, so it becomes the target. The name "Bank - Shortcut"
    // is already taken in this category, which gives the new one the suffix 2, and the new
    // shortcut becomes the selection.
    document->window()->toolbar().item("New Shortcut Item Identifier")->trigger();
    EXPECT_EQ(selectedName(*document), "Bank - Shortcut 2");
}

TEST_F(TreeEditingTest, TheViewTypeMirrorFollowsTheWalletsOption)
{
    WalletDocument* document = openNewWallet([](WalletDatabaseFile& wallet) { addCategory(wallet, "Cards"); });
    ASSERT_NE(document, nullptr);
    // The document's flag is true for the stored value 0 and false for 2. It is read straight
    // after each change, so the mirror must be updated without reopening the wallet.
    document->walletFile().setGlobalCardOptionViewType(0);
    EXPECT_TRUE(document->globalCardOptionViewTypeByCard());
    document->walletFile().setGlobalCardOptionViewType(2);
    EXPECT_FALSE(document->globalCardOptionViewTypeByCard());
    document->walletFile().setGlobalCardOptionBorderShow(1);
    EXPECT_FALSE(document->globalCardOptionBorderShowsByCard());
    // This option was not touched, so it shows that changing the other two leaves it alone.
    EXPECT_TRUE(document->globalCardOptionHiddenFieldsByCard());
}

TEST_F(TreeEditingTest, RecentCardsKeepTheTenNewestCardsOfEachWallet)
{
    uint64_t category = 0;
    QList<uint64_t> cards;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        category = addCategory(wallet, "Cards");
        // Eleven cards are one more than the list keeps, so exactly one has to drop out. The
        // numbers are padded to two digits so that name order matches creation order: "Card 02"
        // sorts before "Card 10", which "Card 2" would not.
        for (int n = 0; n < 11; ++n)
            cards << addCard(wallet, QStringLiteral("Card %1").arg(n, 2, 10, QChar('0')), category);
    });
    ASSERT_NE(document, nullptr);
    const QString path = document->fileURL().toLocalFile();
    const uint64_t a = cards[0], b = cards[1];
    // Selecting the first card again moves it to the front instead of adding a second entry: after
    // a, b, a the list is a, b.
    for (uint64_t id : {a, b, a})
        select(*document, id);
    EXPECT_EQ(RecentCardsController::recentCards(path), ids({a, b}));
    select(*document, category);
    EXPECT_EQ(RecentCardsController::recentCards(path), ids({a, b})) << "a category was recorded";
    auto* table = document->window()->findChild<QListWidget*>("recentCardsTableView");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count(), 2);
    EXPECT_EQ(table->item(0)->text(), "Card 00");

    for (uint64_t id : cards)
        select(*document, id);
    QList<uint64_t> newest;
    // Builds the expected list from index 10 down to 1. Index 0 is left out because it was
    // selected longest ago and is pushed out by the eleventh card.
    for (qsizetype n = cards.size() - 1; n >= 1; --n)
        newest << cards[n];
    EXPECT_EQ(RecentCardsController::recentCards(path), newest);

    // Choosing a row selects its card in the tree.
    document->window()->pressedNavigationSegmentControl(1);
    EXPECT_TRUE(document->window()->isShowingRecentCards());
    // Row 3 is the fourth newest card: newest starts at cards[10], so newest[3] is cards[7].
    table->setCurrentRow(3);
    EXPECT_EQ(document->getSelectedWalletObject()->objectid(), newest[3]);

    // The list is read again instead of taken from newest, because choosing a row has just changed
    // the selection and may have reordered it.
    const uint64_t doomed = RecentCardsController::recentCards(path).at(1);
    select(*document, doomed);
    // The alert expectation must be in place before the delete action runs, since the action asks
    // for confirmation through it.
    seams.alerts.expect(QString());
    trigger(*document, "deleteAction");
    EXPECT_FALSE(RecentCardsController::recentCards(path).contains(doomed));
    // The table has to drop the row together with the stored entry, or a row would remain whose
    // card no longer exists.
    EXPECT_EQ(table->count(), RecentCardsController::recentCards(path).size());
}

TEST_F(TreeEditingTest, MovingThroughTheTreeWritesTheSettingsOnlyAfterAPause)
{
    QList<uint64_t> cards;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        const uint64_t category = addCategory(wallet, "Cards");
        for (int n = 0; n < 6; ++n)
            cards << addCard(wallet, QStringLiteral("Card %1").arg(n), category);
    });
    ASSERT_NE(document, nullptr);
    const QString path = document->fileURL().toLocalFile();
    cpplib::UserDefaults& store = cpplib::UserDefaults::shared();
    // Flushes what opening the wallet left pending, so that a write seen in the loop below comes
    // from moving the selection.
    store.synchronize();
    QTreeView* tree = document->window()->treeView();
    tree->setFocus();
    // Starts at 1 because the opened wallet already has cards[0] selected; each Down key then
    // moves on by one card.
    for (qsizetype n = 1; n < cards.size(); ++n) {
        const FileVersion before = FileVersion::of(store.fileName());
        // The save count is taken together with the file version. If it changes, the store's own
        // delayed save ran during this step and the file is allowed to differ.
        const int saves = store.saveCount();
        QTest::keyClick(tree, Qt::Key_Down);
        QCoreApplication::processEvents();
        ASSERT_EQ(document->getSelectedWalletObject()->objectid(), cards[n]);
        // Only the store's own save after a pause may write (a slow machine may pause between keys).
        if (store.saveCount() == saves) {
            EXPECT_EQ(FileVersion::of(store.fileName()), before) << "selecting card " << n << " wrote the file";
        }
    }
    // The list in memory is up to date at once, even though the file may not be.
    EXPECT_EQ(RecentCardsController::recentCards(path).first(), cards.last());

    ASSERT_TRUE(apptesting::waitUntil([&] { return !store.hasUnsavedChanges(); }, 120000));
    // On disk the setting is a map from wallet path to a list of card ids, newest first, so the
    // last card reached must be the first entry.
    const QVariantList stored = settingOnDisk(store.fileName(), "RecentCards").toMap().value(path).toList();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.first().toULongLong(), cards.last());
}

TEST_F(TreeEditingTest, TwoWalletsKeepSeparateRecentListsAndReopeningSelectsTheNewest)
{
    // Both wallets hold a card with this id, so a recent list that was not kept apart by path
    // would select it in the wrong wallet. The value needs 37 bits, so an id cut to 32 bits on its
    // way through the settings would not match either.
    constexpr uint64_t sharedId = 0x1234567890ULL;
    const auto fill = [](WalletDatabaseFile& wallet) {
        const uint64_t category = addCategory(wallet, "Cards");
        addCard(wallet, "First", category);
        std::shared_ptr<CardObject> card;
        ASSERT_TRUE(wallet.addNewCardWithName("Same Id", sharedId, CardTemplate(2),
                                              wallet.categoryWithID(category).get(), &card));
        addCard(wallet, "Zed", category);
    };
    const QString one = dir.filePath("one.wlt");
    const QString two = dir.filePath("two.wlt");
    ASSERT_TRUE(makeWallet(one, "", QString(), fill));
    ASSERT_TRUE(makeWallet(two, "", QString(), fill));
    WalletDocument* first = openWallet(one);
    ASSERT_NE(first, nullptr);
    select(*first, sharedId);
    WalletDocument* second = openWallet(two);
    ASSERT_NE(second, nullptr);
    // The second wallet has no recent list yet, so it falls back to its first card. Had the first
    // wallet's list been used, "Same Id" would be selected, since that id exists here too.
    EXPECT_EQ(selectedName(*second), "First") << "the other wallet's list was used";
    const QList<uint64_t> firstList = RecentCardsController::recentCards(one);
    EXPECT_EQ(firstList.first(), sharedId);
    EXPECT_FALSE(RecentCardsController::recentCards(two).contains(sharedId));

    // The shared pointer is held across close(), so this object outlives the closing of its
    // document.
    const std::shared_ptr<WalletObject> zed = first->walletFile().objectWithID(firstList.last());
    first->close();
    ASSERT_TRUE(makeWallet(dir.filePath("unused.wlt"), ""));
    WalletDocument* again = openWallet(one);
    ASSERT_NE(again, nullptr);
    // The first card in the tree is "First", so getting sharedId shows that the recent list was
    // read back and takes priority over the default selection.
    EXPECT_EQ(again->getSelectedWalletObject()->objectid(), sharedId);
    (void)zed;
}

TEST_F(TreeEditingTest, TreeContextMenusFollowTheClickedRow)
{
    uint64_t top = 0, card = 0, shortcut = 0;
    WalletDocument* document = openNewWallet([&](WalletDatabaseFile& wallet) {
        top = addCategory(wallet, "Top");
        addCategory(wallet, "Sub", top);
        card = addCard(wallet, "Bank", top);
        std::shared_ptr<CardObject> made;
        ASSERT_TRUE(wallet.addNewShortcutWithName("Bank - Shortcut", card, wallet.categoryWithID(top).get(), &made));
        shortcut = made->objectid();
    });
    ASSERT_NE(document, nullptr);
    WalletWindow& window = *document->window();
    // The window needs a real size and must be shown, because the positions used below come from
    // the row rectangles of a laid-out view.
    window.resize(800, 600);
    window.show();
    QTreeView* tree = window.treeView();
    ContextMenuController& menus = window.contextMenus();
    auto* model = static_cast<WalletTreeModel*>(tree->model());

    // Two pixels above the viewport's bottom edge lies below the last row. A click on empty space
    // gives the menu for the whole wallet and clears the selection.
    QMenu* menu = menus.menuForPosition(QPoint(10, tree->viewport()->height() - 2));
    EXPECT_EQ(menu, menus.walletContextMenu());
    EXPECT_EQ(document->getSelectedWalletObject(), nullptr);

    // With the rows collapsed, both collapse commands of the category menu must be off, and
    // expanding Top further down can switch them on.
    tree->collapseAll();
    const QRect topRow = tree->visualRect(model->indexOfObject(top));
    menu = menus.menuForPosition(topRow.center());
    ASSERT_EQ(menu, menus.categoryContextMenu());
    EXPECT_EQ(selectedName(*document), "Top");
    // Emitting aboutToShow by hand runs the menu's validation without opening it, as an open popup
    // would wait for input. It has to be repeated after each change, since the items keep their
    // last state until then.
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->findChild<QAction*>("collapseCategoryMenuItem")->isEnabled());
    EXPECT_FALSE(menu->findChild<QAction*>("collapseAllMenuItem")->isEnabled());
    // Plain text is not a wallet object, so paste stays off. Once the card has been copied further
    // down, the same item must be on.
    QApplication::clipboard()->setText("just text");
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->findChild<QAction*>("pasteMenuItem")->isEnabled());
    menu->findChild<QAction*>("expandCategoryMenuItem")->trigger();
    EXPECT_TRUE(tree->isExpanded(model->indexOfObject(top)));
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->findChild<QAction*>("collapseCategoryMenuItem")->isEnabled());

    // The card's rectangle is taken only after Top was expanded, because a row inside a collapsed
    // category has an empty rectangle. The rectangle of Top stays usable, as expanding it moves
    // only the rows below.
    const QRect cardRow = tree->visualRect(model->indexOfObject(card));
    ASSERT_EQ(menus.menuForPosition(cardRow.center()), menus.cardContextMenu());
    menus.cardContextMenu()->findChild<QAction*>("copyMenuItem")->trigger();
    menu = menus.menuForPosition(topRow.center());
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->findChild<QAction*>("pasteMenuItem")->isEnabled());

    QSignalSpy properties(document, &WalletDocument::propertiesViewRequested);
    const QRect shortcutRow = tree->visualRect(model->indexOfObject(shortcut));
    ASSERT_EQ(menus.menuForPosition(shortcutRow.center()), menus.shortcutContextMenu());
    // Editing a shortcut leads to its target: the selection jumps to the card, and the properties
    // view is requested once.
    menus.shortcutContextMenu()->findChild<QAction*>("editMenuItem")->trigger();
    EXPECT_EQ(document->getSelectedWalletObject()->objectid(), card);
    EXPECT_EQ(properties.count(), 1);

    menu = menus.menuForPosition(QPoint(10, tree->viewport()->height() - 2));
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->findChild<QAction*>("collapseAllWalletMenuItem")->isEnabled());
    // The command disables itself once it has run, because nothing expanded is left for it to
    // collapse.
    menu->findChild<QAction*>("collapseAllWalletMenuItem")->trigger();
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->findChild<QAction*>("collapseAllWalletMenuItem")->isEnabled());
}

// The only check is that a picture of the window could be saved; its look is not compared with
// anything.
TEST_F(TreeEditingTest, TheWalletWindowScreenshotShowsToolbarPanesAndStatusBar)
{
    WalletDocument* document = openNewWallet([](WalletDatabaseFile& wallet) {
        const uint64_t category = addCategory(wallet, "Personal");
        addCard(wallet, "Library Card", category);
        addCard(wallet, "Passport", category, 0);
        addCategory(wallet, "Work");
    });
    ASSERT_NE(document, nullptr);
    WalletWindow& window = *document->window();
    window.resize(900, 640);
    window.show();
    EXPECT_TRUE(apptesting::grabToPng(window, "wallet-window-furniture"));
    app->documentController().closeAllDocuments();
}

TEST_F(TreeEditingTest, AFirstWindowIs700WideAsTallAsItsMinimumAndLaterOnesReopenWhereTheLastWas)
{
    const auto fill = [](WalletDatabaseFile& wallet) { addCard(wallet, "Card", addCategory(wallet, "Cards")); };
    ASSERT_TRUE(makeWallet(dir.filePath("one.wlt"), "", QString(), fill));
    ASSERT_TRUE(makeWallet(dir.filePath("two.wlt"), "", QString(), fill));
    WalletDocument* first = openWallet(dir.filePath("one.wlt"));
    ASSERT_NE(first, nullptr);
    WalletWindow& window = *first->window();
    window.show();
    // Sizes are read only after the events from show() are handled, because the layout sets the
    // final geometry there.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.width(), 700);
    EXPECT_EQ(window.centralWidget()->height() + window.statusBar()->height(), window.minimumContentSize().height());
    EXPECT_EQ(window.statusBar()->height(), 32);
    // The split view's minimum is the sum of its columns: 160 for the tree and 445 for the card
    // column, plus the divider, at a height of 558.
    EXPECT_EQ(window.mainSplitView().minimumFrameSize(), QSize(160 + 445 + window.mainSplitView().handleWidth(), 558));
    EXPECT_EQ(window.findChild<QWidget*>("navigationViewPane")->width(), 245);

    // Narrower than both columns want: the card column gives up its width first.
    window.resize(680, window.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.findChild<QWidget*>("cardColumn")->width(), 445);
    EXPECT_EQ(window.findChild<QWidget*>("navigationViewPane")->width(),
              680 - 445 - window.mainSplitView().handleWidth());

    window.resize(820, window.height() + 40);
    QCoreApplication::processEvents();
    // The size is copied before close(), since the window must not be used afterwards. The next
    // window shows a different wallet, so the size is remembered for the app and not per file.
    const QSize size = window.size();
    first->close();
    WalletDocument* second = openWallet(dir.filePath("two.wlt"));
    ASSERT_NE(second, nullptr);
    second->window()->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(second->window()->size(), size);
}

TEST_F(TreeEditingTest, HidingTheWalletTreeIsKeptForTheNextWindowAndShowingItRestoresItsSize)
{
    // This pane has no settings behind it, so it gives a zero size and a null string rather than
    // some other pane's values.
    EXPECT_EQ(WalletPanes::minimumSizeOfPane(WalletPanes::Pane::Other), QSize(0, 0));
    EXPECT_TRUE(WalletPanes::stringForPaneSize(WalletPanes::Pane::Other).isNull());
    // Text that cannot be read as a size must give 0 by 0, and not the invalid -1 by -1 that a
    // default QSize holds.
    UserPreferences::setValue("CardViewPaneMinimumSize", "not a size");
    EXPECT_EQ(WalletPanes::minimumSizeOfPane(WalletPanes::Pane::Card), QSize(0, 0));
    // Puts a usable minimum back before a window is opened, as the bad value would otherwise shape
    // the layout measured below.
    UserPreferences::setValue("CardViewPaneMinimumSize", UserPreferences::stringFromSize(QSize(445, 558)));
    EXPECT_EQ(WalletPanes::sizeFromString("{445, 558}"), QSize(445, 558));

    const auto fill = [](WalletDatabaseFile& wallet) { addCard(wallet, "Card", addCategory(wallet, "Cards")); };
    WalletDocument* document = openNewWallet(fill);
    ASSERT_NE(document, nullptr);
    WalletWindow* window = document->window();
    window->show();
    QCoreApplication::processEvents();
    // Without animation the panes reach their final widths within the trigger call, so they can be
    // measured directly after it.
    window->mainSplitView().setAnimationEnabled(false);
    // Taken before the tree is hidden; both the saved size and the restored pane are compared with
    // this width.
    const int treeWidth = window->findChild<QWidget*>("navigationViewPane")->width();
    trigger(*document, "toggleNavigationPaneAction");
    EXPECT_TRUE(window->isNavigationPaneCollapsed());
    EXPECT_TRUE(UserPreferences::boolValue("NavigationViewPaneCollapsed"));
    EXPECT_EQ(WalletPanes::savedSizeOfPane(WalletPanes::Pane::Navigation).width(), treeWidth);
    EXPECT_EQ(window->findChild<QWidget*>("cardColumn")->width(), window->mainSplitView().width());
    // The menu text changes only on validation, so it is refreshed before being read.
    window->menu().validate();
    EXPECT_EQ(window->menu().action("toggleNavigationPaneAction")->text(), "Show Wallet Tree");
    document->close();

    document = openWallet(dir.filePath("w.wlt"));
    ASSERT_NE(document, nullptr);
    window = document->window();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isNavigationPaneCollapsed());
    // The new window has its own split view, so animation has to be switched off again.
    window->mainSplitView().setAnimationEnabled(false);
    trigger(*document, "toggleNavigationPaneAction");
    EXPECT_FALSE(window->isNavigationPaneCollapsed());
    EXPECT_FALSE(UserPreferences::boolValue("NavigationViewPaneCollapsed"));
    // The restored tree must come back as the first widget, on its old side of the divider, and
    // not be appended after the card column.
    EXPECT_EQ(window->mainSplitView().widget(0)->objectName(), "navigationViewPane");
    EXPECT_EQ(window->findChild<QWidget*>("navigationViewPane")->width(), treeWidth);
}

namespace {

// The information windows with the page due, when it is, until it is viewed.
class DueWhatsNew : public InformationWindowsService {
public:
    void showWhatsNewWindow() override { calls << "showWhatsNewWindow"; }
    // The flag is cleared before the notification is posted. An observer that reacts by calling
    // showNotification() must already get false, or the notice would stay up.
    void viewedWhatsNewFile() override
    {
        calls << "viewedWhatsNewFile";
        due = false;
        NotificationCenter::defaultCenter().post(didShowWhatsNew);
    }
    bool showNotification() override { return due; }
    void showContactUsWindow() override {}
    QStringList calls;
    bool due = false;
};

class WhatsNewNoticeTest : public TreeEditingTest {
protected:
    // The shell receives a plain pointer to the fixture's own member and does not own it, so the
    // member has to stay valid for as long as the shell can call it.
    ShellServices shellServices() override { return services.shell({.informationWindows = &whatsNew}); }

    DueWhatsNew whatsNew;
};

} // namespace

TEST_F(WhatsNewNoticeTest, TheWhatsNewNoticeShowsWhileThePageIsDueAndOpensIt)
{
    const auto fill = [](WalletDatabaseFile& wallet) { addCategory(wallet, "Cards"); };
    {
        WalletDocument* document = openNewWallet(fill);
        ASSERT_NE(document, nullptr);
        EXPECT_FALSE(document->window()->isShowingWhatsNewNotice()) << "the page is not due";
        document->close();
    }
    // Set while no wallet window is open, so the next window has to find out by asking the service
    // as it opens.
    whatsNew.due = true;
    WalletDocument* document = openWallet(dir.filePath("w.wlt"));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->window()->isShowingWhatsNewNotice());
    auto* button = document->window()->findChild<QToolButton*>("notificationButton");
    ASSERT_NE(button, nullptr);
    button->click();
    // The button first shows the page and then marks it as viewed. The second call posts the
    // notification that takes the notice down in this same window.
    EXPECT_EQ(whatsNew.calls, QStringList({"showWhatsNewWindow", "viewedWhatsNewFile"}));
    EXPECT_FALSE(document->window()->isShowingWhatsNewNotice());
}

TEST_F(TreeEditingTest, TheStatusBarContainersFollowTheirColumns)
{
    WalletDocument* document = openNewWallet([](WalletDatabaseFile& wallet) { addCategory(wallet, "Cards"); });
    ASSERT_NE(document, nullptr);
    WalletWindow& window = *document->window();
    window.show();
    window.mainSplitView().setAnimationEnabled(false);
    // Run after each layout change. Events are processed first so that the geometry is settled,
    // and the trace text tells which step a failure belongs to.
    const auto check = [&window](const char* step) {
        QCoreApplication::processEvents();
        SCOPED_TRACE(step);
        for (auto [containerName, columnName] : {std::pair{"statusBarLeftContainerView", "navigationViewPane"},
                                                 std::pair{"statusBarRightContainerView", "cardColumn"}}) {
            auto* container = window.findChild<QWidget*>(containerName);
            auto* column = window.findChild<QWidget*>(columnName);
            // A hidden container keeps stale geometry, so only visible ones are compared with
            // their columns.
            if (!container->isVisible())
                continue;
            // Under its column, as far as the area goes: a notice may take the bar's right end.
            EXPECT_EQ(container->mapTo(&window, QPoint(0, 0)).x(), column->mapTo(&window, QPoint(0, 0)).x());
            // The width stops where the parent area ends. For instance, a column 450 wide whose
            // container starts at 250 in an area 600 wide leaves 350, not 450.
            EXPECT_EQ(container->width(),
                      std::min(column->width(), container->parentWidget()->width() - container->x()));
        }
        auto* control = window.findChild<QWidget*>("navigationSegmentControl");
        auto* left = window.findChild<QWidget*>("statusBarLeftContainerView");
        if (left->isVisible()) {
            // One pixel is allowed for integer division: half of a width of 245 counts as 122, and
            // the control's own centre is rounded as well.
            EXPECT_LE(std::abs(control->geometry().center().x() - left->width() / 2), 1);
        }
    };
    check("first window");
    // The divider takes part of the width too, so it is subtracted to make both sizes and the
    // handle add up to the full split view.
    window.mainSplitView().setSizes({300, window.mainSplitView().width() - 300 - window.mainSplitView().handleWidth()});
    check("divider moved");
    window.resize(window.width() + 100, window.height());
    check("window widened");
    window.showHideNavigationPane();
    check("tree hidden");
    EXPECT_FALSE(window.findChild<QWidget*>("statusBarLeftContainerView")->isVisible());

    // The reset card notice at the bar's right end leaves the card views' control whole.
    window.showHideNavigationPane();
    window.resize(900, window.height());
    window.setEPRNotificationVisible(true);
    QCoreApplication::processEvents();
    auto* notice = window.findChild<QWidget*>("eprNotificationButton");
    auto* right = window.findChild<QWidget*>("statusBarRightContainerView");
    // Widgets under different parents have unrelated coordinates, so both rectangles are mapped
    // into the window before they are compared.
    const auto inWindow = [&window](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    ASSERT_TRUE(notice->isVisible());
    // Only direct children are checked; the inner parts of a control lie within its own rectangle.
    for (QWidget* control : right->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control->isVisible()) {
            EXPECT_FALSE(inWindow(control).intersects(inWindow(notice))) << control->objectName().toStdString();
        }
    }
    EXPECT_LE(inWindow(right).right(), inWindow(notice).left());
}

TEST_F(TreeEditingTest, TheMenuBarKeepsEveryCommandWithItsTextAndShortcut)
{
    WalletDocument* document = openNewWallet([](WalletDatabaseFile& wallet) { addCategory(wallet, "Cards"); });
    ASSERT_NE(document, nullptr);
    // Each menu's entries in order: "name|text|shortcut", a separator as "-", a submenu as ">name|text".
    QStringList shown;
    // Flattens the whole menu bar into one list in display order. Separators are tested first and
    // submenus next, because both are actions too and would otherwise be listed as ordinary
    // commands. A submenu's own entries are not followed, so the contents of Open Recent do not
    // matter here.
    for (QAction* top : document->window()->menuBar()->actions()) {
        shown << top->text();
        for (QAction* item : top->menu()->actions()) {
            if (item->isSeparator())
                shown << "-";
            else if (item->menu())
                shown << ">" + item->menu()->objectName() + "|" + item->text();
            else
                shown << item->objectName() + "|" + item->text() + "|" + item->shortcut().toString();
        }
    }
    // Standard shortcuts differ between platforms, so the expected text is built from Qt's own
    // sequence for the running platform. Shortcuts spelled out below, such as Ctrl+K, are expected
    // to be the same on all of them.
    const auto key = [](QKeySequence sequence) { return sequence.toString(); };
    using K = QKeySequence;
    // A command that is added, removed, renamed or moved, or whose shortcut changes, makes the
    // lists differ, so this one has to be updated with the menu. The tree is visible in a new
    // window, which is why its entry reads "Hide Wallet Tree" here.
    const QStringList expected = {
        "&Kestrin",
        "aboutAction|About Kestrin|",
        "-",
        "preferencesAction|Preferences\u2026|" + key(K::Preferences),
        "helpCenterAction|Help Center|",
        "&File",
        "newWalletAction|New Wallet\u2026|" + key(K::New),
        "openAction|Open\u2026|" + key(K::Open),
        ">openRecentMenu|Open Recent",
        "-",
        "closeAction|Close|" + key(K::Close),
        "saveAsAction|Save As\u2026|" + key(K::SaveAs),
        "exportAsTextAction|Export as Text\u2026|",
        "openBackupsFolderAction|Show Backups Folder|",
        "importKPOAction|Import Kestrin Pico! File\u2026|",
        "-",
        "printSelectionAction|Print\u2026|" + key(K::Print),
        "printWalletAction|Print Wallet\u2026|",
        "-",
        "quitAction|Quit Kestrin|" + key(K(Qt::CTRL | Qt::Key_Q)),
        "&Edit",
        "undoAction|Undo|" + key(K::Undo),
        "redoAction|Redo|" + key(K::Redo),
        "-",
        "cutAction|Cut|" + key(K::Cut),
        "copyAction|Copy|" + key(K::Copy),
        "pasteAction|Paste|" + key(K::Paste),
        "selectAllAction|Select All|" + key(K::SelectAll),
        "-",
        "findAction|Find|" + key(K::Find),
        "&View",
        "togglePropertiesAction|Properties|",
        "toggleNavigationPaneAction|Hide Wallet Tree|",
        "&Wallet",
        "newCategoryAction|New Category\u2026|Ctrl+Shift+N",
        "newTopLevelCategoryAction|New Top-Level Category\u2026|",
        "newCardAction|New Card\u2026|Ctrl+K",
        "createShortcutAction|New Shortcut|",
        "deleteAction|Delete\u2026|" + key(K::Delete),
        "-",
        "lockAction|Lock|Ctrl+L",
        "getInfoAction|Get Info|Ctrl+I",
        "cardOptionsAction|Card Display Options\u2026|",
        "securityManagerAction|Security Manager\u2026|",
        "&Sync",
        "syncNowAction|Sync Now|",
        "syncManagerAction|Sync Manager\u2026|",
        "&Help",
        "helpAction|Kestrin Help|" + key(K::HelpContents),
        "whatsNewAction|What's New|",
    };
    EXPECT_EQ(shown, expected);
}
