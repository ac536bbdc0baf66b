/*
 * Opens wallets through the app controller and checks the document and its window from outside:
 * which object is selected, which tree rows exist or are expanded, and which menu items are
 * enabled. A test first writes or copies a wallet file into a scratch folder, then opens it,
 * because the starting selection is made from what the file holds. The document owns the
 * selection, and the window's tree must agree with it. Dialogs and alerts go through the fixture's
 * seams, so a test can answer or inspect them without a user.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"
#include "base/testing/ScratchFolder.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/AppBundle.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletObject.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTreeView>

namespace {

class WalletTreeTest : public ShellTest {
protected:
    // Hands back the first document in the controller's list, so the result is the wallet just
    // opened only while no other document is open. A refused open and an empty list both give
    // null, which callers must check before using the pointer.
    WalletDocument* openWallet(const QString& path)
    {
        if (!app->openDocumentFile(QUrl::fromLocalFile(path)))
            return nullptr;
        const auto& documents = app->documentController().documents();
        return documents.isEmpty() ? nullptr : documents.first();
    }
    // An empty string stands for no selection, which lets a test compare names without a null
    // check.
    static QString selectedName(WalletDocument& document)
    {
        WalletObject* selected = document.getSelectedWalletObject();
        return selected ? selected->name() : QString();
    }

    ScratchFolder dir;
};

TEST_F(WalletTreeTest, TheFirstCardOfALaterCategoryIsSelectedWhenTheFirstIsEmpty)
{
    const QString path = dir.filePath("w.wlt");
    ASSERT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
        addCategory(wallet, "A Empty");
        // The inner addCategory call has to run first, since the id it returns is the new card's
        // parent.
        addCard(wallet, "The Card", addCategory(wallet, "B Cards"));
    }));
    WalletDocument* document = openWallet(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(selectedName(*document), "The Card");
    // Row 1 at the top level is "B Cards". It must be expanded, because the selected card would
    // otherwise have no visible row.
    EXPECT_TRUE(document->window()->treeView()->isExpanded(document->window()->treeView()->model()->index(1, 0)));
}

TEST_F(WalletTreeTest, ACategorysOwnCardBeatsItsSubcategorysCard)
{
    const QString path = dir.filePath("w.wlt");
    ASSERT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
        const uint64_t top = addCategory(wallet, "Top");
        // "Deep Card" is added before "Z Own Card" and also sorts before it, as does its category
        // "A Sub". Neither insertion order nor name order could therefore produce the expected
        // selection by luck.
        addCard(wallet, "Deep Card", addCategory(wallet, "A Sub", top));
        addCard(wallet, "Z Own Card", top);
    }));
    WalletDocument* document = openWallet(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(selectedName(*document), "Z Own Card");
}

TEST_F(WalletTreeTest, SelectingTheSelectionChangesNothingAndHiddenObjectsHaveNoNode)
{
    const QString path = dir.filePath("w.wlt");
    ASSERT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
        addCard(wallet, "Shown", addCategory(wallet, "A"));
        addCard(wallet, "Hidden", addCategory(wallet, "B"));
    }));
    WalletDocument* document = openWallet(path);
    ASSERT_NE(document, nullptr);
    WalletObject* selected = document->getSelectedWalletObject();
    ASSERT_NE(selected, nullptr);
    // The spy starts after the wallet has opened, so the selection made during opening is not
    // counted.
    QSignalSpy changes(document, &WalletDocument::selectionChanged);
    EXPECT_TRUE(document->selectWalletObject(selected));
    EXPECT_EQ(changes.count(), 0);

    WalletDatabaseFile& wallet = document->walletFile();
    const auto categoryB = wallet.categories().at(1);
    const auto hidden = categoryB->children()->first();
    EXPECT_TRUE(document->window()->nodeForItem(*categoryB).isValid());
    EXPECT_FALSE(document->window()->itemIsExpanded(*categoryB));
    EXPECT_FALSE(document->window()->nodeForItem(*hidden).isValid()) << "inside a collapsed category";
    EXPECT_TRUE(document->window()->itemIsExpanded(*wallet.categories().at(0)));

    // Selecting an object inside the collapsed category B has to open that category, which is why
    // the node that was invalid above is valid afterwards.
    EXPECT_TRUE(document->selectWalletObject(hidden.get()));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(selectedName(*document), "Hidden");
    EXPECT_TRUE(document->window()->nodeForItem(*hidden).isValid());

    document->selectWalletObject(nullptr);
    EXPECT_EQ(document->getSelectedWalletObject(), nullptr);
}

TEST_F(WalletTreeTest, TheSampleWalletShowsItsCategories)
{
    const QString path = dir.filePath("My Wallet.wlt");
    ASSERT_TRUE(QFile::copy(AppBundle::pathForResource("My Wallet", "wlt"), path));
    // QFile::copy carries the source's permissions over, so a read-only resource would give a copy
    // that cannot be written.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The answer is queued before the wallet is opened, because the password dialog runs while
    // openWallet is still waiting for its result.
    seams.modal.expect([](QDialog& dialog) {
        apptesting::typeInto(dialog, "passwordField", "sample");
        apptesting::click(dialog, "okButton");
    });
    WalletDocument* document = openWallet(path);
    ASSERT_NE(document, nullptr);
    QAbstractItemModel* model = document->window()->treeView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data().toString(), "Finances");
    EXPECT_EQ(model->index(1, 0).data().toString(), "Internet");
    EXPECT_EQ(model->index(2, 0).data().toString(), "Personal");
    EXPECT_EQ(document->walletFile().cardCount(), 21u) << "20 cards and a shortcut";
    EXPECT_FALSE(selectedName(*document).isEmpty());
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*document->window(), "wallet-window-sample", &shot)) << shot.toStdString();
}

} // namespace

namespace {

TEST_F(WalletTreeTest, MenuItemsFollowTheSelection)
{
    const QString path = dir.filePath("w.wlt");
    uint64_t cardId = 0;
    ASSERT_TRUE(makeWallet(path, "", QString(), [&](WalletDatabaseFile& wallet) {
        const uint64_t category = addCategory(wallet, "Cat");
        cardId = addCard(wallet, "Card", category);
        std::shared_ptr<CardObject> shortcut;
        WalletObject* parent = wallet.parentOfObjectWithID(cardId);
        wallet.addNewShortcutWithName("Card - Shortcut", cardId, parent, &shortcut);
    }));
    WalletDocument* document = openWallet(path);
    ASSERT_NE(document, nullptr);
    // These actions belong to no menu. The document is expected to decide by object name alone, so
    // bare actions with the right names are enough.
    QAction newCard, remove, createShortcut, other;
    newCard.setObjectName("newCardAction");
    remove.setObjectName("deleteAction");
    createShortcut.setObjectName("createShortcutAction");
    other.setObjectName("somethingElse");
    ASSERT_EQ(selectedName(*document), "Card");
    EXPECT_TRUE(document->validateMenuItem(newCard));
    EXPECT_TRUE(document->validateMenuItem(remove));
    EXPECT_TRUE(document->validateMenuItem(createShortcut));

    WalletObject* parent = document->walletFile().parentOfObjectWithID(cardId);
    for (const auto& child : *parent->children())
        if (child->name() == "Card - Shortcut")
            document->selectWalletObject(child.get());
    ASSERT_EQ(selectedName(*document), "Card - Shortcut");
    // A shortcut cannot be made from another shortcut, although the same item was enabled for the
    // card itself.
    EXPECT_FALSE(document->validateMenuItem(createShortcut));

    document->selectWalletObject(parent);
    EXPECT_FALSE(document->validateMenuItem(createShortcut));
    EXPECT_TRUE(document->validateMenuItem(newCard));

    document->selectWalletObject(nullptr);
    EXPECT_FALSE(document->validateMenuItem(newCard));
    EXPECT_FALSE(document->validateMenuItem(remove));
    // An action name the document does not handle stays enabled, even with nothing selected.
    EXPECT_TRUE(document->validateMenuItem(other));
}

TEST_F(WalletTreeTest, WalletErrorsArePresentedOnTheNextTurn)
{
    const QString path = dir.filePath("w.wlt");
    ASSERT_TRUE(makeWallet(path, ""));
    WalletDocument* document = openWallet(path);
    ASSERT_NE(document, nullptr);
    document->reportWalletError(ErrorObject("test", 7, {{ErrorObject::localizedDescriptionKey, "It broke."}}), nullptr);
    EXPECT_TRUE(seams.alerts.shown().isEmpty()) << "never inside the model's call";
    // The expectation can be set after the error was reported only because the alert waits for the
    // event loop, which waitUntil runs.
    seams.alerts.expect("It broke.");
    EXPECT_TRUE(apptesting::waitUntil([&] { return !seams.alerts.shown().isEmpty(); }));
    EXPECT_EQ(seams.alerts.shown().first().parentWindow, document->window());
}

} // namespace
