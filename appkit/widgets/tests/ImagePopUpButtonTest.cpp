/*
 * Tests a button made of an icon and a small arrow that opens a menu of pictured items. The
 * fixture shows a button with two items, none selected, and a separate green icon image; the tests
 * then check the composed picture, mouse presses on either part, keys, and the removal of the
 * items. Colours tell which picture is drawn: green for the icon image, red or blue for an item.
 */
#include "appkit/widgets/ImagePopUpButton.h"
#include "base/testing/Screenshot.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class ImagePopUpButtonTest : public ::testing::Test {
protected:
    ImagePopUpButtonTest() : button(new ImagePopUpButton(&window))
    {
        button->setObjectName("iconButton");
        // The tags 7 and 3 differ from the rows 0 and 1, so a mix-up of tag and index would show.
        // The pictures are smaller or larger than the 32 by 32 icon, so they must be resized.
        button->addItem("Red", filled(QSize(16, 16), Qt::red), 7);
        button->addItem("Blue", filled(QSize(40, 40), Qt::blue), 3);
        button->setIconImage(filled(QSize(10, 10), Qt::green));
        button->move(20, 30);
        button->resize(button->sizeHint());
        window.resize(200, 120);
        window.show();
    }
    // A test may end with the menu open; it is hidden before the window and button are destroyed.
    ~ImagePopUpButtonTest() override { button->menu().hide(); }

    // A point inside the icon: half the icon's width to the left of the arrow and 4 above the
    // arrow's top.
    QPoint iconCentre() const { return button->arrowArea().topLeft() - QPoint(button->iconSize().width() / 2, 4); }

    QWidget window;
    ImagePopUpButton* button;
};

TEST_F(ImagePopUpButtonTest, ThePictureIsTheIconThenTheArrowAtItsFoot)
{
    EXPECT_EQ(button->iconSize(), QSize(32, 32));
    EXPECT_FALSE(button->showsMenuWhenIconClicked());
    ASSERT_FALSE(button->arrowImage().isNull()) << "the bundled arrow";
    const QSize arrow = button->arrowImage().size();

    QImage picture = button->compositeImage();
    EXPECT_EQ(picture.size(), QSize(32 + arrow.width(), 32));
    EXPECT_EQ(picture.pixelColor(16, 16), QColor(Qt::green)) << "no item selected: the icon image, resized";
    EXPECT_EQ(picture.pixelColor(31, 31), QColor(Qt::green));
    EXPECT_EQ(picture.pixelColor(32 + arrow.width() / 2, 0).alpha(), 0) << "nothing above the arrow";
    // The arrow's top row is 32 - 1 - height, and the probe looks 2 rows further down: for an
    // arrow 8 high, row 25, with the top at 23.
    EXPECT_GT(picture.pixelColor(32 + arrow.width() / 2, 32 - 1 - arrow.height() + 2).alpha(), 0)
        << "the arrow one point above the foot";

    button->selectItemWithTag(3);
    EXPECT_EQ(button->indexOfSelectedItem(), 1);
    picture = button->compositeImage();
    EXPECT_EQ(picture.pixelColor(16, 16), QColor(Qt::blue)) << "the selected item's picture";
    // A tag that no item has clears the selection instead of keeping the old one, so the icon
    // image is drawn again below.
    button->selectItemWithTag(99);
    EXPECT_EQ(button->indexOfSelectedItem(), -1);
    EXPECT_EQ(button->selectedTag(), -1);

    // The press area lies over the arrow drawn, right after the icon.
    const QRect area = button->arrowArea();
    EXPECT_EQ(area.size(), arrow);
    const QImage drawn = button->grab().toImage();
    // Two pixels left of the arrow is still icon, which ties the press area to the place where the
    // arrow is really drawn.
    EXPECT_EQ(drawn.pixelColor(area.left() - 2, area.center().y()), QColor(Qt::green));
    const QColor underArrow = drawn.pixelColor(area.center());
    EXPECT_LT(underArrow.lightness(), 128) << "the arrow under the centre of the press area";

    button->selectItemWithTag(7);
    button->setFocus();
    QString shot;
    EXPECT_TRUE(kestrintesting::grabToPng(window, "image-pop-up-button", &shot)) << shot.toStdString();
}

