#include "appkit/widgets/HandleRepaintingScrollBar.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// Notes the area of each paint the bar gets.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
        return false;
    }
    std::vector<QRect> painted;
};

class HandleRepaintingScrollBarTest : public ::testing::Test {
protected:
    HandleRepaintingScrollBarTest() : bar(new HandleRepaintingScrollBar(Qt::Vertical, &window))
    {
        bar->setRange(0, 10000);
        bar->setPageStep(15);
        bar->setGeometry(10, 10, 16, 400);
        window.resize(60, 440);
        window.show();
        bar->installEventFilter(&watch);
    }

    // What the screen shows of the bar, against the bar drawn whole afresh at its present value.
    ::testing::AssertionResult showsWhatAFullDrawingShows()
    {
        const QImage shown = window.screen()
                                 ->grabWindow(window.winId(), bar->x(), bar->y(), bar->width(), bar->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage whole = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown == whole)
            return ::testing::AssertionSuccess();
        shown.save(QDir::current().filePath("scroll-bar-shown.png"));
        whole.save(QDir::current().filePath("scroll-bar-whole.png"));
        return ::testing::AssertionFailure()
               << "at value " << bar->value() << " (pictures saved in the current folder)";
    }
    // Moves the value and waits for the bar to draw it.
    void moveTo(int value)
    {
        watch.painted.clear();
        bar->setValue(value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.painted.empty(); }));
    }

    QWidget window;
    HandleRepaintingScrollBar* bar;
    PaintWatch watch;
};

// Steps in the middle redraw only around the handle, and leave the bar as a full drawing would,
// also after a resize that moved the handle without a change of value and at either end.
TEST_F(HandleRepaintingScrollBarTest, MovingTheValueLeavesTheBarAsAFullDrawing)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    moveTo(3000);
    EXPECT_TRUE(showsWhatAFullDrawingShows());
    for (const int value : {3003, 3006, 3500, 3000}) {
        moveTo(value);
        ASSERT_EQ(watch.painted.size(), 1u);
        EXPECT_LT(watch.painted.front().height(), bar->height() / 2) << "only around the handle at " << value;
        EXPECT_TRUE(showsWhatAFullDrawingShows());
    }

    bar->resize(16, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsWhatAFullDrawingShows(); }));
    for (const int value : {3100, 0, 10000, 9990, 5000}) {
        moveTo(value);
        EXPECT_TRUE(showsWhatAFullDrawingShows());
    }
}

} // namespace
