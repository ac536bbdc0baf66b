// A wallet whose file stores "Beta" under "Alpha"'s id, driven through the wallet window: the row
// the user chose is the card that is deleted or changed, and the wallet file check shows the shared
// id and repairs it.
#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/MainMenu.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "app/maintenance/CheckFileController.h"
#include "app/search/SearchController.h"
#include "appkit/testing/AppTestKit.h"
#include "cardui/CardColumn.h"
#include "cardui/PropertiesViewController.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/RecordText.h"
#include "walletdb/Wallet.h"
#include "walletdb/testing/StoredCardIds.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletTreeModel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// A small picture, as PNG bytes.
QByteArray pictureBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A card as the file holds it, read through the engine with no window open.
struct StoredCard {
    std::wstring name;
    std::wstring notes;
};

// Returns the cards in the order the engine lists them, and the tests rely on that order: Alpha at
// index 0, Beta at index 1. EXPECT is used because gtest's ASSERT macros need a void function, so
// after a failed open the caller still gets a list, possibly empty.
std::vector<std::pair<uint64_t, StoredCard>> storedCards(const QString& path)
{
    struct Cards : DBWallet::DDCardRecLister {
        std::vector<std::pair<uint64_t, StoredCard>> cards;
        bool wantsDecryptedCards() const override { return true; }
        uint32_t listCard(uint32_t, DBWallet::DDCardRec& card) override
        {
            cards.push_back({card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID),
                             {DBWallet::recordText(card, DBWallet::DDCardRec::NAME),
                              DBWallet::recordText(card, DBWallet::DDCardRec::NOTES)}});
            // Returning 0 lets the listing go on to the next card; the tests that expect two cards
            // depend on it.
            return 0;
        }
    } cards;
    DBWallet::Wallet wallet;
    bool created = false;
    EXPECT_EQ(wallet.openFile(path.toStdWString().c_str(), created, 0, 0), 0u);
    EXPECT_EQ(wallet.forEachCard(cards, true), 0u);
    return cards.cards;
}

// The ids the file stores for more than one card, each with the ids the cards are reached by.
DBWallet::RepeatedCardIdList sharedIds(const QString& path)
{
    DBWallet::Wallet wallet;
    bool created = false;
    DBWallet::RepeatedCardIdList repeated;
    EXPECT_EQ(wallet.openFile(path.toStdWString().c_str(), created, 0, 0), 0u);
    EXPECT_EQ(wallet.listRepeatedCardIds(repeated), 0u);
    return repeated;
}

// Each test starts with the damaged wallet already open in an active window and its tree expanded.
// Tests act through the window first, then call closeWallet and compare what the file holds.
class SharedCardIdWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        uint64_t beta = 0;
        ASSERT_TRUE(makeWallet(path, "", QString(), [&](WalletDatabaseFile& wallet) {
            const uint64_t bank = addCategory(wallet, "Bank");
            alphaId = addCard(wallet, "Alpha", bank);
            beta = addCard(wallet, "Beta", bank);
            ASSERT_TRUE(wallet.updateCardNotes(alphaId, "alpha notes"));
            ASSERT_TRUE(wallet.updateCardNotes(beta, "beta notes"));
            ASSERT_TRUE(wallet.updateCardEmbedPictureData(alphaId, picture, "alpha.png"));
        }));
        // The file is altered before the document opens it, so the window meets the shared id
        // while loading.
        ASSERT_EQ(walletdbtesting::storeUnderIdOf(path.toStdWString(), beta, alphaId), 0u);

        ASSERT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(path)));
        document = app->documentController().documents().value(0);
        ASSERT_NE(document, nullptr);
        window = document->window();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Rows under a collapsed category have no visible rectangle, and clickRow needs one to aim
        // at.
        window->treeView()->expandAll();
    }

    void TearDown() override
    {
        // Fails a test whose expected alert never appeared.
        EXPECT_TRUE(seams.alerts.allAnswered());
        ShellTest::TearDown();
    }

    // Finds a card by name, since the ids are what is in doubt here. It searches only the first
    // category, where SetUp put both cards, and looks afresh on each call. Null means no such
    // card, which the deletion tests use as proof that Beta is gone.
    std::shared_ptr<CardObject> card(const QString& name)
    {
        const WalletObjectList categories = document->walletFile().categories();
        if (categories.isEmpty())
            return nullptr;
        for (const auto& child : *categories.first()->children())
            if (child->name() == name)
                return std::dynamic_pointer_cast<CardObject>(child);
        return nullptr;
    }

    // Clicks the card's row in the tree, as the user picks it.
    void clickRow(const QString& name)
    {
        const std::shared_ptr<CardObject> object = card(name);
        ASSERT_TRUE(object);
        QTreeView* tree = window->treeView();
        // The row is looked up by the id the loaded object carries, not by the id in the file.
        // This can tell the two cards apart only because those loaded ids differ.
        const QModelIndex row = static_cast<WalletTreeModel*>(tree->model())->indexOfObject(object->objectid());
        ASSERT_TRUE(row.isValid());
        // Scrolling comes first so that the row's rectangle lies inside the viewport, the widget
        // that receives an item view's mouse clicks.
        tree->scrollTo(row);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
        // Compares object pointers, so selecting the other card fails here and not in some later
        // check.
        ASSERT_EQ(document->getSelectedWalletObject(), object.get());
    }

    // Pending events are run after the close, so work queued by it is done before a test reads the
    // file.
    void closeWallet()
    {
        document->close();
        QCoreApplication::processEvents();
    }

    // Must stay declared before path, whose initialiser calls it; members are initialised in
    // declaration order.
    QTemporaryDir dir;
    const QString path = dir.filePath("Shared.wlt");
    const QByteArray picture = pictureBytes();
    // The id the file stores for both cards after SetUp. Tests take Beta's id from the loaded
    // card, not from what addCard returned.
    uint64_t alphaId = 0;
    WalletDocument* document = nullptr;
    WalletWindow* window = nullptr;
};