TEST_F(ImagePopUpButtonTest, TheArrowPopsTheMenuUpBelowAndTheIconClicks)
{
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QSignalSpy chosen(button, &ImagePopUpButton::itemChosen);

    QTest::mouseClick(button, Qt::LeftButton, {}, iconCentre());
    EXPECT_EQ(clicks.size(), 1) << "the icon is a button";
    EXPECT_FALSE(button->menu().isVisible());

    // A press alone is sent, because the menu must open before the button is released.
    QTest::mousePress(button, Qt::LeftButton, {}, button->arrowArea().center());
    ASSERT_TRUE(button->menu().isVisible()) << "the arrow pops the menu up";
    EXPECT_EQ(button->menu().pos(), button->mapToGlobal(QPoint(0, button->height() + 4)));
    EXPECT_EQ(clicks.size(), 1);
    // Triggering an action from code does not close the menu, so it is hidden by hand before the
    // next press.
    button->menu().actions()[1]->trigger();
    button->menu().hide();
    ASSERT_EQ(chosen.size(), 1);
    // The signal carries the item's tag, 3, and not its row, 1.
    EXPECT_EQ(chosen[0][0].toInt(), 3);
    EXPECT_EQ(button->selectedTag(), 3);
    EXPECT_TRUE(button->menu().actions()[1]->isChecked());
    EXPECT_FALSE(button->menu().actions()[0]->isChecked());

    QTest::mousePress(button, Qt::LeftButton, {}, iconCentre() + QPoint(0, 40));
    EXPECT_FALSE(button->menu().isVisible()) << "outside the button";

    button->setShowsMenuWhenIconClicked(true);
    QTest::mousePress(button, Qt::LeftButton, {}, iconCentre());
    EXPECT_TRUE(button->menu().isVisible()) << "the icon too pops the menu up";
    // The press that opens the menu adds no click: the count is still the 1 from the first icon
    // click.
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(ImagePopUpButtonTest, KeysPopTheMenuUpOrClick)
{
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    struct Case {
        Qt::Key key;
        bool showsMenuWhenIconClicked;
        bool menu;
        int clicks;
    };
    // Up and Down open the menu even when the icon acts as a button. Space clicks in that mode and
    // A does nothing; once the icon shows the menu, both open it and neither clicks.
    for (const Case c :
         {Case{Qt::Key_Up, false, true, 0}, Case{Qt::Key_Down, false, true, 0}, Case{Qt::Key_Space, false, false, 1},
          Case{Qt::Key_A, false, false, 0}, Case{Qt::Key_A, true, true, 0}, Case{Qt::Key_Space, true, true, 0}}) {
        button->setShowsMenuWhenIconClicked(c.showsMenuWhenIconClicked);
        // The spy gathers signals over the whole loop, so it is emptied to count each case from 0.
        clicks.clear();
        QTest::keyClick(button, c.key);
        EXPECT_EQ(button->menu().isVisible(), c.menu) << c.key << " " << c.showsMenuWhenIconClicked;
        EXPECT_EQ(clicks.size(), c.clicks) << c.key << " " << c.showsMenuWhenIconClicked;
        button->menu().hide();
    }
}

TEST_F(ImagePopUpButtonTest, RemovingAllItemsLeavesTheIconImage)
{
    // An item is selected first, so that the green checked at the end proves the selection went
    // with the items.
    button->selectItemWithTag(7);
    button->removeAllItems();
    EXPECT_EQ(button->numberOfItems(), 0);
    EXPECT_EQ(button->indexOfSelectedItem(), -1);
    EXPECT_EQ(button->compositeImage().pixelColor(16, 16), QColor(Qt::green));
}

} // namespace
