/*
 * Tests the split view by comparing pane widths, divider limits and the window's size before and
 * after each step. Most tests start from SideBySide, a window really shown, with animation off so
 * that sizes can be read straight after a call. Expected numbers are built from the divider's
 * measured width, because that depends on the style.
 */
#include "appkit/widgets/CollapsingSplitView.h"
#include "base/testing/EventLoopTesting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Kept at file level because a Qt message handler is a plain function and can carry no state of
// its own.
QStringList logged;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; }

// A window 600 wide holding a side-by-side split of a 200-wide pane and the rest.
struct SideBySide {
    SideBySide()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        split = new CollapsingSplitView(Qt::Horizontal);
        split->setAnimationEnabled(false);
        left = new QLabel("left");
        right = new QLabel("right");
        split->addWidget(left);
        split->addWidget(right);
        layout->addWidget(split);
        window.resize(600, 300);
        window.show();
        // The sizes and the divider add up to the window's width: with a divider of 5, 200 + 395 +
        // 5 = 600. They are set after the window is shown, when the layout has given the split its
        // real width.
        split->setSizes({200, 600 - 200 - split->handleWidth()});
    }
    QWidget window;
    CollapsingSplitView* split;
    QLabel* left;
    QLabel* right;
};

} // namespace

TEST(CollapsingSplitViewTest, CollapsingGivesTheNeighbourThePaneAndTheDivider)
{
    SideBySide view;
    const int k = view.right->width();
    const int p = view.left->width();
    const int d = view.split->handleWidth();
    view.split->collapsePane(view.left, 1, true);
    EXPECT_EQ(view.split->count(), 1);
    EXPECT_EQ(view.left->parentWidget(), nullptr);
    // With a divider of 5 the neighbour grows from 395 to 395 + 200 + 5 = 600.
    EXPECT_EQ(view.right->width(), k + p + d);

    view.split->unCollapsePane(view.left, QSize(150, 0), 0, false);
    EXPECT_EQ(view.split->count(), 2);
    EXPECT_EQ(view.split->widget(1), view.left);
    // The pane comes back on the other side, at index 1 and 150 wide; with a divider of 5 the
    // neighbour keeps 600 - 150 - 5 = 445.
    EXPECT_EQ(view.split->sizes(), QList<int>({k + p + d - 150 - d, 150}));
}

TEST(CollapsingSplitViewTest, ShowingWithTooLittleRoomKeepsTheNeighboursMinimumAndGrowsTheWindow)
{
    SideBySide view;
    view.right->setMinimumWidth(400);
    view.split->collapsePane(view.left, 1, false);
    const int windowWidth = view.window.width();
    const int d = view.split->handleWidth();
    view.split->unCollapsePane(view.left, QSize(250, 0), 0, false);
    // With a window of 600 and a divider of 5, 345 is left for a neighbour that needs 400, so the
    // window must grow by 55 to 655.
    const int shortfall = 400 - (windowWidth - 250 - d);
    ASSERT_GT(shortfall, 0);
    EXPECT_EQ(view.window.width(), windowWidth + shortfall);
    EXPECT_EQ(view.right->width(), 400);
    EXPECT_EQ(view.left->width(), 250);
}

TEST(CollapsingSplitViewTest, APaneOfNoOrAnotherViewIsLeftAlone)
{
    SideBySide view;
    const QList<int> before = view.split->sizes();
    QLabel stranger("stranger");
    view.split->collapsePane(&stranger, 1, false);
    EXPECT_EQ(view.split->sizes(), before);

    logged.clear();
    // The handler is swapped in just around the two refused calls and put back before the checks,
    // so that other messages do not reach the list.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    view.split->unCollapsePane(view.left, QSize(100, 0), 1, false);
    QWidget elsewhere;
    // Declared after its parent, the label is destroyed first and leaves the parent's children, so
    // it is not deleted twice.
    QLabel inOtherView("other", &elsewhere);
    view.split->unCollapsePane(&inOtherView, QSize(100, 0), 1, false);
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged,
              QStringList({CollapsingSplitView::alreadyInViewMessage, CollapsingSplitView::alreadyInViewMessage}));
    EXPECT_EQ(view.split->sizes(), before);
    EXPECT_EQ(view.split->count(), 2);
}

TEST(CollapsingSplitViewTest, TheMinimumFrameSizeAddsThePanesAndDividersAlongTheAxis)
{
    CollapsingSplitView split(Qt::Horizontal);
    auto* a = new QWidget;
    a->setMinimumSize(160, 40);
    auto* b = new QWidget;
    b->setMinimumSize(445, 558);
    auto* c = new QWidget; // no minimum of its own: zero
    split.addWidget(a);
    split.addWidget(b);
    split.addWidget(c);
    // Widths add up along the axis while the height is the largest one: with dividers of 5, 160 +
    // 445 + 0 + 10 = 615 by 558.
    EXPECT_EQ(split.minimumFrameSize(), QSize(160 + 445 + 2 * split.handleWidth(), 558));
}

TEST(CollapsingSplitViewTest, AnAnimatedCollapseEndsWhereAnImmediateOneDoes)
{
    SideBySide view;
    view.split->setAnimationEnabled(true);
    // Taken before the collapse, while the left pane and the divider still count towards the
    // total.
    const int total = view.left->width() + view.right->width() + view.split->handleWidth();
    view.split->collapsePane(view.left, 1, true);
    EXPECT_TRUE(view.split->isAnimating());
    EXPECT_TRUE(kestrintesting::runEventsUntil([&] { return !view.split->isAnimating(); }));
    EXPECT_EQ(view.right->width(), total);
}

TEST(CollapsingSplitViewTest, ADraggedDividerKeepsToTheLimitsOfItsPanes)
{
    SideBySide view;
    view.left->setMinimumWidth(160);
    view.right->setMinimumWidth(300);
    view.split->setSizes({200, 600 - 200 - view.split->handleWidth()});
    // Lets pending layout work from the new minimum widths finish before positions are read.
    QCoreApplication::processEvents();
    const int t = view.split->handleWidth();
    // With a divider of 5 the limits are 155 and 305: a proposed 10 is raised to 155, 590 is
    // lowered to 305, and 250 passes unchanged.
    EXPECT_EQ(view.split->lowestDividerPosition(0), 0 + 160 - t);
    EXPECT_EQ(view.split->highestDividerPosition(0), 600 - 300 + t);
    EXPECT_EQ(view.split->constrainedDividerPosition(10, 0), 160 - t);
    EXPECT_EQ(view.split->constrainedDividerPosition(250, 0), 250);
    EXPECT_EQ(view.split->constrainedDividerPosition(590, 0), 600 - 300 + t);

    // Dragged by the mouse to the far left, the left pane stops at its minimum.
    QSplitterHandle* handle = view.split->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // The event reports the left button as held, which makes the move a drag. Going 180 to the
    // left asks for a pane about 20 wide, well below its minimum of 160.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip), handle->mapToGlobal(QPointF(grip) - QPointF(180, 0)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    EXPECT_EQ(view.left->width(), 160);
}