TEST_F(SharedCardIdWindowTest, TheDeleteKeyOnTheRowBetaDeletesBetaAndLeavesAlphaWhole)
{
    // The rest of the test depends on this: one id in the file, but two distinct ids once loaded.
    ASSERT_NE(card("Alpha")->objectid(), card("Beta")->objectid());
    // A failed ASSERT inside clickRow only leaves clickRow, so the wrapper is needed to stop the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(clickRow("Beta"));
    // The answer is queued before the key press because the question comes up while the key is
    // handled. Index 0 picks the first button, which confirms the deletion.
    seams.alerts.expect("Are you sure you want to delete the card 'Beta'?", 0);
    QTest::keyClick(window->treeView(), Qt::Key_Delete);
    ASSERT_TRUE(seams.alerts.allAnswered()) << "Delete asked nothing";

    EXPECT_FALSE(card("Beta"));
    ASSERT_TRUE(card("Alpha"));
    EXPECT_EQ(card("Alpha")->notes(), "alpha notes");
    // The picture is looked up by the id both cards were stored under, so a deletion that cleared
    // pictures by stored id would show here.
    EXPECT_EQ(document->walletFile().getPictureObjectForCard(alphaId).toByteArray(), picture);

    closeWallet();
    const auto stored = storedCards(path);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].first, alphaId);
    EXPECT_EQ(stored[0].second.name, L"Alpha");
    EXPECT_EQ(stored[0].second.notes, L"alpha notes");
}

TEST_F(SharedCardIdWindowTest, UndoingTheDeletionOfBetaBringsBackBetaAndTheFileAsItWas)
{
    // Taken now because the card cannot be found once it is deleted; undo must bring it back under
    // the same id.
    const uint64_t betaId = card("Beta")->objectid();
    ASSERT_NO_FATAL_FAILURE(clickRow("Beta"));
    seams.alerts.expect("Are you sure you want to delete the card 'Beta'?", 0);
    QTest::keyClick(window->treeView(), Qt::Key_Delete);
    ASSERT_FALSE(card("Beta"));
    // Lets anything the deletion queued run before Ctrl+Z is sent.
    QCoreApplication::processEvents();
    QTest::keyClick(window->treeView(), Qt::Key_Z, Qt::ControlModifier);

    ASSERT_TRUE(card("Beta")) << "Undo brought nothing back";
    EXPECT_EQ(card("Beta")->objectid(), betaId);
    EXPECT_EQ(card("Beta")->notes(), "beta notes");
    EXPECT_EQ(card("Alpha")->notes(), "alpha notes");
    ASSERT_NO_FATAL_FAILURE(clickRow("Beta"));

    closeWallet();
    const auto stored = storedCards(path);
    ASSERT_EQ(stored.size(), 2u);
    // The engine lists Beta under the id it is reached by, although the file still stores alphaId
    // for it. The shared list below shows both sides: one storedId, two cardIds.
    EXPECT_EQ(stored[1].first, betaId);
    EXPECT_EQ(stored[1].second.name, L"Beta");
    EXPECT_EQ(stored[1].second.notes, L"beta notes");
    const DBWallet::RepeatedCardIdList shared = sharedIds(path);
    ASSERT_EQ(shared.size(), 1u) << "the file keeps the ids it held until the check repairs them";
    EXPECT_EQ(shared[0].storedId, alphaId);
    EXPECT_EQ(shared[0].cardIds, (std::vector<uint64_t>{alphaId, betaId}));
}

