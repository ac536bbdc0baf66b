/*
 * Compares the pictures shown for cards, shortcuts and categories, in the tree and in the list of
 * recent cards, with the icons they are made from. A shortcut's picture is its source card's icon
 * with an overlay in the bottom-left quarter, so the tests look at two quarters: the top right
 * must equal the icon, the bottom left must differ from it. Images are converted to ARGB32 before
 * their pixels are compared.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletTreeRowPicture.h"
#include "app/WalletWindow.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "cardui/IconList.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// Supplies the wallet and the pixel comparisons. The source's icon and the shortcut's own are
// different, so a test can tell which of the two was drawn.
class WalletTreeIconsTest : public ShellTest {
protected:
    // A wallet with a payment card (icon 3) and a shortcut to it whose own icon is 30.
    WalletDocument* openWalletWithShortcut()
    {
        const QString path = dir.filePath("w.wlt");
        const bool made = makeWallet(path, "", QString(), [&](WalletDatabaseFile& wallet) {
            const uint64_t category = addCategory(wallet, "Cards");
            const uint64_t source = addCard(wallet, "Visa", category, 0);
            auto& card = static_cast<CardObject&>(*wallet.objectWithID(source));
            std::shared_ptr<CardObject> shortcut;
            // Leaves both ids at 0 if the shortcut could not be made.
            if (!wallet.addNewShortcutWithName("Visa - Shortcut", source, card.parent(), &shortcut))
                return;
            shortcut->setIcon(WalletIcon(30));
            shortcutId = shortcut->objectid();
            sourceId = source;
        });
        if (!made || !app->openDocumentFile(QUrl::fromLocalFile(path)))
            return nullptr;
        // The document just opened is the last in the controller's list.
        return app->documentController().documents().last();
    }
    // Equal but for rounding, compared premultiplied (faint pixels have no exact colour).
    static bool samePixel(const QImage& a, const QImage& b, int x, int y)
    {
        // Premultiplying scales each colour by its alpha. A red of 255 at alpha 1 becomes 1, which
        // is within the tolerance of 2 of a black pixel at alpha 1, though the plain values are
        // 255 apart.
        const QRgb p = qPremultiply(a.pixel(x, y)), q = qPremultiply(b.pixel(x, y));
        return std::abs(qRed(p) - qRed(q)) <= 2 && std::abs(qGreen(p) - qGreen(q)) <= 2 &&
               std::abs(qBlue(p) - qBlue(q)) <= 2 && std::abs(qAlpha(p) - qAlpha(q)) <= 2;
    }
    // The overlay sits in the bottom-left quarter: the top-right quarter is the icon's alone.
    static bool topRightIs(const QImage& row, const QImage& icon)
    {
        // For a picture 16 wide, half is 8 and the test covers rows 0 to 7 and columns 9 to 15.
        // Column 8 is left out as a margin towards the overlay.
        const int half = row.width() / 2;
        for (int y = 0; y < half; ++y)
            for (int x = half + 1; x < row.width(); ++x)
                if (!samePixel(row, icon, x, y))
                    return false;
        return true;
    }
    // Covers rows 9 to 15 and columns 0 to 6 of a 16 pixel picture. One differing pixel is enough
    // for false, which is what the tests expect where an overlay is drawn.
    static bool bottomLeftIs(const QImage& row, const QImage& icon)
    {
        const int half = row.width() / 2;
        for (int y = half + 1; y < row.height(); ++y)
            for (int x = 0; x < half - 1; ++x)
                if (!samePixel(row, icon, x, y))
                    return false;
        return true;
    }

    QTemporaryDir dir;
    uint64_t shortcutId = 0;
    uint64_t sourceId = 0;
};

// Checks the picture as computed first, then the one on screen, where the first row is compared
// with the category's icon pixel by pixel.
TEST_F(WalletTreeIconsTest, AShortcutShowsItsSourceCardsIconWithTheOverlay)
{
    WalletDocument* document = openWalletWithShortcut();
    ASSERT_NE(document, nullptr);
    IconList& icons = IconList::sharedIconList();
    const QImage visa = icons.iconSmallImageAtIndex(3);
    auto& shortcut = static_cast<CardObject&>(*document->walletFile().objectWithID(shortcutId));
    ASSERT_TRUE(shortcut.isShortcut());
    const QImage row = walletTreeRowPicture(shortcut).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(row.size(), QSize(16, 16));
    EXPECT_TRUE(topRightIs(row, visa.convertToFormat(QImage::Format_ARGB32)));
    EXPECT_FALSE(bottomLeftIs(row, visa.convertToFormat(QImage::Format_ARGB32))) << "the overlay is drawn";

    // A card shows its own small icon, a category its own.
    WalletObject& category = *document->walletFile().categories().first();
    EXPECT_EQ(walletTreeRowPicture(category), icons.iconSmallImageAtIndex(1));
    WalletObject& card = *category.children()->first();
    EXPECT_EQ(walletTreeRowPicture(*document->walletFile().objectWithID(card.objectid())).size(), QSize(16, 16));

    QTreeView* tree = document->window()->treeView();
    tree->expandAll();
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*document->window(), "wallet-window-icons", &shot)) << shot.toStdString();
    // The first row's picture is drawn where the delegate puts it.
    const QImage drawn = tree->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect first = tree->visualRect(tree->model()->index(0, 0));
    const QImage folder = icons.iconSmallImageAtIndex(1).convertToFormat(QImage::Format_ARGB32);
    // Centres the 16 pixel icon in the row, with an odd remainder rounded up: a row 19 high gives
    // (19 - 16 + 1) / 2 = 2.
    const int top = first.y() + (first.height() - 16 + 1) / 2;
    // Counts matching pixels, and only those where the icon is opaque, because elsewhere the row's
    // background shows through. The columns start 3 pixels from the row's left edge.
    int same = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            same += drawn.pixelColor(first.x() + 3 + x, top + y).rgb() == folder.pixelColor(x, y).rgb() &&
                    folder.pixelColor(x, y).alpha() == 255;
    EXPECT_GT(same, 40) << "the folder icon's opaque pixels are on screen";
}

// The list holds the most recently selected card first, so selecting the source and then the
// shortcut puts the shortcut in row 0 and the source in row 1.
TEST_F(WalletTreeIconsTest, RecentCardsRowsShowTheLargeIconAndTheShortcutOverlay)
{
    WalletDocument* document = openWalletWithShortcut();
    ASSERT_NE(document, nullptr);
    WalletDatabaseFile& wallet = document->walletFile();
    ASSERT_TRUE(document->selectWalletObject(wallet.objectWithID(sourceId).get()));
    ASSERT_TRUE(document->selectWalletObject(wallet.objectWithID(shortcutId).get()));
    auto* table = document->window()->findChild<QListWidget*>("recentCardsTableView");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count(), 2);
    const QImage visa = IconList::sharedIconList().iconImageAtIndex(3).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(visa.size(), QSize(32, 32));

    const QImage shortcutRow =
        table->item(0)->data(Qt::DecorationRole).value<QImage>().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shortcutRow.size(), QSize(32, 32));
    EXPECT_TRUE(topRightIs(shortcutRow, visa)) << "the source card's icon";
    EXPECT_FALSE(bottomLeftIs(shortcutRow, visa)) << "the overlay is drawn";
    // The source card has no overlay, so its picture must equal the icon exactly, without the
    // tolerance used for the shortcut.
    EXPECT_EQ(table->item(1)->data(Qt::DecorationRole).value<QImage>().convertToFormat(QImage::Format_ARGB32), visa);

    // Switches the navigation before the window is captured, so the picture shows the recent
    // cards.
    document->window()->pressedNavigationSegmentControl(1);
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*document->window(), "wallet-window-recent-cards", &shot)) << shot.toStdString();
}

// Once the source is gone there is no icon to borrow, and the shortcut falls back to its own,
// number 30. The overlay is still drawn.
TEST_F(WalletTreeIconsTest, AShortcutWithoutItsSourceShowsItsOwnIconWithTheOverlay)
{
    WalletDocument* document = openWalletWithShortcut();
    ASSERT_NE(document, nullptr);
    // The source goes and its shortcut stays (closing a wallet of this format removes such
    // shortcuts, so the orphan exists while the wallet is open).
    auto& source = static_cast<CardObject&>(*document->walletFile().objectWithID(sourceId));
    // Passing false leaves the shortcuts in place. The reference to the source must not be used
    // after this call, as the wallet has let go of the object.
    ASSERT_TRUE(document->walletFile().deleteCard(source, false));
    ASSERT_EQ(document->walletFile().objectWithID(sourceId), nullptr);
    // Holds the shortcut through a shared pointer, so it stays alive while its picture is made.
    auto object = document->walletFile().objectWithID(shortcutId);
    ASSERT_NE(object, nullptr);
    const QImage own = IconList::sharedIconList().iconSmallImageAtIndex(30).convertToFormat(QImage::Format_ARGB32);
    const QImage row = walletTreeRowPicture(*object).convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(topRightIs(row, own));
    EXPECT_FALSE(bottomLeftIs(row, own));
}

} // namespace
