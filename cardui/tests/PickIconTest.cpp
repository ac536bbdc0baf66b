/*
 * Drives the icon picker through its widgets and reads the outcome back from the card. The dialog
 * holds a table of numbered icons and a grid of emojis; a pick in either stays in the dialog until
 * done() writes it to the card, while reject() drops it. The grid's model lists headers and cells
 * together, with a section for each emoji group except the component one and a last section for
 * search results. Picking an emoji clears the table's selection, so one pick replaces the other.
 */
#include "CardTestWallet.h"

#include "appkit/testing/AppTestKit.h"
#include "cardui/EmojiCollectionModel.h"
#include "cardui/EmojiCollectionView.h"
#include "cardui/EmojiInfo.h"
#include "cardui/IconList.h"
#include "cardui/PickIconViewController.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

class PickIconTest : public ::testing::Test {
protected:
    apptesting::ScriptedSeams seams;
    CardTestWallet wallet;
};

TEST_F(PickIconTest, TheObjectsIconIsSelectedAndIconZeroIsNeverOffered)
{
    auto card = wallet.addCard(4);
    card->setIcon(WalletIcon(5));
    PickIconViewController picker(*card, nullptr);
    // Icon 0 has no row, so a row is the icon number minus 1: icon 5 sits at row 4, and the table
    // has one row fewer than the list.
    EXPECT_EQ(picker.tableView().count(), IconList::sharedIconList().count() - 1);
    EXPECT_EQ(picker.tableView().currentRow(), 4);
    EXPECT_EQ(picker.tabView().currentIndex(), 0);
    EXPECT_FALSE(picker.changed());

    card->setIcon(WalletIcon(0));
    PickIconViewController none(*card, nullptr);
    EXPECT_EQ(none.tableView().currentRow(), -1);
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(picker, "icon-picker", &shot)) << shot.toStdString();
}

TEST_F(PickIconTest, CancelAndDoneWithoutAPickWriteNothing)
{
    auto card = wallet.addCard(4);
    card->setIcon(WalletIcon(5));
    {
        PickIconViewController picker(*card, nullptr);
        // Row 9 is icon 10. The pick shows in the dialog's own icon while the card still holds 5,
        // which is what lets Cancel drop it.
        picker.tableView().setCurrentRow(9);
        EXPECT_TRUE(picker.changed());
        EXPECT_EQ(picker.icon()->iconNumber(), 10);
        picker.reject();
    }
    EXPECT_EQ(card->icon()->iconNumber(), 5) << "Cancel";
    int writes = 0;
    // Comparing the icon afterwards could not reveal a rewrite of the same value, so an observer
    // on the key counts the writes. The token is held to the end of the test.
    const ObservationToken counting =
        card->addObserver("icon", [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++writes; });
    {
        PickIconViewController picker(*card, nullptr);
        picker.done();
        EXPECT_EQ(picker.result(), QDialog::Accepted);
    }
    EXPECT_EQ(writes, 0) << "Done without a pick";
    card->setIcon(IconList::iconForEmoji(EmojiInfo::emojiString(7)));
    // The setIcon above is the test's own write, so the count starts over before the dialog opens.
    writes = 0;
    {
        PickIconViewController picker(*card, nullptr);
        // The dialog selects the card's emoji in the grid when it opens. That selection must not
        // count as a pick, or a plain Done would write.
        EXPECT_FALSE(picker.changed()) << "showing the object's own emoji picks nothing";
        picker.done();
    }
    EXPECT_EQ(writes, 0) << "Done without a pick, on an emoji";
    card->setIcon(WalletIcon(5));
    {
        PickIconViewController picker(*card, nullptr);
        picker.tableView().setCurrentRow(9);
        picker.done();
    }
    EXPECT_EQ(card->icon()->iconNumber(), 10);
}

TEST_F(PickIconTest, SearchingAndPickingAnEmoji)
{
    auto card = wallet.addCard(4);
    PickIconViewController picker(*card, nullptr);
    picker.searchForText("grinning");
    EXPECT_FALSE(picker.searchResults().isEmpty());
    EXPECT_EQ(picker.searchResults(), EmojiInfo::find("grinning"));
    EmojiCollectionModel& sections = picker.collectionView().emojiModel();
    EXPECT_EQ(sections.itemCount(sections.searchSection()), EmojiInfo::find("grinning").size());
    // Taken while the results are still listed. Clearing the search must lower the row count by
    // exactly the number of hits, so the section's header stays.
    const int before = sections.rowCount();
    picker.searchForText("");
    EXPECT_TRUE(picker.searchResults().isEmpty());
    EXPECT_EQ(sections.itemCount(sections.searchSection()), 0);
    EXPECT_EQ(sections.rowCount(), before - int(EmojiInfo::find("grinning").size()))
        << "an empty search empties the search section";

    picker.selectEmojiIcon(0);
    EXPECT_EQ(picker.tableView().currentRow(), -1);
    picker.done();
    ASSERT_TRUE(card->icon().has_value());
    EXPECT_EQ(card->icon()->iconName(), "unicode:" + EmojiInfo::emojiString(0));
    EXPECT_EQ(card->icon()->defaultNumber(), 1);

    // A second picker on the same card has to recognise the emoji that the first one wrote.
    PickIconViewController again(*card, nullptr);
    EXPECT_EQ(again.tabView().currentIndex(), 1) << "an emoji icon opens the emoji tab";
    EXPECT_EQ(again.collectionView().emojiModel().emojiIndexAt(again.collectionView().currentIndex()), 0)
        << "and its cell is the selected one";
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(again, "icon-picker-emoji", &shot)) << shot.toStdString();
}

