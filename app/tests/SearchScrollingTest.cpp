#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "app/search/SearchController.h"
#include "app/search/SearchResultsModel.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <map>

namespace {

// The view's own drawing, with a note of each row drawn and whether it was drawn under the pointer.
class WatchingDelegate : public QStyledItemDelegate {
public:
    WatchingDelegate(QAbstractItemDelegate& shipped, QObject* parent) : QStyledItemDelegate(parent), m_shipped(shipped)
    {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        drawn[index] = option.state.testFlag(QStyle::State_MouseOver);
        m_shipped.paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return m_shipped.sizeHint(option, index);
    }
    mutable std::map<QPersistentModelIndex, bool> drawn;

private:
    QAbstractItemDelegate& m_shipped;
};

class SearchScrollingTest : public ShellTest {
protected:
    static constexpr int kCards = 400;

    // A wallet of 400 cards that one search finds all of, searched, its results on screen.
    QListView* searchAll()
    {
        const QString path = dir.filePath("many.wlt");
        EXPECT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
            const uint64_t category = addCategory(wallet, "Many");
            for (int n = 0; n < kCards; ++n)
                addCard(wallet, QString("Card %1").arg(n, 3, 10, QChar('0')), category);
        }));
        if (!app->openDocumentFile(QUrl::fromLocalFile(path)))
            return nullptr;
        WalletDocument* document = app->documentController().documents().value(0);
        if (!document)
            return nullptr;
        document->window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(document->window()));
        SearchController& search = document->window()->search();
        search.searchField()->setText("Card");
        EXPECT_EQ(search.results().rowCount(), kCards);
        return search.searchResultsTableView();
    }

    QTemporaryDir dir;
};

// A wheel whose system reverses its direction reports the angle the other way round, and says so.
void turnWheelDown(QWidget& widget, const QPoint& pointer, int clicks, bool reversed = false)
{
    for (int click = 0; click < clicks; ++click) {
        QWheelEvent wheel(QPointF(pointer), QPointF(widget.mapToGlobal(pointer)), QPoint(),
                          QPoint(0, reversed ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, reversed);
        QApplication::sendEvent(&widget, &wheel);
    }
}

// How far Qt's own scroll bar, set as the one given, moves for the clicks sent to it one by one.
int moveOfClicksOneByOne(const QScrollBar& bar, int clicks, bool reversed)
{
    QScrollBar reference(Qt::Vertical);
    reference.setRange(bar.minimum(), bar.maximum());
    reference.setPageStep(bar.pageStep());
    reference.setSingleStep(bar.singleStep());
    reference.setValue(bar.value());
    turnWheelDown(reference, QPoint(), clicks, reversed);
    return reference.value() - bar.value();
}

// Five clicks of the wheel flicked under a still pointer, arriving together: the view moves by the
// wheel's lines in fewer steps than clicks, draws only rows it shows, and the row that came under
// the pointer is the hovered one.
void checkWheelScrolling(QAbstractItemView& view)
{
    ASSERT_NE(view.itemDelegate(), nullptr);
    auto* watching = new WatchingDelegate(*view.itemDelegate(), &view);
    view.setItemDelegate(watching);
    QWidget* viewport = view.viewport();
    const QPoint pointer(viewport->width() / 2, viewport->height() / 3);
    QTest::mouseMove(viewport, pointer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watching->drawn.empty(); }));
    QScrollBar* bar = view.verticalScrollBar();
    const int before = bar->value();
    const int lines = 5 * QApplication::wheelScrollLines();
    ASSERT_GE(bar->maximum() - before, lines);
    int moves = 0;
    QObject::connect(bar, &QScrollBar::valueChanged, &view, [&] { ++moves; });

    watching->drawn.clear();
    turnWheelDown(*viewport, pointer, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() - before == lines; }));
    const QModelIndex underPointer = view.indexAt(pointer);
    ASSERT_TRUE(underPointer.isValid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching->drawn.count(underPointer) > 0; }));

    EXPECT_LT(moves, 5) << "the clicks of a flick move the view together";
    // What the screen shows of the rows is what drawing them afresh draws.
    QWidget* window = view.window();
    const QPoint origin = viewport->mapTo(window, QPoint());
    const QImage shown =
        window->screen()
            ->grabWindow(window->winId(), origin.x(), origin.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, viewport->grab().toImage().convertToFormat(QImage::Format_RGB32));
    for (const auto& [index, hovered] : watching->drawn) {
        EXPECT_TRUE(view.visualRect(index).intersects(viewport->rect())) << "row " << index.row() << " is not shown";
        EXPECT_EQ(hovered, index == underPointer) << "row " << index.row();
    }
    EXPECT_TRUE(watching->drawn.at(underPointer)) << "the row under the pointer is drawn hovered";
}

