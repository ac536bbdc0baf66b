/*
 * Drives the collapsible box, the tree index paths and the two-line item delegate through real Qt
 * widgets and models. The box tests compare the geometry of the window and the siblings before and
 * after a toggle, with and without animation and with a delegate that declines. The delegate tests
 * compare rendered pixels, using a newly made delegate as the reference for one that has already
 * drawn.
 */
#include "appkit/widgets/CollapsibleBox.h"
#include "appkit/widgets/ImageAndSubtitleDelegate.h"
#include "appkit/widgets/TreeModelPaths.h"
#include "base/testing/EventLoopTesting.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Holds no state; it only groups the tests under one name.
class WidgetsTest : public ::testing::Test {};

TEST_F(WidgetsTest, CollapsingABoxShortensTheWindowAndMovesTheViewsBelow)
{
    QWidget window;
    window.resize(300, 400);
    auto* above = new QLabel("above", &window);
    above->setGeometry(10, 10, 100, 20);
    auto* box = new CollapsibleBox(&window);
    box->setGeometry(10, 50, 200, 100);
    // Hands over the full size while the box still has it; the expansion further down must bring
    // back exactly 200 by 100.
    box->setOtherFrameSize(box->size());
    auto* below = new QLabel("below", &window);
    below->setGeometry(10, 200, 100, 20);
    window.move(40, 60);
    const QPoint topLeft = window.pos();

    // No events run between this call and the checks, so without animation the geometry must be
    // final on return. The box gives up its height of 100: the window goes from 400 to 300, the
    // label below from 200 to 100, and the label above stays.
    box->setExpanded(false, false);
    EXPECT_FALSE(box->isExpanded());
    EXPECT_EQ(box->size(), QSize(0, 0));
    EXPECT_EQ(box->pos(), QPoint(10, 50));
    EXPECT_EQ(window.height(), 300);
    EXPECT_EQ(window.pos(), topLeft);
    EXPECT_EQ(below->y(), 100);
    EXPECT_EQ(above->y(), 10);

    box->setExpanded(false, false);
    EXPECT_EQ(window.height(), 300) << "an unchanged state does nothing";

    box->setExpanded(true, false);
    EXPECT_EQ(box->size(), QSize(200, 100));
    EXPECT_EQ(window.height(), 400);
    EXPECT_EQ(below->y(), 200);
}

// Records the target frame it is asked about and answers false, which leaves the move to the
// delegate.
struct DecliningDelegate : CollapsibleBoxDelegate {
    QRect asked;
    bool collapsibleBoxShouldAnimateToFrame(CollapsibleBox&, const QRect& target, bool) override
    {
        asked = target;
        return false;
    }
};

TEST_F(WidgetsTest, ADelegateThatDeclinesTakesOverTheMove)
{
    QWidget window;
    window.resize(300, 400);
    auto* box = new CollapsibleBox(&window);
    box->setGeometry(10, 50, 200, 100);
    DecliningDelegate delegate;
    box->setAnimationDelegate(&delegate);
    box->setExpanded(false);
    // The target keeps the box's top left corner and has no size. As this delegate moves nothing,
    // the window keeps its 400, yet the expanded state has already flipped.
    EXPECT_EQ(delegate.asked, QRect(10, 50, 0, 0));
    EXPECT_EQ(window.height(), 400);
    EXPECT_FALSE(box->isExpanded()) << "the next toggle must expand";
}

TEST_F(WidgetsTest, AnimatingAViewMovesItsSiblingsBelowByTheSameHeight)
{
    QWidget window;
    auto* view = new QLabel("view", &window);
    view->setGeometry(0, 20, 100, 60);
    auto* below = new QLabel("below", &window);
    below->setGeometry(0, 100, 100, 20);
    auto* above = new QLabel("above", &window);
    above->setGeometry(0, 0, 100, 20);
    // Until the animation has run out (it deletes itself), however busy the machine is.
    const QPointer<QAbstractAnimation> animation = CollapsibleBox::animateViewAndSiblings(*view, QRect(0, 20, 100, 20));
    // A QPointer turns null when its object is deleted, so this waits for the end of the animation
    // and not for a fixed time. The view shrinks from 60 to 20, so the label below moves up by 40,
    // from 100 to 60.
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return animation.isNull(); }));
    EXPECT_EQ(view->geometry(), QRect(0, 20, 100, 20));
    EXPECT_EQ(below->y(), 60);
    EXPECT_EQ(above->y(), 0);
}