TEST_F(PickIconTest, EmojiSectionsFollowTheGroupsAndTheirCellsAreTheEmojiPictures)
{
    EmojiCollectionModel sections;
    // The component group is left out and the search section added, so the count is 10 - 1 + 1 =
    // 10.
    ASSERT_EQ(sections.sectionCount(), EmojiInfo::groupCount()) << "the groups but the component one, then search";
    struct Case {
        int section;
        int group;
    };
    // Group 2 is the component group, so from section 2 on a section's number is one less than its
    // group's: section 2 is group 3 and section 8 is group 9. Section 9 is the search section.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{8, 9}}) {
        EXPECT_EQ(sections.groupForSection(c.section), c.group) << c.section;
        EXPECT_EQ(sections.headerIndex(c.section).data().toString(), EmojiInfo::titleForGroup(c.group));
        EXPECT_EQ(sections.itemCount(c.section), EmojiInfo::emojisInGroup(c.group));
        // The last cell would show any drift between cells and emojis: in section 8 it is cell
        // 268, which has to be flat index 3294.
        const QModelIndex last = sections.itemIndex(c.section, EmojiInfo::emojisInGroup(c.group) - 1);
        EXPECT_EQ(sections.emojiIndexAt(last),
                  EmojiInfo::indexForGroup(c.group, EmojiInfo::emojisInGroup(c.group) - 1));
        EXPECT_EQ(last.data(Qt::DecorationRole).value<QImage>(),
                  EmojiInfo::emojiImageForGroup(c.group, EmojiInfo::emojisInGroup(c.group) - 1))
            << "the emoji drawn as an icon picture";
    }
    EXPECT_EQ(sections.headerIndex(sections.searchSection()).data().toString(), "Search Results");
    // The offset one past the last cell must give no index instead of running on into the next
    // section.
    EXPECT_FALSE(sections.itemIndex(0, EmojiInfo::emojisInGroup(0)).isValid());
    EXPECT_FALSE(sections.headerIndex(0).flags() & Qt::ItemIsSelectable) << "headers are not picked";
    EXPECT_EQ(sections.emojiIndexAt(sections.headerIndex(3)), -1);
}

TEST_F(PickIconTest, AClickedEmojiIsPickedAndEverySectionScrollsToTheTop)
{
    auto card = wallet.addCard(4);
    card->setIcon(WalletIcon(5));
    PickIconViewController picker(*card, nullptr);
    picker.show();
    picker.tabView().setCurrentIndex(1);
    EmojiCollectionView& grid = picker.collectionView();
    // Scrolling and visualRect need a grid that has been laid out, so the test waits for a
    // viewport more than 100 pixels high.
    ASSERT_TRUE(apptesting::waitUntil([&] { return grid.isVisible() && grid.viewport()->height() > 100; }));

    picker.searchForText("cat face");
    const EmojiCollectionModel& sections = grid.emojiModel();
    ASSERT_GT(sections.itemCount(sections.searchSection()), 0);
    // The jumps go from the last section to section 3 and then to the first, so scrolling upwards
    // is covered as well. Each button is found by its object name, such as section3.
    for (int section : {sections.searchSection(), 3, 0}) {
        picker.findChild<QToolButton*>(QStringLiteral("section%1").arg(section))->click();
        EXPECT_NEAR(grid.visualRect(sections.headerIndex(section)).top(), 0, grid.spacing() + 1)
            << "section " << section << "'s header at the top, the last one too";
    }

    // The loop ended at section 0, so the search section is brought back into view. The click
    // below uses viewport coordinates and can only reach a visible cell.
    picker.findChild<QToolButton*>(QStringLiteral("section%1").arg(sections.searchSection()))->click();
    const QModelIndex cat = sections.itemIndex(sections.searchSection(), 0);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cat).center());
    ASSERT_TRUE(picker.icon().has_value());
    EXPECT_EQ(picker.icon()->iconName(), "unicode:" + EmojiInfo::emojiString(sections.emojiIndexAt(cat)));
    EXPECT_EQ(picker.findChild<QLabel*>("iconTitleView")->text(), EmojiInfo::emojiName(sections.emojiIndexAt(cat)));
    EXPECT_EQ(picker.tableView().currentRow(), -1) << "the icon table's selection is cleared";
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(picker, "icon-picker-search", &shot)) << shot.toStdString();
}

TEST_F(PickIconTest, ThePanelIsCentredOnTheControlWithItsTopLevelWithIt)
{
    auto card = wallet.addCard(4);
    QWidget window;
    window.resize(600, 400);
    auto* control = new QWidget(&window);
    control->setGeometry(300, 100, 40, 20);
    window.show();
    bool ran = false;
    // Set up before the call below, because the panel runs modally and the call returns only once
    // the dialog has closed. The callback plays the user: it checks the placement, picks a row and
    // closes.
    seams.modal.expect([&](QDialog& dialog) {
        ran = true;
        EXPECT_EQ(dialog.windowTitle(), "Pick Icon");
        // The target is the middle of the control's top edge, x = 300 + 40 / 2 = 320 and y = 100
        // within the window, mapped to the screen.
        const QPoint centre = control->mapToGlobal(QPoint(control->width() / 2, 0));
        EXPECT_NEAR(dialog.frameGeometry().center().x(), centre.x(), 3);
        EXPECT_NEAR(dialog.frameGeometry().top(), centre.y(), 3);
        // Row 2 is icon 3, the number the card must hold after the call.
        static_cast<PickIconViewController&>(dialog).tableView().setCurrentRow(2);
        static_cast<PickIconViewController&>(dialog).done();
    });
    EXPECT_TRUE(PickIconViewController::showPickIconPanelFromView(*control, *card));
    EXPECT_TRUE(ran);
    EXPECT_EQ(card->icon()->iconNumber(), 3);
}

} // namespace