TEST_F(SearchScrollingTest, WheelScrollingTheResultsDrawsOnlyShownRowsAndHoversTheRowUnderThePointer)
{
    QListView* list = searchAll();
    ASSERT_NE(list, nullptr);
    checkWheelScrolling(*list);
    QString png;
    EXPECT_TRUE(apptesting::grabToPng(*list->window(), "search-results-scrolled", &png)) << png.toStdString();
    app->documentController().closeAllDocuments();
}

// The wallet tree is scrolled the same way: its category open, its cards under the pointer.
TEST_F(SearchScrollingTest, WheelScrollingTheWalletTreeHoversTheRowUnderThePointer)
{
    QListView* list = searchAll();
    ASSERT_NE(list, nullptr);
    WalletWindow* window = app->documentController().documents().value(0)->window();
    window->search().searchField()->clear();
    QTreeView* tree = window->treeView();
    ASSERT_TRUE(tree->isVisible());
    const QModelIndex category = tree->model()->index(0, 0);
    tree->expand(category);
    ASSERT_EQ(tree->model()->rowCount(category), kCards);
    tree->scrollTo(tree->model()->index(0, 0, category), QAbstractItemView::PositionAtTop);
    checkWheelScrolling(*tree);
    app->documentController().closeAllDocuments();
}

// A flick goes as far as its clicks would one by one, though one wheel event moves a scroll bar
// no more than a page: over a list that shows fewer rows than the flick moves, or fewer than one
// click moves, and from a wheel whose system reverses its direction.
TEST_F(SearchScrollingTest, AFlickGoesAsFarAsItsClicksWouldOneByOne)
{
    QListView* list = searchAll();
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    const int clickLines = QApplication::wheelScrollLines();
    struct Flick {
        int rowsShown;
        bool reversed;
    };
    for (const Flick flick : {Flick{3, false}, Flick{1, false}, Flick{3, true}}) {
        SCOPED_TRACE(testing::Message() << flick.rowsShown << " rows shown, reversed " << flick.reversed);
        const int height = flick.rowsShown * list->sizeHintForRow(0) + 2 * list->frameWidth();
        list->setFixedHeight(height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->pageStep() == flick.rowsShown; }));
        ASSERT_LT(bar->pageStep(), 5 * clickLines);
        const int start = bar->maximum() / 2;
        bar->setValue(start);
        const int expected = moveOfClicksOneByOne(*bar, 5, flick.reversed);
        ASSERT_NE(expected, 0);

        turnWheelDown(*list->viewport(), QPoint(10, 10), 5, flick.reversed);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value() - start, expected);
    }
    app->documentController().closeAllDocuments();
}

// A key pressed right after a flick, before the view has moved for it, acts after the flick: Down
// makes the row after the current one current and brings it back into view.
TEST_F(SearchScrollingTest, AKeyPressedRightAfterAFlickActsAfterIt)
{
    QListView* list = searchAll();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    QWidget* viewport = list->viewport();
    turnWheelDown(*viewport, QPoint(viewport->width() / 2, viewport->height() / 3), 5);
    QTest::keyClick(list, Qt::Key_Down);
    QCoreApplication::processEvents();

    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_TRUE(viewport->rect().contains(list->visualRect(list->currentIndex())))
        << "the flick scrolled away from the current row after Down had brought it into view";
    app->documentController().closeAllDocuments();
}

} // namespace