TEST_F(WidgetsTest, IndexPathsOfATreeModel)
{
    QStandardItemModel model;
    auto* a = new QStandardItem("a");
    auto* b = new QStandardItem("b");
    auto* b0 = new QStandardItem("b0");
    auto* b1 = new QStandardItem("b1");
    b->appendRow(b0);
    b->appendRow(b1);
    model.appendRow(a);
    model.appendRow(b);
    // A path lists the row at each level from the top: {1, 1} is the second top row, b, and its
    // second child, b1. indexPathOfNode must give the same path back.
    const QModelIndex found = TreeModelPaths::nodeAtIndexPath(model, {1, 1});
    EXPECT_EQ(found.data().toString(), "b1");
    EXPECT_EQ(TreeModelPaths::indexPathOfNode(found), QList<int>({1, 1}));
    // Three ways to name no node: a row past the last child of b, a child of the childless a, and
    // an empty path.
    EXPECT_FALSE(TreeModelPaths::nodeAtIndexPath(model, {1, 2}).isValid());
    EXPECT_FALSE(TreeModelPaths::nodeAtIndexPath(model, {0, 0}).isValid());
    EXPECT_FALSE(TreeModelPaths::nodeAtIndexPath(model, {}).isValid());
}

TEST_F(WidgetsTest, ImageAndSubtitleRowsDrawBothLines)
{
    QListWidget list;
    list.resize(300, 100);
    // setItemDelegate does not take ownership, so the list is made the delegate's parent and
    // deletes it.
    list.setItemDelegate(new ImageAndSubtitleDelegate(&list));
    auto* item = new QListWidgetItem("My Wallet");
    item->setData(ImageAndSubtitleDelegate::subtitleRole, "/home/me/Documents");
    list.addItem(item);
    list.show();
    EXPECT_EQ(list.visualItemRect(item).height(), 36);
    const QImage image = list.grab().toImage();
    QSet<QRgb> colours;
    // Looks only right of x = 46 and within the row's 36 lines, so the picture column does not
    // count. A blank row would give a single colour; smoothed text gives several shades.
    for (int y = 0; y < 36; ++y)
        for (int x = 46; x < 200; ++x)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 2) << "title and subtitle are drawn in the text column";
}

TEST_F(WidgetsTest, ImageAndSubtitleRowsKeptFromAnEarlierDrawingFollowTheWidthAndTheText)
{
    QStandardItemModel model;
    auto* item = new QStandardItem("A wallet whose name is longer than a narrow list");
    item->setData("/home/me/Documents/a folder of wallets", ImageAndSubtitleDelegate::subtitleRole);
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkGreen);
    item->setData(picture, Qt::DecorationRole);
    model.appendRow(item);
    QListView view;
    // Paints one row straight into an image without showing the view, so two delegates can be
    // compared pixel by pixel. The white fill is needed because a new QImage starts with undefined
    // contents.
    const auto drawn = [&](const ImageAndSubtitleDelegate& delegate, int width) {
        QImage image(width, 36, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = QRect(0, 0, width, 36);
        option.widget = &view;
        delegate.paint(&painter, option, model.index(0, 0));
        return image;
    };

    // Drawn wide, then narrow: the lines are elided again, as by a delegate that draws narrow at once.
    const ImageAndSubtitleDelegate reused;
    // The same delegate draws at 420, 160 and 420 again, so anything it keeps from one width meets
    // another. A temporary delegate has nothing kept and gives the expected picture.
    const QImage wide = drawn(reused, 420);
    EXPECT_EQ(drawn(reused, 160), drawn(ImageAndSubtitleDelegate(), 160));
    // Shows that the widths really matter here: the narrow row is not just the wide one cut off,
    // so a kept wide layout would be noticed.
    EXPECT_NE(wide.copy(0, 0, 160, 36), drawn(ImageAndSubtitleDelegate(), 160));
    EXPECT_EQ(drawn(reused, 420), wide) << "drawn again the same";

    // A new title and a new picture in the same row are drawn, not the ones kept.
    item->setText("Short");
    // QImage shares its pixels until written to. This fill detaches from the copy in the item,
    // which stays green until setData hands over the red one.
    picture.fill(Qt::darkRed);
    item->setData(picture, Qt::DecorationRole);
    EXPECT_EQ(drawn(reused, 420), drawn(ImageAndSubtitleDelegate(), 420));
    // Guards the comparison above: if the new title and picture changed nothing visible, two equal
    // images would prove nothing.
    EXPECT_NE(drawn(reused, 420), wide);
}

} // namespace