TEST_F(SharedCardIdWindowTest, NotesTypedIntoBetaInThePropertiesWindowStayWithBeta)
{
    ASSERT_NO_FATAL_FAILURE(clickRow("Beta"));
    // View > Properties.
    QAction* properties = window->menu().action("togglePropertiesAction");
    ASSERT_NE(properties, nullptr);
    // Brings the action's enabled state up to date with the selection; triggering a disabled
    // action does nothing.
    window->menu().validate();
    ASSERT_TRUE(properties->isEnabled());
    properties->trigger();
    PropertiesViewController& editor = window->cardColumn().propertiesViewController();
    ASSERT_TRUE(editor.isVisible());
    auto* notes = editor.findChild<QPlainTextEdit*>("notesView");
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->toPlainText(), "beta notes");
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    // Moves the cursor to the end of the text, so the typing is appended to "beta notes" wherever
    // the click landed.
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(notes, ", typed in");
    // The card is checked only after the editor closes, so the typed text must have reached it by
    // then.
    editor.close();

    EXPECT_EQ(card("Beta")->notes(), "beta notes, typed in");
    EXPECT_EQ(card("Alpha")->notes(), "alpha notes");
    closeWallet();
    const auto stored = storedCards(path);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].second.notes, L"alpha notes");
    EXPECT_EQ(stored[1].second.notes, L"beta notes, typed in");
}

TEST_F(SharedCardIdWindowTest, RenamingTheRowBetaRenamesBeta)
{
    ASSERT_NO_FATAL_FAILURE(clickRow("Beta"));
    QTreeView* tree = window->treeView();
    tree->edit(tree->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex()));
    ASSERT_NE(editor, nullptr);
    // With everything selected, typing replaces the old name instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, "Gamma");
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegate may commit the editor through a queued call after Return, so the new name
    // is waited for.
    ASSERT_TRUE(apptesting::waitUntil([&] { return card("Gamma") != nullptr; }));

    EXPECT_TRUE(card("Alpha"));
    // The unchanged notes show that Gamma is the former Beta and not a renamed Alpha.
    EXPECT_EQ(card("Gamma")->notes(), "beta notes");
    closeWallet();
    const auto stored = storedCards(path);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].second.name, L"Alpha");
    EXPECT_EQ(stored[1].second.name, L"Gamma");
}

TEST_F(SharedCardIdWindowTest, TheFileCheckShowsTheSharedIdAndItsRepairKeepsBothCards)
{
    const uint64_t betaId = card("Beta")->objectid();
    QLineEdit* search = window->search().searchField();
    search->setFocus();
    QTest::keyClicks(search, "::checkfile");
    auto* report = window->findChild<CheckFileController*>();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->isVisible());
    // Looks the label up on each call, so the same helper reads the report before and after the
    // repair.
    const auto text = [&](const char* name) { return apptesting::child<QLabel>(*report, name)->text(); };
    EXPECT_EQ(text("ValidLabel"), "NO");
    EXPECT_EQ(text("RepeatedCardIdsLabel"), "1");
    // Only the start of the message is compared, which leaves the wording after it free to change.
    EXPECT_TRUE(text("sharedIdsLabel").startsWith("\u201CAlpha\u201D and \u201CBeta\u201D share one card id."))
        << text("sharedIdsLabel").toStdString();
    auto* repair = apptesting::child<QPushButton>(*report, "repairButton");
    ASSERT_TRUE(repair->isVisible());
    QString png;
    EXPECT_TRUE(apptesting::grabToPng(*report, "check-file-report-shared-id", &png));

    apptesting::click(*report, "repairButton");
    EXPECT_EQ(text("ValidLabel"), "YES");
    EXPECT_EQ(text("RepeatedCardIdsLabel"), "0");
    EXPECT_FALSE(repair->isVisible());
    EXPECT_FALSE(apptesting::child<QLabel>(*report, "sharedIdsLabel")->isVisible());
    apptesting::click(*report, "doneButton");

    // The rows go on reaching their cards, and the file now stores each under the row's id.
    ASSERT_NO_FATAL_FAILURE(clickRow("Beta"));
    closeWallet();
    const auto stored = storedCards(path);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].first, alphaId);
    EXPECT_EQ(stored[0].second.name, L"Alpha");
    EXPECT_EQ(stored[1].first, betaId);
    EXPECT_EQ(stored[1].second.name, L"Beta");
    EXPECT_EQ(stored[1].second.notes, L"beta notes");
    // Tells this result from the one after undo, where the listed ids are the same but the file
    // still shares one. Here nothing is shared, so betaId is what the file stores.
    EXPECT_TRUE(sharedIds(path).empty());
}

} // namespace
